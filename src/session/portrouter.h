#pragma once

#include "serial/servercontrol.h"

#include <QMap>
#include <QString>

#include <memory>
#include <optional>

// The window's port: each COMn is its serial line, unless the operator gave that
// COMn a serial server, whose connection it then is. The choice is made whenever
// the port is closed and given a number or opened, so a COMn given a server while
// selected goes there at the next open. The settings, thresholds and modes set
// are handed on to whichever backend is in use. The servers' backend is made at the
// first COMn routed to a server (MakeServerControl).
class PortRouter : public SerialControl
{
    Q_OBJECT

public:
    static constexpr int ComCount = 25;  // COM1 to COM25

    explicit PortRouter(std::unique_ptr<SerialControl> line, QObject *parent = nullptr);
    ~PortRouter() override;

    // Nothing: COM<number> is its serial line again.
    void setServer(int number, const std::optional<SerialServer> &server);
    std::optional<SerialServer> server(int number) const;
    const QMap<int, SerialServer> &servers() const { return m_servers; }

    // Whether the port now is a serial server's connection.
    bool onServer() const;

    void setCommPort(int number) override;
    int CommPort() const override;
    void setSettings(const QString &settings) override;
    QString Settings() const override;
    bool setPortOpen(bool open) override;
    bool PortOpen() const override;
    QString DevicePath() const override;
    std::optional<OpenFailureCause> OpenFailure() const override;
    void setInputMode(int mode) override;
    void setInputLen(int length) override;
    void setInBufferCount(int count) override;
    void setOutBufferCount(int count) override;
    void setSThreshold(int threshold) override;
    void setRThreshold(int threshold) override;
    int RThreshold() const override;
    bool setOutput(const QByteArray &bytes) override;
    QByteArray Input() override;
    int CommEvent() const override;

private:
    void route();
    bool makeServerControl(const SerialServer &server);
    void forward();

    std::unique_ptr<SerialControl> m_line;
    std::unique_ptr<ServerControl> m_server;
    // Set while the COMn routed to is a server's and its backend could not be made.
    std::optional<OpenFailureCause> m_serverMissing;
    SerialControl *m_active;
    QMap<int, SerialServer> m_servers;
    int m_commPort = 1;
    int m_inputMode = 0;
    int m_inputLen = 0;
    int m_sThreshold = 0;
};
