#pragma once

#include "serial/openfailure.h"
#include "serial/serialcontrol.h"

#include <QPointer>
#include <QSerialPort>
#include <QSocketNotifier>
#include <QTimer>

// The serial control on a real line: one QSerialPort, opened on the device
// that COMn resolves to (its child), with the receive threshold and a failed
// line each turned into one OnComm. On Unix the line goes unwatched while a
// frame is on its way, for the line time of the bytes the threshold still
// lacks, so that a reply or an upload frame wakes the program about twice, not
// once per byte; where it cannot, the driver holds the bytes back until the
// threshold can be met (LineDriver).
class QSerialPortControl : public SerialControl
{
    Q_OBJECT

public:
    explicit QSerialPortControl(QObject *parent = nullptr);
    ~QSerialPortControl() override;

    void setCommPort(int number) override;
    int CommPort() const override;
    // A device path opened in place of COMn's device; empty: COMn's. Only while closed.
    void setDevice(const QString &device);

    // Takes effect at the next open; a text that does not parse makes it fail.
    void setSettings(const QString &settings) override;
    QString Settings() const override;

    bool setPortOpen(bool open) override;
    bool PortOpen() const override;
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
    bool failOpen(OpenFailureCause cause, OpenFailureCause::Kind kind);
    void close();
    void raiseReceiveIfDue();
    void holdBackBelowThreshold();
    void awaitFrame();
    void checkAwaited();
    void lookAgainAfterMissing(qint64 waiting);
    qint64 waitingBytes();
    bool pacing() const;
    void failLine(QSerialPort::SerialPortError error);
    void raise(int event);

    QSerialPort *m_port;
    int m_commPort = 1;
    QString m_device;
    QString m_opened; // the device the last open went to or tried
    std::optional<OpenFailureCause> m_openFailure;
    QString m_settings = QStringLiteral("9600,N,8,1");
    int m_rThreshold = 0;
    int m_event = 0;
    bool m_closing = false;
    int m_heldBack = 0;  // the line's VMIN as last set; 0: as the port opened
    QPointer<QSocketNotifier> m_readWatch;
    QTimer m_awaitTimer;
    qint64 m_characterUs = 0;
    qint64 m_awaitSeen = 0; // bytes waiting at the last look while a frame is awaited
    int m_awaitLooks = 0;
    bool m_awaitStalled = false; // no byte came in a look: the line is watched byte by byte
};
