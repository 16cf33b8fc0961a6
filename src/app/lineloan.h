#pragma once

#include "session/toolsession.h"

#include <QString>

#include <optional>

class QWidget;

// A second window's hold on the session's line. While it has the line the
// main window's form waits (and, through the session, its polling); giving it
// back, or the loan going with its window, wakes both and leaves the port as
// it was.
class LineLoan
{
public:
    LineLoan(ToolSession &session, QWidget &form, ToolSession::LineUser user);
    ~LineLoan();
    LineLoan(const LineLoan &) = delete;
    LineLoan &operator=(const LineLoan &) = delete;

    // Nothing once the line is held, already or now; else why not, naming the window that has it.
    std::optional<QString> take();
    void giveBack();
    bool isTaken() const { return m_taken; }

private:
    ToolSession &m_session;
    QWidget &m_form;
    const ToolSession::LineUser m_user;
    bool m_taken = false;
};
