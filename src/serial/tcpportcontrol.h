#pragma once

#include "serial/openfailure.h"
#include "serial/servercontrol.h"

class QTcpSocket;

// The serial control on a serial server (an RS-485-to-Ethernet converter
// that passes RTU frames unchanged over TCP): one connection stands for the
// open port, the receive threshold and a dropped connection each become one
// OnComm. The settings are the server's line settings, kept for the engine's
// timing; the server itself is set up on its own.
class TcpPortControl : public ServerControl
{
    Q_OBJECT

public:
    explicit TcpPortControl(QObject *parent = nullptr);
    ~TcpPortControl() override;

    // The server's host and TCP port; change them only while closed.
    void setServer(const QString &host, quint16 port) override;

    void setCommPort(int number) override;
    int CommPort() const override;
    void setSettings(const QString &settings) override;
    QString Settings() const override;

    // Opening connects, waiting at most SerialServer::ConnectPatienceMs.
    bool setPortOpen(bool open) override;
    bool PortOpen() const override;
    // tcp://HOST:PORT
    QString DevicePath() const override;
    std::optional<OpenFailureCause> OpenFailure() const override;

    // Input always yields every waiting byte, raw: these change nothing.
    void setInputMode(int mode) override;
    void setInputLen(int length) override;
    void setSThreshold(int threshold) override;

    void setInBufferCount(int count) override;
    void setOutBufferCount(int count) override;

    void setRThreshold(int threshold) override;
    int RThreshold() const override;

    bool setOutput(const QByteArray &bytes) override;
    QByteArray Input() override;

    int CommEvent() const override;

private:
    bool open();
    bool failOpen(OpenFailureCause::Kind kind, const QString &detail = {});
    void close();
    void raiseReceiveIfDue();
    void failLine();
    void raise(int event);

    QTcpSocket *m_socket;
    QString m_host;
    quint16 m_tcpPort = 0;
    int m_commPort = 1;
    std::optional<OpenFailureCause> m_openFailure;
    QString m_settings = QStringLiteral("9600,N,8,1");
    int m_rThreshold = 0;
    int m_event = 0;
    bool m_open = false;  // connected, and the connection has not failed since
};
