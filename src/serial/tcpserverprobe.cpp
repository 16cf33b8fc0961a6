/*
 * Tells whether a serial server takes a TCP connection without making the caller wait: one call to
 * answers() starts connecting, and a later call for the same server gives true once and then
 * forgets it.
 */
#include "serial/tcpserverprobe.h"

#include "serial/serialserver.h"

TcpServerProbe::TcpServerProbe()
{
    QObject::connect(&m_socket, &QTcpSocket::connected, &m_socket, [this] {
        m_answered = true;
        m_socket.abort();
    });
}

bool TcpServerProbe::answers(const SerialServer &server)
{
    const bool same = server == m_target;
    if (same && m_answered) {
        m_answered = false;
        return true;
    }
    if (same && m_socket.state() != QAbstractSocket::UnconnectedState
        && !m_started.hasExpired(SerialServer::ConnectPatienceMs))
        return false;
    m_socket.abort();
    m_answered = false;
    m_target = server;
    m_started.start();
    m_socket.connectToHost(server.host, server.port);
    return false;
}
