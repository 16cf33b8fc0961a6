#pragma once

#include "sensor/panel.h"
#include "modbus/receivedframe.h"
#include "modbus/replycheck.h"
#include "modbus/requestframe.h"
#include "modbus/uploadframefinder.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>

#include <functional>

class SerialControl;

// One master, one pending request: sends frames to the serial control and hands
// whatever arrives next to the decoder of the pending RequestKind, once the
// reply's CRC holds and it is no exception reply; a read too short to hold a
// whole reply goes to the decoder unjudged. In active upload it finds the
// sensor's frames in the stream instead. No time-out, no retry.
class Exchange : public QObject
{
    Q_OBJECT

public:
    using Decoder = std::function<void(const QByteArray &received)>;
    using Clock = std::function<QDateTime()>;
    // Monotonic microseconds, for the line's silence between frames.
    using Ticks = std::function<qint64()>;

    Exchange(SerialControl &port, Panel &panel, QObject *parent = nullptr);

    // Discards waiting bytes and silences the receive event until a threshold is set.
    void PrepareForRequest();
    // Refuses a closed port with a message, clears PortReady; else yellow lamp and send.
    void SendChecked(const RequestBytes &bytes, qint16 kind);
    // Always builds and shows the frame; sends it (green lamp) only on an open port.
    void SendDirect(const RequestBytes &bytes, qint16 kind);

    // Listens for the frames the sensor sends unasked, decoded under kind, until
    // the next request is sent.
    void ListenForUploads(qint16 kind);
    bool listeningForUploads() const { return m_uploading; }

    void setDecoder(qint16 kind, Decoder decoder);
    void setClock(Clock clock);
    void setTicks(Ticks ticks);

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

    // The receive handler, connected to the serial control's OnComm.
    void MSComm1_OnComm();

signals:
    // After each received frame's record line; the log file and the chart listen.
    void frameReceived(const ReceivedFrame &frame);

private:
    void receiveReply(const QByteArray &received);
    void receiveUploads(const QByteArray &received);
    void decode(const QByteArray &frame);
    void record(const QByteArray &frame, const QString &verdict);
    void startRequest(const RequestFrame &frame, int replyLength);

    SerialControl &m_port;
    Panel &m_panel;
    QHash<qint16, Decoder> m_decoders;
    Clock m_clock;
    QElapsedTimer m_since;
    Ticks m_ticks;

    qint16 m_requestKind = 0;
    qint16 m_replyLength = 0;
    QString m_commandHex;
    qint32 m_receiveCount = 0;
    bool m_portReady = false;
    RequestFrame m_lastRequest;
    int m_completeLength = 0; // of a reply to the last request; 0: none expected
    bool m_uploading = false;
    UploadFrameFinder m_uploads;
};

// The local date in the locale's short form, a space, the time with seconds.
QString RecordTimeStamp(const QDateTime &when, const QLocale &locale);

// One line of the upload record: time stamp and the three live boxes, ending CR LF.
QString UploadRecordLine(const QString &timeStamp, const QString &moisture,
                         const QString &voltage, const QString &range);

// The record line of a frame that failed its checks: time stamp and what happened.
QString VerdictRecordLine(const QString &timeStamp, const QString &verdict);
