/*
 * Gives a form a fixed Tab order and keeps it usable as the form changes size. Install looks up
 * the widgets by name, links them in the listed order and leaves a Keeper on the form. From then
 * on the Keeper takes focus away from widgets that are out of view, gives it back when they
 * reappear, and lets Return press the focused button.
 */
#include "app/focuschain.h"

#include <QEvent>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>

#include <utility>
#include <vector>

namespace FocusChain {

namespace {

// Object names in Tab order. Install stops at the closing nullptr, so new names go before it, and
// each must exist on the form.
const char *const ReadingOrder[] = {
    // Serial settings.
    "Combo1", "Combo2", "Combo3", "Combo4", "Combo5", "cmdCom", "Command1", "txtCommand", "txtState",
    // Modbus settings, then the address change.
    "txtStationID", "txtFunID", "txtStartID", "txtDataLength",
    "txtSetID_0", "txtSetID_1", "cmdChangeID", "cmdReadAdd",
    // Live data.
    "txtValue_0", "Command2", "txtValue_1", "txtValue_2", "txtValue_3", "cmdSet_0", "txtValue_4", "cmdSet_1",
    "txtValue_5", "cmdSet_2", "cmdOpenADJ", "txtTimerSet", "comDoOnce", "cmdOneM", "cmdStopOnce",
    // Upload record.
    "txtUp",
    // Data calibration, with the rows that stay hidden.
    "txtValue_6", "cmdRead_0", "cmdSet_3", "txtValue_7", "cmdRead_1", "cmdSet_4", "Command3", "txtValue_8",
    "cmdSet_5", "txtValue_9", "cmdSet_6", "txtValue_10", "cmdSet_7", "txtValue_11", "cmdSet_8", "txtValue_12",
    "cmdRead_2", "cmdSet_9", "txtValue_13", "cmdRead_3", "cmdSet_10", "txtValue_14", "cmdCal", "txtValue_15",
    nullptr,
};

// Whether any of widget shows inside form, each parent clipping its children.
bool InView(const QWidget *widget, const QWidget *form)
{
    // Starts as the widget's own rectangle and is moved and clipped one parent at a time: a widget
    // 50 wide at x = 280 in a panel 300 wide keeps 20 columns, at x = 300 none. The form must be
    // an ancestor, or the walk would run past the top-level window.
    QRect area(QPoint(), widget->size());
    for (const QWidget *w = widget; w != form; w = w->parentWidget()) {
        area.translate(w->pos());
        area &= w->parentWidget()->rect();
    }
    return !area.isEmpty();
}

// Watches the form's size, which the panel toggle and the operator change,
// and each button's keys: a plain window, unlike a dialog, gives Return to no button.
class Keeper : public QObject
{
public:
    Keeper(QWidget *form, std::vector<QWidget *> chain)
        : QObject(form)
        , m_form(form)
    {
        // The original policies have to be recorded before followView first overwrites some with
        // NoFocus.
        for (QWidget *widget : chain)
            m_policies.emplace_back(widget, widget->focusPolicy());
        form->installEventFilter(this);
        for (QWidget *widget : chain) {
            if (qobject_cast<QPushButton *>(widget))
                widget->installEventFilter(this);
        }
        followView();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_form) {
            if (event->type() == QEvent::Resize || event->type() == QEvent::Show)
                followView();
            // The form's events are only observed; returning false lets the form handle them as
            // usual.
            return false;
        }
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                // The cast holds because, apart from the form, the filter is installed on push
                // buttons only. Returning true ends the key press here.
                static_cast<QPushButton *>(watched)->click();
                return true;
            }
        }
        return false;
    }

private:
    void followView()
    {
        for (const auto &[widget, policy] : m_policies)
            widget->setFocusPolicy(InView(widget, m_form) ? policy : Qt::NoFocus);
    }

    QWidget *m_form;
    std::vector<std::pair<QWidget *, Qt::FocusPolicy>> m_policies;
};

} // namespace

// Needs the form's widgets to exist already, as the lookup happens once.
void Install(QWidget *form)
{
    std::vector<QWidget *> chain;
    for (const char *const *name = ReadingOrder; *name; ++name) {
        auto *widget = form->findChild<QWidget *>(QString::fromLatin1(*name));
        Q_ASSERT(widget);
        chain.push_back(widget);
        // A text box would otherwise insert a tab character and trap the keyboard user.
        if (auto *memo = qobject_cast<QPlainTextEdit *>(widget))
            memo->setTabChangesFocus(true);
    }
    for (std::size_t i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    // The form is the Keeper's parent and deletes it.
    new Keeper(form, std::move(chain));
}

} // namespace FocusChain
