#pragma once

#include "serial/servercontrol.h"

#include <QElapsedTimer>
#include <QTcpSocket>

// The probe over TCP. A connection made is closed at once: many converters
// take one client only.
class TcpServerProbe : public ServerProbe
{
public:
    TcpServerProbe();

    bool answers(const SerialServer &server) override;

private:
    QTcpSocket m_socket;
    SerialServer m_target;
    QElapsedTimer m_started;
    bool m_answered = false;
};
