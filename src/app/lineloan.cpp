/*
 * Lends the session's line to one user and disables the form meanwhile; the destructor ends the
 * loan.
 */
#include "app/lineloan.h"

#include "app/linebusytext.h"

#include <QWidget>

LineLoan::LineLoan(ToolSession &session, QWidget &form, ToolSession::LineUser user)
    : m_session(session)
    , m_form(form)
    , m_user(user)
{
}

LineLoan::~LineLoan()
{
    giveBack();
}

std::optional<QString> LineLoan::take()
{
    if (m_taken)
        return std::nullopt;
    // An empty result means the line is held, a text says why not.
    if (!m_session.borrowLine(m_user))
        return LineBusyText(*m_session.lineUser());
    m_form.setEnabled(false);
    m_taken = true;
    return std::nullopt;
}

void LineLoan::giveBack()
{
    if (!m_taken)
        return;
    m_taken = false;
    m_session.giveBackLine();
    m_form.setEnabled(true);
}
