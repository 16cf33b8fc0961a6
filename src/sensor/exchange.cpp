#include "sensor/exchange.h"

#include "serial/linesettings.h"
#include "serial/serialcontrol.h"

#include <QLocale>
#include <QRegularExpression>

#include <limits>

Exchange::Exchange(SerialControl &port, Panel &panel, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_panel(panel)
    , m_clock([] { return QDateTime::currentDateTime(); })
    , m_ticks([this] { return m_since.nsecsElapsed() / 1000; })
{
    m_since.start();
    connect(&m_port, &SerialControl::OnComm, this, &Exchange::MSComm1_OnComm);
}

void Exchange::PrepareForRequest()
{
    m_port.setInBufferCount(0);
    m_port.setInputLen(0);
    m_port.setInputMode(1);
    m_port.setRThreshold(0);
}

void Exchange::SendChecked(const RequestBytes &bytes, qint16 kind)
{
    m_commandHex.clear();
    m_panel.setText(Box::txtState, QString());
    if (!m_port.PortOpen()) {
        // Cleared before the box opens: ticks delivered inside its event loop must not read again.
        m_portReady = false;
        m_panel.showMessage({QStringLiteral("打开串口出错，请确定串口是否已被占用"), {}, false});
        m_panel.bringToFront(Lamp::imgNotConnected);
        return;
    }
    m_panel.bringToFront(Lamp::ImgYellow);
    PrepareForRequest();
    const RequestFrame frame = BuildRequestFrame(bytes);
    startRequest(frame, ReplyLengthFor(frame));
    m_replyLength = ExpectedReplyLength(frame);
    m_port.setRThreshold(m_replyLength);
    m_requestKind = kind;
    m_port.setOutput(frame.toByteArray());
    m_commandHex += RequestHex(frame);
    m_panel.setText(Box::txtCommand, m_commandHex);
}

void Exchange::SendDirect(const RequestBytes &bytes, qint16 kind)
{
    m_requestKind = kind;
    m_commandHex.clear();
    m_panel.setText(Box::txtState, QString());
    PrepareForRequest();
    const RequestFrame frame = BuildRequestFrame(bytes);
    startRequest(frame, ReplyLengthFor(frame));
    m_replyLength = 6;
    m_commandHex = RequestHex(frame);
    m_port.setRThreshold(6);
    m_panel.setText(Box::txtCommand, m_commandHex);
    if (m_port.PortOpen()) {
        m_panel.bringToFront(Lamp::imgConnected);
        m_port.setOutput(frame.toByteArray());
    } else {
        m_panel.bringToFront(Lamp::imgNotConnected);
    }
}

void Exchange::startRequest(const RequestFrame &frame, int replyLength)
{
    m_lastRequest = frame;
    m_completeLength = replyLength;
    m_uploading = false;
}

void Exchange::ListenForUploads(qint16 kind)
{
    m_requestKind = kind;
    m_uploading = true;
    m_uploads.clear();
}

void Exchange::setDecoder(qint16 kind, Decoder decoder)
{
    m_decoders.insert(kind, std::move(decoder));
}

void Exchange::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void Exchange::setTicks(Ticks ticks)
{
    m_ticks = std::move(ticks);
}

void Exchange::MSComm1_OnComm()
{
    if (m_receiveCount < std::numeric_limits<qint32>::max())
        ++m_receiveCount;
    m_panel.setCounter(Counter::lblErrCounter, QString::number(m_receiveCount));
    if (m_port.CommEvent() != SerialControl::EventReceive)
        return;

    const QByteArray received = m_port.Input();
    // Upload frames come back to back: a byte arriving now may begin the next one.
    if (!m_uploading)
        m_port.setInBufferCount(0);
    m_panel.setText(Box::txtState, ReceivedHex(received));
    if (m_uploading)
        receiveUploads(received);
    else
        receiveReply(received);
}

void Exchange::receiveReply(const QByteArray &received)
{
    // A read shorter than the whole reply is decoded as the threshold left it,
    // so that the address decoders still take their byte from a 6-byte read.
    if (m_completeLength == 0 || received.size() < m_completeLength) {
        decode(received);
        record(received, {});
        return;
    }
    const ReplyCheck check = CheckReply(received, m_completeLength);
    const QByteArray frame = received.left(check.length);
    if (check.status == ReplyStatus::Good)
        decode(frame);
    record(frame, ReplyVerdictText(check));
}

void Exchange::receiveUploads(const QByteArray &received)
{
    if (const std::optional<LineSettings> line = ParseLineSettings(m_port.Settings())) {
        m_uploads.setCharacterUs(CharacterMicroseconds(*line));
        m_uploads.setSilenceUs(FrameSilenceMicroseconds(*line));
    }
    const UploadFrameFinder::Found found = m_uploads.take(received, m_ticks());
    for (const QByteArray &frame : found.frames) {
        decode(frame);
        record(frame, {});
    }
    // The next event comes when the frame begun can be whole.
    m_port.setRThreshold(m_uploads.needed());
}

void Exchange::decode(const QByteArray &frame)
{
    const auto decoder = m_decoders.constFind(m_requestKind);
    if (decoder != m_decoders.constEnd())
        (*decoder)(frame);
}

void Exchange::record(const QByteArray &frame, const QString &verdict)
{
    const QDateTime when = m_clock();
    const ReceivedFrame received{when, frame, m_requestKind, verdict.isEmpty(), verdict,
                                 m_panel.value(0), m_panel.value(1), m_panel.value(2)};
    const QString timeStamp = RecordTimeStamp(when, QLocale::system());
    if (received.good) {
        m_panel.appendRecord(UploadRecordLine(timeStamp, received.moisture, received.voltage, received.range));
        m_panel.bringToFront(Lamp::imgConnected);
    } else {
        m_panel.appendRecord(VerdictRecordLine(timeStamp, verdict));
        // Still waiting for a good reply.
        m_panel.bringToFront(Lamp::ImgYellow);
    }
    emit frameReceived(received);
}

QString RecordTimeStamp(const QDateTime &when, const QLocale &locale)
{
    // The locale's long time form may carry a time zone, some in brackets; the record does not.
    static const QRegularExpression zone(QStringLiteral(R"(\s*\(?t+\)?)"));
    const QString timeFormat = locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(when.time(), timeFormat);
}

QString UploadRecordLine(const QString &timeStamp, const QString &moisture,
                         const QString &voltage, const QString &range)
{
    return timeStamp + QLatin1Char(' ') + moisture + QLatin1Char(' ') + voltage
        + QLatin1Char(' ') + range + QStringLiteral("\r\n");
}

QString VerdictRecordLine(const QString &timeStamp, const QString &verdict)
{
    return timeStamp + QLatin1Char(' ') + verdict + QStringLiteral("\r\n");
}
