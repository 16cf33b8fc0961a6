#pragma once

#include "cli/mqttlogin.h"
#include "cli/watchoptions.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>

#include <memory>
#include <optional>

class Journal;
class QTextStream;
class QThread;
struct MqttLink;

struct MqttSettings
{
    BrokerAddress broker;
    QString topic;  // the prefix
    std::optional<MqttLogin> login;
    QString caFile;  // empty with TLS: the system's CA certificates
};

// Publishes the journal's readings to an MQTT broker at QoS 1, oldest first,
// and takes each out of the journal when its PUBACK arrives. The connection
// is libmosquitto's own select loop on a thread of ours: connecting (a name
// look-up, TCP, TLS) blocks, and must not hold up the serial line's timing.
// Each connection is a new client, so the journal is the only queue: after a
// reconnect, publishing starts again from its oldest entry. A connection that
// fails or ends is tried again after 1 s, doubling up to 60 s.
class MqttPublisher : public QObject
{
    Q_OBJECT

public:
    MqttPublisher(const MqttSettings &settings, Journal &journal, QTextStream &err, QObject *parent = nullptr);
    ~MqttPublisher() override;

    void start();
    // After the journal took a reading.
    void publishPending();
    // Says "offline", waits up to patienceMs for that and the readings under
    // way to be acknowledged, and disconnects.
    void stop(int patienceMs);

    bool isConnected() const { return m_connected; }
    int inFlight() const { return int(m_inFlight.size()); }

signals:
    // A PUBACK came for a reading or the status.
    void acknowledged();

private:
    friend struct MqttLink;

    void onConnected(int generation);
    void onLost(int generation, const QString &why, bool wasUp);
    void onAcknowledged(int generation, int mid);
    std::optional<int> publish(const QByteArray &topic, const QByteArray &payload, bool retain);
    void say(const QString &text);

    std::shared_ptr<MqttLink> m_link;
    QThread *m_thread = nullptr;
    Journal &m_journal;
    QTextStream &m_err;
    QByteArray m_prefix;
    int m_generation = 0;
    bool m_connected = false;
    QHash<int, quint64> m_inFlight;  // message id: journal entry
    quint64 m_nextNumber = 0;
    std::optional<int> m_statusMid;
    QString m_lastTrouble;
};

// The topic of a reading: PREFIX/ADDRESS/reading.
QByteArray ReadingTopic(const QByteArray &prefix, quint8 address);
