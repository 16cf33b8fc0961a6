/*
 * Hands messages to a replaceable shower, one at a time.
 */
#include "app/messageseam.h"

#include <QScopedValueRollback>

MessageSeam::MessageSeam(Shower shower)
    : m_shower(std::move(shower))
{
}

void MessageSeam::setShower(Shower shower)
{
    m_shower = std::move(shower);
}

void MessageSeam::show(const Message &message)
{
    if (m_open)
        return;
    // Falls back to false on every exit, a throwing shower included.
    const QScopedValueRollback<bool> open(m_open, true);
    m_shower(message);
}
