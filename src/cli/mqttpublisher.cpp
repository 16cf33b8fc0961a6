/*
 * Publishes the journal's readings to an MQTT broker and has the journal drop those that are
 * acknowledged. MqttLink::run() makes clients, connects, loops and retries on a thread of its own,
 * while MqttPublisher hears of it through queued calls and so needs a running event loop. The two
 * share one MqttLink, whose generation number tells connections apart, so that late events of an
 * earlier one are ignored. start() begins the thread, publishPending() keeps the window full, and
 * stop() announces "offline" and ends the thread.
 */
#include "cli/mqttpublisher.h"

#include "cli/journal.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <QTextStream>
#include <QThread>
#include <QTimer>
#include <QWaitCondition>

#include <mosquitto.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace {

constexpr int KeepAliveSeconds = 30;
constexpr int FirstRetryMs = 1000;
constexpr int LastRetryMs = 60000;
// How long the loop waits in select() when nothing comes; a publish wakes it at once.
constexpr int LoopWaitMs = 250;
constexpr int DisconnectWaitMs = 1000;
constexpr int DisconnectLoopMs = 20;
// Readings published and not yet acknowledged: libmosquitto's own in-flight bound.
constexpr int Window = 20;
// Long enough for a connection that is up to hang up; a connect that hangs is left behind.
constexpr unsigned long ThreadEndMs = 2000;

const QByteArray Online = QByteArrayLiteral("online");
const QByteArray Offline = QByteArrayLiteral("offline");

// MOSQ_ERR_ERRNO leaves the reason in errno, so call this on the same thread before anything else
// changes it.
QString ErrorText(int rc)
{
    return rc == MOSQ_ERR_ERRNO ? QString::fromLocal8Bit(std::strerror(errno))
                                : QString::fromUtf8(mosquitto_strerror(rc)).remove(QLatin1Char('.'));
}

} // namespace

// What the publisher and the connection's thread share. The thread owns each
// client from its creation to its end; the publisher publishes through it under
// the mutex, and learns of connections and acknowledgements by queued calls.
struct MqttLink
{
    MqttSettings settings;
    QByteArray statusTopic;

    QMutex mutex;  // handle, generation, connecting
    QWaitCondition wake;
    mosquitto *handle = nullptr;
    int generation = 0;
    bool connecting = false;
    // Atomic because the loops in run() read it without the mutex.
    std::atomic<bool> stopping{false};

    QMutex receiverMutex;
    MqttPublisher *receiver = nullptr;  // null once the publisher is gone

    // The thread's own.
    bool up = false;
    QString refusal;

    void run();
    mosquitto *newClient();
    void waitBeforeRetry(int ms);

    template<typename Call>
    void post(Call call)
    {
        // stop() clears receiver under this lock, so a call is either queued for a living
        // publisher or dropped.
        QMutexLocker lock(&receiverMutex);
        if (receiver)
            QMetaObject::invokeMethod(receiver, [publisher = receiver, call] { call(publisher); },
                                      Qt::QueuedConnection);
    }
    void connected(int generation)
    {
        post([generation](MqttPublisher *publisher) { publisher->onConnected(generation); });
    }
    void lost(int generation, const QString &why, bool wasUp)
    {
        post([=](MqttPublisher *publisher) { publisher->onLost(generation, why, wasUp); });
    }
    void acknowledged(int generation, int mid)
    {
        post([=](MqttPublisher *publisher) { publisher->onAcknowledged(generation, mid); });
    }
};

namespace {

// A subclass rather than QThread::create, which needs std::future: MinGW's
// Windows thread model has none.
class LinkThread : public QThread
{
public:
    explicit LinkThread(std::shared_ptr<MqttLink> link)
        : m_link(std::move(link))
    {
    }

private:
    void run() override { m_link->run(); }

    // Shared ownership keeps the link alive for a thread left behind after the publisher is gone.
    std::shared_ptr<MqttLink> m_link;
};

void OnConnect(mosquitto *, void *data, int code)
{
    auto *link = static_cast<MqttLink *>(data);
    // Only notes the reason: run() reports it once the loop has ended.
    if (code != 0) {
        link->refusal = QStringLiteral("the broker refused: %1").arg(QString::fromUtf8(mosquitto_connack_string(code)));
        return;
    }
    link->up = true;
    // Read without the mutex, which is enough here: only this thread changes generation.
    link->connected(link->generation);
}

void OnPublish(mosquitto *, void *data, int mid)
{
    auto *link = static_cast<MqttLink *>(data);
    // Publishing here is at QoS 1, so this comes with the broker's PUBACK and not on mere sending.
    link->acknowledged(link->generation, mid);
}

} // namespace

mosquitto *MqttLink::newClient()
{
    // A clean session without a fixed id: the broker keeps nothing between connections, and the
    // journal alone decides what is sent again.
    mosquitto *client = mosquitto_new(nullptr, true, this);
    if (!client)
        return nullptr;
    // Tells the library that other threads call it too: the publisher publishes while this thread
    // loops.
    mosquitto_threaded_set(client, true);
    mosquitto_connect_callback_set(client, OnConnect);
    mosquitto_publish_callback_set(client, OnPublish);
    // Must be set before connecting. The broker publishes this retained "offline" itself if the
    // connection ends without a DISCONNECT.
    bool ready = mosquitto_will_set(client, statusTopic.constData(), int(Offline.size()), Offline.constData(), 1, true)
        == MOSQ_ERR_SUCCESS;
    if (ready && settings.login)
        ready = mosquitto_username_pw_set(client, settings.login->user.constData(),
                                          settings.login->password.isEmpty() ? nullptr
                                                                             : settings.login->password.constData())
            == MOSQ_ERR_SUCCESS;
    if (ready && settings.broker.tls && settings.caFile.isEmpty())
        ready = mosquitto_int_option(client, MOSQ_OPT_TLS_USE_OS_CERTS, 1) == MOSQ_ERR_SUCCESS;
    if (ready && settings.broker.tls && !settings.caFile.isEmpty())
        ready = mosquitto_tls_set(client, QFile::encodeName(settings.caFile).constData(), nullptr, nullptr, nullptr,
                                  nullptr)
            == MOSQ_ERR_SUCCESS;
    if (!ready) {
        mosquitto_destroy(client);
        return nullptr;
    }
    return client;
}

void MqttLink::run()
{
    int retryMs = FirstRetryMs;
    while (!stopping) {
        mosquitto *client = newClient();
        // Any failure to make a client counts as MOSQ_ERR_NOMEM, which skips both loops and leads
        // to the retry.
        int rc = client ? MOSQ_ERR_SUCCESS : MOSQ_ERR_NOMEM;
        {
            QMutexLocker lock(&mutex);
            handle = client;
            ++generation;
            // Keeps the publisher off the handle while mosquitto_connect() runs without the mutex;
            // holding the mutex there would make stop() wait for a hanging connect.
            connecting = true;
        }
        up = false;
        refusal.clear();
        if (client)
            rc = mosquitto_connect(client, settings.broker.host.toUtf8().constData(), settings.broker.port,
                                   KeepAliveSeconds);
        {
            QMutexLocker lock(&mutex);
            connecting = false;
        }
        while (rc == MOSQ_ERR_SUCCESS && !stopping)
            rc = mosquitto_loop(client, LoopWaitMs, 1);
        // On the way out the DISCONNECT must reach the broker before the socket
        // closes, or the broker sends the last will: "offline" a second time.
        const QDeadlineTimer leaving(DisconnectWaitMs);
        while (rc == MOSQ_ERR_SUCCESS && stopping && !leaving.hasExpired())
            rc = mosquitto_loop(client, DisconnectLoopMs, 1);
        const QString why = refusal.isEmpty() ? ErrorText(rc) : refusal;
        {
            QMutexLocker lock(&mutex);
            // Cleared under the mutex before the client is destroyed, so publish() and stop()
            // cannot use a client that is going away.
            handle = nullptr;
        }
        if (client)
            mosquitto_destroy(client);
        if (stopping)
            return;
        lost(generation, why, up);
        // Failed attempts wait 1, 2, 4, 8, 16, 32 and then 60 seconds; a connection that was up
        // starts again at 1.
        if (up)
            retryMs = FirstRetryMs;
        waitBeforeRetry(retryMs);
        retryMs = std::min(2 * retryMs, LastRetryMs);
    }
}

void MqttLink::waitBeforeRetry(int ms)
{
    QMutexLocker lock(&mutex);
    const QDeadlineTimer deadline(ms);
    // Loops because a wait may end early without cause. stop() sets stopping under the same mutex,
    // so its wake-up cannot be missed.
    while (!stopping && !deadline.hasExpired())
        wake.wait(&mutex, deadline);
}

MqttPublisher::MqttPublisher(const MqttSettings &settings, Journal &journal, QTextStream &err, QObject *parent)
    : QObject(parent)
    , m_link(std::make_shared<MqttLink>())
    , m_journal(journal)
    , m_err(err)
    , m_prefix(settings.topic.toUtf8())
{
    static const int initialised = mosquitto_lib_init();
    Q_UNUSED(initialised)
    m_link->settings = settings;
    m_link->statusTopic = m_prefix + "/status";
    m_link->receiver = this;
}

MqttPublisher::~MqttPublisher()
{
    stop(0);
}

void MqttPublisher::start()
{
    m_thread = new LinkThread(m_link);
    m_thread->start();
}

void MqttPublisher::stop(int patienceMs)
{
    if (!m_thread)
        return;
    if (m_connected) {
        // Retained, so it replaces the "online" that onConnected() left on the status topic.
        m_statusMid = publish(m_link->statusTopic, Offline, true);
        QEventLoop loop;
        QTimer patience;
        patience.setSingleShot(true);
        connect(&patience, &QTimer::timeout, &loop, &QEventLoop::quit);
        // An acknowledgement can send further readings first, so this waits until nothing is in
        // flight or the patience runs out.
        connect(this, &MqttPublisher::acknowledged, &loop, [&] {
            if (!m_statusMid && m_inFlight.isEmpty())
                loop.quit();
        });
        patience.start(patienceMs);
        if (m_statusMid || !m_inFlight.isEmpty())
            loop.exec();
    }
    {
        QMutexLocker lock(&m_link->receiverMutex);
        m_link->receiver = nullptr;
    }
    {
        QMutexLocker lock(&m_link->mutex);
        // A thread waiting to retry wakes at once; one inside mosquitto_connect() sees the flag
        // only when that call returns.
        m_link->stopping = true;
        if (m_link->handle && !m_link->connecting)
            mosquitto_disconnect(m_link->handle);
        m_link->wake.wakeAll();
    }
    // A connect that hangs (a broker whose packets vanish) cannot be broken
    // off: its thread is left to end with the process.
    if (m_thread->wait(ThreadEndMs))
        delete m_thread;
    m_thread = nullptr;
    m_connected = false;
}

void MqttPublisher::publishPending()
{
    const std::map<quint64, JournalEntry> &entries = m_journal.entries();
    // With entries 5 to 40 and m_nextNumber 0, this sends 5 to 24 and stops at the window of 20;
    // the first acknowledgement lets 25 go.
    for (auto it = entries.lower_bound(m_nextNumber); m_connected && m_inFlight.size() < Window && it != entries.end();
         ++it) {
        const std::optional<int> mid = publish(ReadingTopic(m_prefix, it->second.address), it->second.payload, false);
        // m_nextNumber has not moved, so the next call starts with this same reading.
        if (!mid)
            return;
        m_inFlight.insert(*mid, it->first);
        m_nextNumber = it->first + 1;
    }
}

std::optional<int> MqttPublisher::publish(const QByteArray &topic, const QByteArray &payload, bool retain)
{
    QMutexLocker lock(&m_link->mutex);
    // The thread may already have a newer client that onConnected() has not announced yet; its
    // message ids must not mix with the old ones in m_inFlight.
    if (!m_link->handle || m_link->connecting || m_link->generation != m_generation)
        return std::nullopt;
    int mid = 0;
    if (mosquitto_publish(m_link->handle, &mid, topic.constData(), int(payload.size()), payload.constData(), 1, retain)
        != MOSQ_ERR_SUCCESS)
        return std::nullopt;
    return mid;
}

void MqttPublisher::onConnected(int generation)
{
    m_generation = generation;
    m_connected = true;
    m_inFlight.clear();
    // Starts again from the oldest entry, so a reading sent before but not acknowledged goes out
    // once more.
    m_nextNumber = 0;
    m_statusMid.reset();
    m_lastTrouble.clear();
    say(QStringLiteral("connected to %1; %2 readings in the journal to publish")
            .arg(m_link->settings.broker.shown())
            .arg(m_journal.entries().size()));
    // The message id is not kept: its acknowledgement matches nothing in onAcknowledged() and only
    // prompts publishPending().
    publish(m_link->statusTopic, Online, true);
    publishPending();
}

void MqttPublisher::onLost(int generation, const QString &why, bool wasUp)
{
    if (wasUp && generation == m_generation) {
        m_connected = false;
        m_inFlight.clear();
        m_lastTrouble = why;
        say(QStringLiteral("lost %1 (%2); readings wait in the journal %3")
                .arg(m_link->settings.broker.shown(), why, m_journal.path()));
        return;
    }
    // The same reason is told once, not at each retry; a new connection clears it.
    if (why == m_lastTrouble)
        return;
    m_lastTrouble = why;
    say(QStringLiteral("cannot reach %1 (%2); trying again, readings wait in the journal %3")
            .arg(m_link->settings.broker.shown(), why, m_journal.path()));
}

void MqttPublisher::onAcknowledged(int generation, int mid)
{
    // Message ids start over with each client, so a late one could name a different reading now.
    if (generation != m_generation || !m_connected)
        return;
    if (mid == m_statusMid) {
        m_statusMid.reset();
    } else if (const auto it = m_inFlight.constFind(mid); it != m_inFlight.cend()) {
        QString error;
        if (!m_journal.acknowledge(it.value(), &error))
            say(error);
        m_inFlight.erase(it);
    }
    publishPending();
    // Emitted after publishPending(), so that the check in stop() sees the refilled window.
    emit acknowledged();
}

void MqttPublisher::say(const QString &text)
{
    m_err << "kx4816n-cli: " << text << '\n';
    m_err.flush();
}

// The prefix "farm" and address 5 give farm/5/reading.
QByteArray ReadingTopic(const QByteArray &prefix, quint8 address)
{
    return prefix + '/' + QByteArray::number(address) + "/reading";
}
