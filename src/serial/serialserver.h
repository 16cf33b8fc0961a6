#pragma once

#include <QString>

#include <optional>

// A serial server (an RS-485-to-Ethernet converter passing RTU frames over TCP) as the operator names it.
struct SerialServer
{
    // A connection must come up within this, for the window and kx4816n-cli alike.
    static constexpr int ConnectPatienceMs = 3000;

    QString host;
    quint16 port = 0;

    // tcp://HOST:PORT, an IPv6 host in brackets.
    QString url() const;
    bool operator==(const SerialServer &other) const { return host == other.host && port == other.port; }
};

// "HOST:PORT" or "tcp://HOST:PORT"; nothing when the text is not such an address.
std::optional<SerialServer> ReadSerialServer(const QString &text);
