/*
 * Drives the window's live readings: single reads, reads repeated by a timer, and listening for
 * frames the sensor sends unasked. Both kinds of read check the input boxes, count themselves and
 * go out through the exchange. Replies and unasked frames come back through one decoder,
 * registered under LiveKind, which writes registers to the value boxes at an offset taken from the
 * start box. The exchange's port-ready flag links the two sides: starting the timer sets it, a
 * port found closed clears it, and ticks then send nothing.
 */
#include "sensor/livereadings.h"

#include "sensor/exchange.h"
#include "sensor/numberrules.h"
#include "sensor/panel.h"
#include "sensor/sensorrequests.h"
#include "serial/serialcontrol.h"

#include <algorithm>
#include <charconv>

namespace {

constexpr qint64 CounterWrapsAbove = 65535;

QString LiveText(int box, qint32 value)
{
    char text[LiveTextSize];
    return QString::fromLatin1(text, LiveTextInto(box, value, text));
}

} // namespace

// value is the raw register: 65411 in box 0 becomes -125 and then -1.25, while boxes from 3 on
// show the plain integer. The text has no terminator; the return value is its length.
int LiveTextInto(int box, qint32 value, char *out)
{
    switch (box) {
    case 0:
        return FormatHundredthsInto(SignedMoisture(value), 100, out);
    case 1:
        return FormatHundredthsInto(SignedVoltage(value), 1000, out);
    case 2:
        return FormatHundredthsInto(value, 1000, out);
    default:
        return int(std::to_chars(out, out + LiveTextSize, value).ptr - out);
    }
}

LiveReadings::LiveReadings(Exchange &exchange, Panel &panel, QObject *parent)
    : QObject(parent)
    , m_exchange(exchange)
    , m_panel(panel)
{
    connect(&m_timer2, &PollTimer::Timer, this, &LiveReadings::Timer2_Timer);
    // The decoder captures this and stays in the exchange's table, so this object must be there as
    // long as live frames can be decoded.
    m_exchange.setDecoder(LiveKind, [this](const QByteArray &received) { decode(received); });
}

void LiveReadings::comDoOnce_Click()
{
    singleRead(OnRefusal::KeepPolling);
}

void LiveReadings::cmdOneM_Click()
{
    // The counts restart before the interval is checked, so a refused interval still leaves them
    // at 1, and the timer as it was.
    m_panel.setCounter(Counter::lblCounter, QStringLiteral("1"));
    m_panel.setCounter(Counter::lblErrCounter, QStringLiteral("1"));
    m_exchange.setReceiveCount(1);
    const QString intervalText = m_panel.text(Box::txtTimerSet);
    if (const std::optional<QString> refusal = IntervalRefusal(intervalText)) {
        m_panel.showMessage({*refusal, {}, false});
        return;
    }
    m_exchange.setPortReady(true);
    // The dereference relies on the check above, which refuses text that is no number.
    m_timer2.setInterval(int(RoundHalfEven(*ReadNumber(intervalText))));
    m_timer2.setEnabled(true);
}

void LiveReadings::cmdStopOnce_Click()
{
    m_timer2.setEnabled(false);
}

void LiveReadings::Timer2_Timer()
{
    // Replaced before singleRead checks the boxes, so an unreadable length does not by itself stop
    // the polling.
    if (!ReadsAsNumber(m_panel.text(Box::txtDataLength)))
        m_panel.setText(Box::txtDataLength, QStringLiteral("1"));
    // 65535 still stands and the next read makes it 65536; the tick after that sets 0, and its own
    // read counts 1.
    if (m_panel.counter(Counter::lblCounter).toLongLong() > CounterWrapsAbove)
        m_panel.setCounter(Counter::lblCounter, QStringLiteral("0"));
    // One request at a time: a reply still on its way would otherwise be taken for the next one's.
    if (m_exchange.PortReady() && !m_exchange.awaitingReply())
        singleRead(OnRefusal::StopPolling);
}

void LiveReadings::Command2_Click()
{
    SerialControl &port = m_exchange.port();
    port.setInBufferCount(0);
    port.setInputLen(0);
    port.setInputMode(1);
    m_panel.bringToFront(Lamp::ImgYellow);
    port.setInBufferCount(0);
    port.setInputLen(0);
    // Set once the old bytes are discarded, since PrepareForRequest leaves the threshold at 0
    // after each request.
    port.setRThreshold(UploadFrameLength);
    m_exchange.ListenForUploads(LiveKind);
    m_panel.setCounter(Counter::lblCounter, QStringLiteral("0"));
    m_panel.setCounter(Counter::lblErrCounter, QStringLiteral("0"));
    m_exchange.setReceiveCount(0);
    m_panel.clearRecord();
}

void LiveReadings::singleRead(OnRefusal onRefusal)
{
    if (const std::optional<QString> refusal = ReadRefusal(m_panel)) {
        // A wrong box would refuse every later tick too: stop before the box opens.
        if (onRefusal == OnRefusal::StopPolling)
            cmdStopOnce_Click();
        m_panel.showMessage({*refusal, {}, false});
        return;
    }
    // Counted before sending, so a read that finds the port closed counts too.
    const qint64 reads = m_panel.counter(Counter::lblCounter).toLongLong();
    m_panel.setCounter(Counter::lblCounter, QString::number(reads + 1));
    m_exchange.SendChecked(BoxReadRequest(m_panel, RoundedDownByte(m_panel.text(Box::txtStartID)),
                                          RoundedDownByte(m_panel.text(Box::txtDataLength))),
                           LiveKind);
}

void LiveReadings::decode(const QByteArray &received)
{
    // The start box is read when the frame arrives, not when the request went out.
    ApplyValueWrites(m_panel, DecodeLiveValues(received, LiveBoxOffset(m_panel.text(Box::txtStartID))));
}

int LiveBoxOffset(const QString &startText)
{
    const std::optional<double> start = ReadNumber(startText);
    if (!start)
        return 0;
    // Starts 0 and 1 both give 0, and 3 gives 4, so its first register goes to box 4. A negative
    // start gives a negative offset, whose first registers reach no box. Clamping precedes the
    // conversion because a double beyond int's range has no defined int value.
    const double first = RoundDown(*start);
    if (first == 0)
        return 0;
    // A reply holds at most 127 pairs, so a wider offset reaches no box either.
    return int(std::clamp((first - 1) * 2, -1000.0, 1000.0));
}

ValueWrites DecodeLiveValues(const QByteArray &received, int offset)
{
    ValueWrites writes;
    const QList<quint16> values = ReplyRegisters(received);
    // With offset 4, three registers fill boxes 4 to 6 but blacken 0 to 2. A frame without
    // registers yields no writes.
    for (int p = 0; p < values.size(); ++p) {
        const int box = p + offset;
        if (box >= 0 && box < ValueBoxCount)
            writes.texts << ValueWrite{box, LiveText(box, values.at(p))};
        // Colour follows the bare position, not the box written, as the tool always has.
        if (p < ValueBoxCount)
            writes.black << p;
    }
    return writes;
}

bool ReadsLiveBlock(const RequestFrame &request)
{
    // The start register, high byte first; function and count are not looked at.
    return quint16(request.bytes[2] << 8 | request.bytes[3]) == MoistureRegister;
}

std::optional<LiveReading> ShownLiveReading(const QByteArray &frame, const QString &startText)
{
    // With any other offset the frame's first registers did not go to boxes 0 to 2, so they are
    // not reported as moisture, voltage and range.
    if (LiveBoxOffset(startText) != 0)
        return std::nullopt;
    return DecodeLiveReading(frame);
}

std::optional<QString> ReadRefusal(const Panel &panel)
{
    if (!ReadsAsNumber(panel.text(Box::txtStationID)))
        return QStringLiteral("你输入的设备地址格式有误!");
    if (!ReadsAsNumber(panel.text(Box::txtFunID)))
        return QStringLiteral("你输入的功能码格式有误!");
    const std::optional<double> count = ReadNumber(panel.text(Box::txtDataLength));
    if (!count)
        return QStringLiteral("你输入的数据长度格式有误!");
    if (!ReadsAsNumber(panel.text(Box::txtStartID)))
        return QStringLiteral("你输入的起始地址格式有误!");
    // The bounds apply to the rounded count: 8.9 passes as 8, 0.9 is refused as 0.
    const double whole = RoundDown(*count);
    if (whole < 1 || whole > 8)
        return QStringLiteral("你输入的数据长度格式有误,正确的值应该为1-8!");
    return std::nullopt;
}

std::optional<QString> IntervalRefusal(const QString &intervalText)
{
    const std::optional<double> interval = ReadNumber(intervalText);
    if (!interval)
        return QStringLiteral("你输入的定时时长格式有误，应该为数字，值范围为100-60000!");
    // Rounded down before the comparison, so 49.9 is refused and 50.2 passes.
    const double whole = RoundDown(*interval);
    if (whole < 50 || whole > 60000)
        return QStringLiteral("你输入的定时时长格式有误，应该为数字，值范围为50-60000!");
    return std::nullopt;
}
