/*
 * Sends request frames over the serial port and handles the replies in the port's comm event. A
 * send stores the request's kind and sets the receive threshold to the reply length, so that the
 * event comes when enough bytes are in; MSComm1_OnComm then picks the decoder by that kind, adds a
 * record line and emits the frame. Kind and length are single members, so a second send before the
 * reply replaces what the first one left.
 */
#include "exchange.h"

#include "serialcontrol.h"

#include <QLocale>
#include <QRegularExpression>

#include <limits>

Exchange::Exchange(SerialControl &port, Panel &panel, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_panel(panel)
    , m_clock([] { return QDateTime::currentDateTime(); })
{
    connect(&m_port, &SerialControl::OnComm, this, &Exchange::MSComm1_OnComm);
}

// Drops leftovers of an earlier reply, which would otherwise count towards the next one. As in the
// MSComm control, input length 0 reads the whole buffer and threshold 0 keeps receive events off
// until the sender sets its own.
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
    m_replyLength = ExpectedReplyLength(frame);
    // Set before the output, so that it is in force when the first reply bytes arrive.
    m_port.setRThreshold(m_replyLength);
    m_requestKind = kind;
    m_port.setOutput(frame.toByteArray());
    m_commandHex += RequestHex(frame);
    m_panel.setText(Box::txtCommand, m_commandHex);
}

// Unlike SendChecked, shows no message when the port is closed: the command still appears in its
// box, and only the lamp tells that nothing was sent.
void Exchange::SendDirect(const RequestBytes &bytes, qint16 kind)
{
    m_requestKind = kind;
    m_commandHex.clear();
    m_panel.setText(Box::txtState, QString());
    PrepareForRequest();
    const RequestFrame frame = BuildRequestFrame(bytes);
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

// A second decoder for the same kind replaces the first.
void Exchange::setDecoder(qint16 kind, Decoder decoder)
{
    m_decoders.insert(kind, std::move(decoder));
}

void Exchange::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void Exchange::MSComm1_OnComm()
{
    // Counts comm events of every type, before the receive check, and stays at the maximum instead
    // of overflowing.
    if (m_receiveCount < std::numeric_limits<qint32>::max())
        ++m_receiveCount;
    m_panel.setCounter(Counter::lblErrCounter, QString::number(m_receiveCount));
    if (m_port.CommEvent() != SerialControl::EventReceive)
        return;

    const QByteArray received = m_port.Input();
    m_port.setInBufferCount(0);
    m_panel.setText(Box::txtState, ReceivedHex(received));
    const auto decoder = m_decoders.constFind(m_requestKind);
    // Runs before the panel values are read below, so that what a decoder writes there gets into
    // the record. For a kind without a decoder, the record takes the values the panel already
    // shows.
    if (decoder != m_decoders.constEnd())
        (*decoder)(received);
    const QDateTime when = m_clock();
    ReceivedFrame frame{when, received, m_requestKind, true, {}, m_panel.value(0), m_panel.value(1), m_panel.value(2)};
    m_panel.appendRecord(UploadRecordLine(RecordTimeStamp(when, QLocale::system()),
                                          frame.moisture, frame.voltage, frame.range));
    m_panel.bringToFront(Lamp::imgConnected);
    emit frameReceived(frame);
}

QString RecordTimeStamp(const QDateTime &when, const QLocale &locale)
{
    // The locale's long time form may carry a time zone, some in brackets; the record does not.
    static const QRegularExpression zone(QStringLiteral(R"(\s*\(?t+\)?)"));
    // A format such as "HH:mm:ss t" or "HH:mm:ss (t)" becomes "HH:mm:ss".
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
