#pragma once

#include <QLabel>

// A label whose blanks are as wide as those of its family's monospaced face, so
// that the form's boxes fit its gaps, drawn in the proportional face: that of
// WenQuanYi Micro Hei or Noto Sans CJK SC lies in the same file as the
// monospaced one, which FreeType would map a second time for it (3 MiB, 3 ms at
// start-up), and its ideographs are the same. A family without a monospaced
// sister (SimSun, whose blanks are half an ideograph already) keeps its own.
class WideBlankLabel : public QLabel
{
    Q_OBJECT

public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The width of a blank in font, in logical pixels, as WideBlankLabel draws it.
qreal WideBlankWidth(const QFont &font);
