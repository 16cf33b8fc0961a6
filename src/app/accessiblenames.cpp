/*
 * Gives chosen labels their own accessible interfaces through a Qt accessibility factory.
 * NameByWordsAndCaption and NameLamp mark a label with a dynamic property, then drop its cached
 * interface so that the next query reaches Factory, which picks the class by that property. The
 * interfaces work out name and state when asked, so they follow the current caption and stacking
 * order.
 */
#include "app/accessiblenames.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>
#include <QLabel>

namespace AccessibleNames {

namespace {

const char WordsProperty[] = "accessibleWords";
const char LampProperty[] = "accessibleLamp";

class CaptionWithWords : public QAccessibleWidget
{
public:
    explicit CaptionWithWords(QLabel *label)
        : QAccessibleWidget(label, QAccessible::StaticText)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        if (t != QAccessible::Name)
            return QAccessibleWidget::text(t);
        // The caption is read at each query, so a changed number is spoken without naming the
        // label again.
        const auto *label = static_cast<const QLabel *>(widget());
        return label->property(WordsProperty).toString() + QLatin1Char(' ') + label->text();
    }
};

// Needs a lamp with a parent whose direct child widgets are just the lamps, as any other child
// could be the last in the list.
bool InFront(const QWidget *lamp)
{
    const QList<QWidget *> stack = lamp->parentWidget()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly);
    return !stack.isEmpty() && stack.last() == lamp; // kept back to front
}

class StackedLamp : public QAccessibleWidget
{
public:
    explicit StackedLamp(QLabel *lamp)
        : QAccessibleWidget(lamp, QAccessible::Graphic)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        if (!InFront(widget()))
            s.invisible = true;
        return s;
    }
};

// Raising a lamp changes what every lamp of the stack shows to a screen reader.
class LampWatcher : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Without an active accessibility client there is nobody to tell, so the stack is not
        // walked.
        if (event->type() == QEvent::ZOrderChange && QAccessible::isActive()) {
            const auto stack = static_cast<QWidget *>(watched)->parentWidget()->findChildren<QWidget *>(
                QString(), Qt::FindDirectChildrenOnly);
            for (QWidget *lamp : stack) {
                QAccessible::State changed;
                // In a state change event a set bit means that this state may have changed, not
                // that it is now on; the client asks state() for the value.
                changed.invisible = true;
                QAccessibleStateChangeEvent change(lamp, changed);
                QAccessible::updateAccessibility(&change);
            }
        }
        return false;
    }
};

// Returning null leaves the object to Qt's other factories, so unmarked labels keep their usual
// interface.
QAccessibleInterface *Factory(const QString &, QObject *object)
{
    auto *label = qobject_cast<QLabel *>(object);
    if (!label)
        return nullptr;
    if (label->property(WordsProperty).isValid())
        return new CaptionWithWords(label);
    if (label->property(LampProperty).toBool())
        return new StackedLamp(label);
    return nullptr;
}

void InstallFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

// Qt makes a widget's interface as soon as the widget is built; the next query
// should come back through the factory.
void Requery(QObject *object)
{
    QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(QAccessible::queryAccessibleInterface(object)));
}

} // namespace

void NameByWordsAndCaption(QLabel *label, const QString &words)
{
    InstallFactory();
    // The property has to be there before Requery, since Factory decides by it.
    label->setProperty(WordsProperty, words);
    Requery(label);
}

void NameLamp(QLabel *lamp, const QString &state)
{
    InstallFactory();
    lamp->setProperty(LampProperty, true);
    Requery(lamp);
    lamp->setAccessibleName(state);
    lamp->setToolTip(QStringLiteral("数据采集通讯状态指示：") + state);
    // The lamp is the watcher's parent and deletes it.
    lamp->installEventFilter(new LampWatcher(lamp));
}

} // namespace AccessibleNames
