#pragma once

#include <QProxyStyle>

// The form's lists are 57 pixels wide: the desktop style's drop-down arrow would
// leave too little of that for "无校验" and "COM1". A narrower arrow gives the
// text its room; everything else is drawn as the desktop style draws it.
class FormComboStyle : public QProxyStyle
{
    Q_OBJECT

public:
    static constexpr int ArrowWidth = 9;

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                         const QWidget *widget) const override;

    // One for the form's lists, made on first use.
    static FormComboStyle *instance();
};
