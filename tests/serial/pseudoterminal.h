#pragma once

#include <QByteArray>
#include <QString>

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

// The far end of a line: the test holds the master of a pseudo-terminal and
// the code under test opens its slave, as it would a serial device.
class PseudoTerminal
{
public:
    PseudoTerminal()
    {
        m_master = posix_openpt(O_RDWR | O_NOCTTY);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0
            || fcntl(m_master, F_SETFL, O_NONBLOCK) != 0)
            return;
        m_slavePath = QString::fromLocal8Bit(ptsname(m_master));
    }
    ~PseudoTerminal() { closeMaster(); }
    PseudoTerminal(const PseudoTerminal &) = delete;
    PseudoTerminal &operator=(const PseudoTerminal &) = delete;

    // Empty when no pseudo-terminal could be had.
    QString slavePath() const { return m_slavePath; }

    bool send(const QByteArray &bytes)
    {
        return ::write(m_master, bytes.constData(), size_t(bytes.size())) == bytes.size();
    }

    // Everything that has come out of the slave so far.
    QByteArray received()
    {
        char chunk[256];
        ssize_t count = 0;
        while (m_master >= 0 && (count = ::read(m_master, chunk, sizeof chunk)) > 0)
            m_received.append(chunk, count);
        return m_received;
    }

    // Waits until count bytes in all have come out of the slave, or timeoutMs without a byte.
    bool waitReceived(qsizetype count, int timeoutMs)
    {
        while (received().size() < count) {
            pollfd master{m_master, POLLIN, 0};
            if (m_master < 0 || ::poll(&master, 1, timeoutMs) <= 0)
                return false;
        }
        return true;
    }

    // The far end vanishes, as when a cable or adapter is pulled.
    void closeMaster()
    {
        if (m_master >= 0)
            ::close(m_master);
        m_master = -1;
    }

private:
    int m_master = -1;
    QString m_slavePath;
    QByteArray m_received;
};
