#include "app/wideblanklabel.h"

#include <QFontInfo>
#include <QPainter>

#include <cmath>

namespace {

// A monospaced sister's blank, in ideographs: WenQuanYi Micro Hei Mono's half-width
// forms are 1228 of its 2048 units, Noto Sans Mono CJK SC's half.
qreal MonospacedBlankShare(const QString &family)
{
    if (family == QLatin1String("WenQuanYi Micro Hei") || family == QStringLiteral("文泉驿微米黑"))
        return 1228.0 / 2048;
    if (family == QLatin1String("Noto Sans CJK SC"))
        return 0.5;
    return 0;
}

} // namespace

qreal WideBlankWidth(const QFont &font)
{
    const QFontMetricsF metrics(font);
    const qreal share = MonospacedBlankShare(QFontInfo(font).family());
    if (share == 0)
        return metrics.horizontalAdvance(QLatin1Char(' '));
    // Rounded as FreeType rounds the advance at the font's size, to 1/64 of a pixel; its
    // scale is truncated, so that a half rounds down.
    return std::ceil(share * metrics.horizontalAdvance(QChar(0x4E00)) * 64 - 0.5) / 64;
}

// Each run of other characters where the blanks before it end, the label's blanks
// being the only thing drawn differently.
void WideBlankLabel::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    const QFontMetricsF metrics(font());
    const qreal blank = WideBlankWidth(font());
    const QRectF area = contentsRect();
    const QString words = text();
    qreal x = area.left();
    for (qsizetype i = 0; i < words.size();) {
        if (words.at(i) == QLatin1Char(' ')) {
            x += blank;
            ++i;
            continue;
        }
        qsizetype end = words.indexOf(QLatin1Char(' '), i);
        if (end < 0)
            end = words.size();
        const QString run = words.mid(i, end - i);
        painter.drawText(QRectF(x, area.top(), area.right() - x, area.height()), int(alignment()), run);
        x += metrics.horizontalAdvance(run);
        i = end;
    }
}
