#include "sensor/exchange.h"

#include "sensor/livereadings.h"
#include "sensor/registermap.h"
#include "serial/serialcontrol.h"

#include <QLocale>
#include <QRegularExpression>

#include <limits>

namespace {

// The local time now. Converting to it asks the C library, which looks at the
// system's zone file again at every conversion; a zone's offset changes only on
// a whole second, so it is asked once a second and the frames of that second
// carry the same offset.
QDateTime LocalNow()
{
    thread_local qint64 offsetSecond = std::numeric_limits<qint64>::min();
    thread_local int offset = 0;
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const qint64 second = ms >= 0 ? ms / 1000 : (ms - 999) / 1000;
    if (second != offsetSecond) {
        offset = QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc();
        offsetSecond = second;
    }
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, offset);
}

} // namespace

Exchange::Exchange(RequestEngine &engine, SerialControl &port, Panel &panel, QObject *parent)
    : QObject(parent)
    , m_engine(engine)
    , m_port(port)
    , m_panel(panel)
    , m_clock(LocalNow)
{
    connect(&m_engine, &RequestEngine::lineEvent, this, &Exchange::onLineEvent);
    connect(&m_engine, &RequestEngine::bytesArrived, this, &Exchange::onBytes);
    connect(&m_engine, &RequestEngine::judged, this, &Exchange::onJudged);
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
    m_replyLength = ExpectedReplyLength(frame);
    m_requestKind = kind;
    send(frame, kind, std::nullopt);
    m_commandHex += RequestHex(frame);
    m_panel.setText(Box::txtCommand, m_commandHex);
}

void Exchange::SendDirect(const RequestBytes &bytes, qint16 kind, std::optional<ReplyForm> form)
{
    m_requestKind = kind;
    m_commandHex.clear();
    m_panel.setText(Box::txtState, QString());
    PrepareForRequest();
    const RequestFrame frame = BuildRequestFrame(bytes);
    m_lastRequest = frame;
    m_replyLength = 6;
    m_commandHex = RequestHex(frame);
    m_panel.setText(Box::txtCommand, m_commandHex);
    if (m_port.PortOpen()) {
        m_panel.bringToFront(Lamp::imgConnected);
        send(frame, kind, form);
    } else {
        m_panel.bringToFront(Lamp::imgNotConnected);
    }
}

void Exchange::send(const RequestFrame &frame, qint16 kind, std::optional<ReplyForm> form)
{
    m_lastRequest = frame;
    m_uploading = false;
    const Expectation expected = form ? Expectation{frame, *form} : ExpectReply(frame);
    m_engine.send(frame, expected, [this, kind, frame](const Outcome &outcome) { onOutcome(kind, frame, outcome); });
}

void Exchange::ListenForUploads(qint16 kind)
{
    m_requestKind = kind;
    m_uploading = true;
    m_engine.listen();
}

void Exchange::setDecoder(qint16 kind, Decoder decoder)
{
    m_decoders.insert(kind, std::move(decoder));
}

void Exchange::setClock(Clock clock)
{
    m_clock = std::move(clock);
}

void Exchange::onLineEvent(int)
{
    if (m_suspended)
        return;
    if (m_receiveCount < std::numeric_limits<qint32>::max())
        ++m_receiveCount;
    m_panel.setCounter(Counter::lblErrCounter, QString::number(m_receiveCount));
}

void Exchange::onBytes(const QByteArray &bytes)
{
    if (!m_suspended)
        m_panel.setText(Box::txtState, ShownHex(bytes));
}

void Exchange::onJudged(const Reception &reception)
{
    if (m_suspended)
        return;
    if (reception.verdict == Verdict::Upload) {
        decode(LiveKind, reception.bytes);
        recordGood(LiveKind, reception.bytes, ShownLiveReading(reception.bytes, m_panel.text(Box::txtStartID)));
        m_panel.bringToFront(Lamp::imgConnected);
        return;
    }
    const QString word = VerdictWord(reception.verdict, reception.exceptionCode);
    const bool noise = reception.verdict == Verdict::Noise;
    if (noise && m_inNoise) {
        // However the engine cut a run of noise, the record gives it one line.
        emit frameReceived({m_clock(), reception.bytes, m_requestKind, false, word, std::nullopt});
        return;
    }
    recordFailure(m_requestKind, reception.bytes, word);
    m_inNoise = noise;
}

void Exchange::onOutcome(qint16 kind, const RequestFrame &request, const Outcome &outcome)
{
    if (m_suspended)
        return;
    switch (outcome.status) {
    case Outcome::Good:
        decode(kind, outcome.frame);
        recordGood(kind, outcome.frame,
                   kind == LiveKind && ReadsLiveBlock(request)
                       ? ShownLiveReading(outcome.frame, m_panel.text(Box::txtStartID))
                       : std::nullopt);
        m_panel.bringToFront(Lamp::imgConnected);
        m_hinted = false;
        return;
    case Outcome::Exception:
        recordFailure(kind, outcome.frame, VerdictWord(Verdict::Exception, outcome.exceptionCode));
        break;
    case Outcome::CutShort:
        recordFailure(kind, outcome.frame, VerdictWord(Verdict::CutShort));
        break;
    case Outcome::NoAnswer:
        // What was heard instead already has its lines.
        if (outcome.heard == Verdict::NoAnswer)
            recordFailure(kind, {}, m_hinted ? VerdictWord(Verdict::NoAnswer) : NoAnswerHint());
        m_hinted = true;
        break;
    case Outcome::LineFailed:
        break;
    case Outcome::Superseded:
        return;
    }
    // No good link to the sensor: it did not answer, or not soundly.
    m_panel.bringToFront(Lamp::imgNotConnected);
}

void Exchange::decode(qint16 kind, const QByteArray &frame)
{
    const auto decoder = m_decoders.constFind(kind);
    if (decoder != m_decoders.constEnd())
        (*decoder)(frame);
}

void Exchange::recordGood(qint16 kind, const QByteArray &frame, const std::optional<LiveReading> &reading)
{
    m_inNoise = false;
    const QDateTime when = m_clock();
    const QString stamp = RecordTimeStamp(when, QLocale::system());
    // Any other good reply puts on the record what the live boxes hold, as the record always has.
    m_panel.appendRecord(reading ? UploadRecordLine(stamp, MoistureText(reading->moisture),
                                                    VoltageText(reading->voltage), RangeText(reading->range))
                                 : UploadRecordLine(stamp, m_panel.value(0), m_panel.value(1), m_panel.value(2)));
    emit frameReceived({when, frame, kind, true, kindWord(kind), reading});
}

void Exchange::recordFailure(qint16 kind, const QByteArray &bytes, const QString &word)
{
    m_inNoise = false;
    const QDateTime when = m_clock();
    m_panel.appendRecord(VerdictRecordLine(RecordTimeStamp(when, QLocale::system()), word));
    emit frameReceived({when, bytes, kind, false, word, std::nullopt});
}

// What a good reply that brings no live values was, for the log file.
QString Exchange::kindWord(qint16 kind) const
{
    switch (kind) {
    case MoistureLowRawKind:
    case MoistureHighRawKind:
    case TemperatureLowRawKind:
    case TemperatureHighRawKind:
        return QStringLiteral("原始电压");
    case AddressChangeKind:
        return QStringLiteral("地址修改应答");
    case AddressKind:
        return m_lastRequest.bytes[1] == WriteFunction ? QStringLiteral("设置应答") : QStringLiteral("地址应答");
    case ReadBackKind:
        return QStringLiteral("参数读回");
    default:
        return {};
    }
}

QString VerdictWord(Verdict verdict, quint8 exceptionCode)
{
    switch (verdict) {
    case Verdict::BadCrc:
        return QStringLiteral("校验错误");
    case Verdict::Exception:
        return QStringLiteral("异常应答 ") + FormatHex(exceptionCode);
    case Verdict::ForeignAddress:
        return QStringLiteral("应答地址不符");
    case Verdict::ForeignFunction:
        return QStringLiteral("应答功能码不符");
    case Verdict::ForeignCount:
        return QStringLiteral("应答字节数不符");
    case Verdict::EchoDiffers:
        return QStringLiteral("应答回显不符");
    case Verdict::CutShort:
        return QStringLiteral("应答不完整");
    case Verdict::Noise:
        return QStringLiteral("无效数据");
    case Verdict::NoAnswer:
        return QStringLiteral("无应答");
    case Verdict::Late:
        return QStringLiteral("迟到的应答");
    case Verdict::Unrequested:
        return QStringLiteral("未请求的数据");
    case Verdict::Incomplete:
    case Verdict::Good:
    case Verdict::Upload:
        break;
    }
    return {};
}

QString ShownHex(const QByteArray &bytes)
{
    if (bytes.size() <= ShownHexBytes)
        return ReceivedHex(bytes);
    return ReceivedHex(bytes.left(ShownHexBytes)) + QStringLiteral(" …");
}

QString NoAnswerHint()
{
    return QStringLiteral("无应答（请检查设备地址、波特率，以及传感器是否在休眠）");
}

namespace {

// The locale's long time form may carry a time zone, some in brackets; the record does not.
QString TimeFormatWithoutZone(const QLocale &locale)
{
    static const QRegularExpression zone(QStringLiteral(R"(\s*\(?t+\)?)"));
    return locale.timeFormat(QLocale::LongFormat).remove(zone).trimmed();
}

// Building the form reads the locale's data and runs an expression: once per locale, not per frame.
const QString &TimeFormatOf(const QLocale &locale)
{
    static QLocale formatted = QLocale::c();
    static QString format = TimeFormatWithoutZone(formatted);
    if (formatted != locale) {
        formatted = locale;
        format = TimeFormatWithoutZone(locale);
    }
    return format;
}

QString FormattedTimeStamp(const QDateTime &when, const QLocale &locale)
{
    // The C locale's short date ("31 Dec 2026") is nobody's usual form; a machine without a locale reads ISO 8601 best.
    if (locale.language() == QLocale::C)
        return when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return locale.toString(when.date(), QLocale::ShortFormat) + QLatin1Char(' ')
        + locale.toString(when.time(), TimeFormatOf(locale));
}

} // namespace

// The stamp counts whole seconds: the frames of a second share one, formatted once.
QString RecordTimeStamp(const QDateTime &when, const QLocale &locale)
{
    struct Stamped
    {
        QDate date;
        QTime second;
        QLocale locale = QLocale::c();
        QString stamp;
    };
    thread_local Stamped last;
    const QTime time = when.time();
    const QTime second(time.hour(), time.minute(), time.second());
    if (!last.stamp.isEmpty() && when.date() == last.date && second == last.second && locale == last.locale)
        return last.stamp;
    const QString stamp = FormattedTimeStamp(when, locale);
    // A form that shows milliseconds (none known) is formatted every time.
    if (locale.language() == QLocale::C || !TimeFormatOf(locale).contains(QLatin1Char('z')))
        last = {when.date(), second, locale, stamp};
    return stamp;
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
