#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class SerialControl;

// Reopens a port whose device vanished once the same device is back behind the
// same COMn (DeviceIdentity: the link, the USB serial number or the path), so
// that an adapter pulled and plugged in again needs no clicks. It looks once a
// second, and only while a failed line waits.
class Reconnector : public QObject
{
    Q_OBJECT

public:
    using Identify = std::function<QString(int number)>;

    static constexpr int LookIntervalMs = 1000;

    explicit Reconnector(SerialControl &port, QObject *parent = nullptr);

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    // The device just opened, as DeviceIdentity gives it.
    void noteOpen(const QString &identity);
    bool waiting() const { return m_look.isActive(); }
    // While another user has the line, its failures are that user's.
    void setSuspended(bool suspended);

    void setIdentify(Identify identify);
    void setLookInterval(int milliseconds);

signals:
    void lost();
    void reconnected();

private:
    void onComm();
    void look();

    SerialControl &m_port;
    Identify m_identify;
    QTimer m_look;
    bool m_enabled = true;
    bool m_suspended = false;
    QString m_identity;
    int m_number = 0;
};
