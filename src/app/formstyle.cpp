/*
 * Narrows a combo box's arrow to at most ArrowWidth and gives the pixels saved to its edit field;
 * every other rectangle stays the base style's.
 */
#include "app/formstyle.h"

#include <QStyleOptionComboBox>

QRect FormComboStyle::subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl sub,
                                     const QWidget *widget) const
{
    const QRect base = QProxyStyle::subControlRect(control, option, sub, widget);
    if (control != CC_ComboBox)
        return base;
    const QRect arrow = QProxyStyle::subControlRect(control, option, SC_ComboBoxArrow, widget);
    // Zero when the base arrow is already narrow enough, so it is never widened; if 5 pixels too
    // wide, its left edge and the field's right edge both move right by 5.
    const int gained = qMax(0, arrow.width() - ArrowWidth);
    if (sub == SC_ComboBoxArrow)
        return base.adjusted(gained, 0, 0, 0);
    if (sub == SC_ComboBoxEditField)
        return base.adjusted(0, 0, gained, 0);
    return base;
}

FormComboStyle *FormComboStyle::instance()
{
    // Lives as long as the program: the lists keep a pointer to it.
    static FormComboStyle *style = new FormComboStyle;
    return style;
}
