#pragma once

#include "serial/linewait.h"
#include "serial/openfailure.h"
#include "serial/serialcontrol.h"

#include <QString>

#include <memory>
#include <optional>

class QLockFile;
class QSocketNotifier;
struct LineSettings;

// The serial control for a program that waits on its line itself: the device
// opened raw by the system's own calls (lineport_unix.cpp, lineport_win.cpp),
// or a serial server's connection as a plain socket; no notifier, no event
// loop, no buffer of Qt's. It raises no OnComm; its user waits with
// waitReadable and reads with readWaiting (the request engine's drive()).
// A serial server's connection may serve an event-driven user instead
// (setRaisesEvents). The window keeps QSerialPortControl and TcpPortControl.
class LinePort : public SerialControl, public LineWait
{
    Q_OBJECT

public:
    explicit LinePort(QObject *parent = nullptr);
    ~LinePort() override;

    void setCommPort(int number) override;
    int CommPort() const override;
    // A device path opened in place of COMn's device; empty: COMn's. Only while closed.
    void setDevice(const QString &device);
    // A serial server (tcp://HOST:PORT) in place of a device; empty host: none. Only while closed.
    void setServer(const QString &host, quint16 port);
    // A serial server's connection raises OnComm as TcpPortControl does: the
    // threshold's bytes in, the server gone. Only while closed.
    void setRaisesEvents(bool raises);

    void setSettings(const QString &settings) override;
    QString Settings() const override;

    bool setPortOpen(bool open) override;
    bool PortOpen() const override;
    QString DevicePath() const override;
    std::optional<OpenFailureCause> OpenFailure() const override;

    // Reads always yield every waiting byte, raw: these change nothing.
    void setInputMode(int mode) override;
    void setInputLen(int length) override;
    void setSThreshold(int threshold) override;
    void setOutBufferCount(int count) override;
    // Nothing is raised. On Unix the wait returns only once the threshold's
    // bytes are in, so that a reply wakes its waiter once, not once a byte.
    void setRThreshold(int threshold) override;
    int RThreshold() const override;

    void setInBufferCount(int count) override;
    bool setOutput(const QByteArray &bytes) override;
    QByteArray Input() override;
    int CommEvent() const override;

    Wait waitReadable(qint64 timeoutUs) override;
    qsizetype readWaiting(char *into, qsizetype size) override;

private:
    bool open();
    // The system's part of an open: false with cause's kind and detail set.
    bool openDevice(const LineSettings &line, OpenFailureCause &cause);
    // The same for a serial server: a connection within SerialServer::ConnectPatienceMs.
    bool openServer(OpenFailureCause &cause);
    bool isServer() const { return !m_host.isEmpty(); }
    void watchServer();
    void takeArrived();
    void raise(int event);
    // What the system holds for the line now, without waiting (the _unix and _win files).
    qsizetype readDevice(char *into, qsizetype size);
    void closeDevice();
    void closeHandle();
    bool writeAll(const char *bytes, qsizetype size);

    int m_commPort = 1;
    QString m_device;
    QString m_host;
    quint16 m_tcpPort = 0;
    bool m_raisesEvents = false;
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_arrived;  // taken in for an event-driven user, not read by it yet
    int m_event = 0;
    QString m_opened;
    std::optional<OpenFailureCause> m_openFailure;
    QString m_settings = QStringLiteral("9600,N,8,1");
    int m_rThreshold = 0;
    qintptr m_handle = -1;
    int m_readMinimum = 0;  // Unix: the line's VMIN as last set
    std::unique_ptr<QLockFile> m_lock;
    // Windows has no wait for readable bytes: a read with a time-out is the
    // wait, and what it read is kept here for the next readWaiting.
    char m_early[256];
    qsizetype m_earlyCount = 0;
};
