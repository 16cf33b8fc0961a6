#pragma once

#include "serial/openfailure.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <optional>

// The serial-port component the window talks to: one port, driven through
// properties and one event, OnComm, raised for every communication event.
// Backends: QSerialPort for real lines, a fake in the tests.
class SerialControl : public QObject
{
    Q_OBJECT

public:
    enum Event {
        EventReceive = 2,   // at least RThreshold bytes are waiting
        EventLineError = 1001, // the device failed or vanished; the port is closed now
    };

    using QObject::QObject;

    // Port number 1 to 25 (COMn); change it only while closed.
    virtual void setCommPort(int number) = 0;
    virtual int CommPort() const = 0;

    // "9600,N,8,1"; change it only while closed.
    virtual void setSettings(const QString &settings) = 0;
    virtual QString Settings() const = 0;

    // Opening fails (returns false, stays closed) when the device is missing or in use.
    virtual bool setPortOpen(bool open) = 0;
    virtual bool PortOpen() const = 0;
    // The device the last open went to or tried; empty when COMn named none.
    virtual QString DevicePath() const { return {}; }
    // Why the last open failed; nothing after a good open. The front ends word it.
    virtual std::optional<OpenFailureCause> OpenFailure() const { return std::nullopt; }

    virtual void setInputMode(int mode) = 0;   // 1: bytes, not text
    virtual void setInputLen(int length) = 0;  // 0: one read takes every waiting byte
    virtual void setInBufferCount(int count) = 0;  // 0: discard what is waiting to be read
    virtual void setOutBufferCount(int count) = 0; // 0: discard what is waiting to be sent
    virtual void setSThreshold(int threshold) = 0;

    // n > 0: OnComm with CommEvent 2 once at least n bytes wait; 0: no receive event.
    virtual void setRThreshold(int threshold) = 0;
    virtual int RThreshold() const = 0;

    // Returns false when the bytes could not be handed to the line.
    virtual bool setOutput(const QByteArray &bytes) = 0;
    virtual QByteArray Input() = 0;

    // Valid inside an OnComm handler.
    virtual int CommEvent() const = 0;

signals:
    void OnComm();
};
