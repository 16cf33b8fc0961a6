#pragma once

#include "modbus/replyjudge.h"
#include "modbus/requestengine.h"
#include "modbus/requestframe.h"
#include "sensor/panel.h"
#include "sensor/receivedframe.h"

#include <QDateTime>
#include <QHash>
#include <QObject>

#include <functional>
#include <optional>

class SerialControl;

// The window's side of the line: sends through the line's engine as the
// buttons ask (SendChecked, SendDirect), shows every block received as hex and
// counts every event, and hands only a good reply to the pending request to
// the decoder of its RequestKind; everything else the engine judges (failures,
// time-outs, late or unrequested frames) becomes a record line that says so.
// The sensor's own upload frames are decoded as live values.
class Exchange : public QObject
{
    Q_OBJECT

public:
    using Decoder = std::function<void(const QByteArray &frame)>;
    using Clock = std::function<QDateTime()>;

    Exchange(RequestEngine &engine, SerialControl &port, Panel &panel, QObject *parent = nullptr);

    // Discards waiting bytes and silences the receive event until a threshold is set.
    void PrepareForRequest();
    // Refuses a closed port with a message, clears PortReady; else yellow lamp and send.
    void SendChecked(const RequestBytes &bytes, qint16 kind);
    // Always builds and shows the frame; sends it (green lamp) only on an open port.
    // form: the reply's shape when it is not the one the function implies.
    void SendDirect(const RequestBytes &bytes, qint16 kind, std::optional<ReplyForm> form = std::nullopt);

    // Listens for the frames the sensor sends unasked, until the next request is sent.
    void ListenForUploads(qint16 kind);
    bool listeningForUploads() const { return m_uploading; }
    // Whether a request still awaits its reply.
    bool awaitingReply() const { return m_engine.busy(); }

    // While another user has the line (the finder), the window hears nothing of it.
    void setSuspended(bool suspended) { m_suspended = suspended; }

    void setDecoder(qint16 kind, Decoder decoder);
    void setClock(Clock clock);

    // The last request built, sent or not.
    const RequestFrame &LastRequest() const { return m_lastRequest; }

    qint16 RequestKind() const { return m_requestKind; }
    void setRequestKind(qint16 kind) { m_requestKind = kind; }
    qint16 ReplyLength() const { return m_replyLength; }
    QString CommandHex() const { return m_commandHex; }
    qint32 ReceiveCount() const { return m_receiveCount; }
    void setReceiveCount(qint32 count) { m_receiveCount = count; }

    // Whether polling may send.
    bool PortReady() const { return m_portReady; }
    void setPortReady(bool ready) { m_portReady = ready; }

    SerialControl &port() { return m_port; }
    RequestEngine &engine() { return m_engine; }

signals:
    // After each received frame's record line; the log file and the chart listen.
    void frameReceived(const ReceivedFrame &frame);

private:
    void send(const RequestFrame &frame, qint16 kind, std::optional<ReplyForm> form);
    void onLineEvent(int event);
    void onBytes(const QByteArray &bytes);
    void onJudged(const Reception &reception);
    void onOutcome(qint16 kind, const RequestFrame &request, const Outcome &outcome);
    void decode(qint16 kind, const QByteArray &frame);
    void recordGood(qint16 kind, const QByteArray &frame, const std::optional<LiveReading> &reading);
    void recordFailure(qint16 kind, const QByteArray &bytes, const QString &word);
    QString kindWord(qint16 kind) const;

    RequestEngine &m_engine;
    SerialControl &m_port;
    Panel &m_panel;
    QHash<qint16, Decoder> m_decoders;
    Clock m_clock;

    qint16 m_requestKind = 0;
    qint16 m_replyLength = 0;
    QString m_commandHex;
    qint32 m_receiveCount = 0;
    bool m_portReady = false;
    RequestFrame m_lastRequest;
    bool m_uploading = false;
    bool m_suspended = false;
    // The first time-out after good replies carries a hint; the next ones do not.
    bool m_hinted = false;
    // The record's last line is noise, and nothing else has come since.
    bool m_inNoise = false;
};

// The words the window shows for what the engine judged.
QString VerdictWord(Verdict verdict, quint8 exceptionCode = 0);

// The longest RTU frame: a block of received bytes is shown whole up to this.
constexpr int ShownHexBytes = 256;

// A received block as txtState shows it: as hex, the bytes beyond ShownHexBytes left out and
// marked " …", so that a burst of noise costs the box no more than a frame does.
QString ShownHex(const QByteArray &bytes);

// What the record says of the first silent request after good replies.
QString NoAnswerHint();

// The local date in the locale's short form, a space, the time with seconds;
// in the C (POSIX) locale ISO 8601: 2026-12-31 10:33:10.
QString RecordTimeStamp(const QDateTime &when, const QLocale &locale);

// One line of the upload record: time stamp, moisture, voltage and range coefficient, ending CR LF.
QString UploadRecordLine(const QString &timeStamp, const QString &moisture,
                         const QString &voltage, const QString &range);

// The record line of a frame that failed its checks: time stamp and what happened.
QString VerdictRecordLine(const QString &timeStamp, const QString &verdict);
