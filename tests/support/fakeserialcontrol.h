#pragma once

#include "serial/serialcontrol.h"

#include <QStringList>

// A serial control without a line: records what the program set and wrote,
// and lets a test push bytes in or raise events, the way a real port would
// between two handlers (never inside the program's own call).
class FakeSerialControl : public SerialControl
{
public:
    bool deviceAvailable = true; // false: opening fails, as for a missing or busy port
    std::optional<OpenFailureCause> openFailure; // why, as OpenFailure() gives it while the port is closed
    QList<QByteArray> written;
    QStringList calls;           // every property set, in order, e.g. "RThreshold=6"

    void setCommPort(int number) override { m_commPort = number; log("CommPort", number); }
    int CommPort() const override { return m_commPort; }
    void setSettings(const QString &settings) override
    {
        m_settings = settings;
        calls << QStringLiteral("Settings=") + settings;
    }
    QString Settings() const override { return m_settings; }
    bool setPortOpen(bool open) override
    {
        log("PortOpen", open);
        if (open && (m_open || !deviceAvailable))
            return false;
        m_open = open;
        if (!open)
            m_waiting.clear();
        return true;
    }
    bool PortOpen() const override { return m_open; }
    std::optional<OpenFailureCause> OpenFailure() const override { return m_open ? std::nullopt : openFailure; }
    void setInputMode(int mode) override { log("InputMode", mode); }
    void setInputLen(int length) override { log("InputLen", length); }
    void setInBufferCount(int count) override
    {
        log("InBufferCount", count);
        m_waiting.clear();
    }
    void setOutBufferCount(int count) override { log("OutBufferCount", count); }
    void setSThreshold(int threshold) override { log("SThreshold", threshold); }
    void setRThreshold(int threshold) override
    {
        m_rThreshold = threshold;
        log("RThreshold", threshold);
    }
    int RThreshold() const override { return m_rThreshold; }
    bool setOutput(const QByteArray &bytes) override
    {
        if (!m_open)
            return false;
        written << bytes;
        return true;
    }
    QByteArray Input() override
    {
        const QByteArray bytes = m_waiting;
        m_waiting.clear();
        return bytes;
    }
    int CommEvent() const override { return m_event; }

    // Bytes arriving on the line: OnComm with event 2 once the threshold is reached.
    void receive(const QByteArray &bytes)
    {
        if (!m_open)
            return;
        m_waiting += bytes;
        if (m_rThreshold > 0 && m_waiting.size() >= m_rThreshold)
            raise(EventReceive);
    }
    void raise(int event)
    {
        m_event = event;
        emit OnComm();
    }
    // The device vanishes: the port reads closed from now on.
    void unplug()
    {
        m_open = false;
        m_waiting.clear();
        raise(EventLineError);
    }
    int waitingCount() const { return int(m_waiting.size()); }

private:
    void log(const char *property, int value)
    {
        calls << QString::fromLatin1(property) + QLatin1Char('=') + QString::number(value);
    }

    int m_commPort = 1;
    QString m_settings = QStringLiteral("9600,N,8,1");
    bool m_open = false;
    int m_rThreshold = 0;
    int m_event = 0;
    QByteArray m_waiting;
};
