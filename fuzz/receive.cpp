// Drives the receive handler with the real decoders as the line and the operator
// might: arbitrary byte blocks, events, thresholds and pauses under every request
// kind, interleaved with the operations that send requests and start active
// upload. Beyond not crashing, it checks that the received hex shows three
// characters a byte, that every frame sent carries a correct CRC, that each
// decoder writes only its own boxes and that only a good frame becomes a reading.
#include "sensor/calibration.h"
#include "check.h"
#include "sensor/deviceaddress.h"
#include "sensor/exchange.h"
#include "fakepanel.h"
#include "fakeserialcontrol.h"
#include "sensor/livereadings.h"
#include "sensor/parameters.h"
#include "modbus/replyjudge.h"
#include "modbus/requestengine.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdio>

namespace {

// Each kind of write a handler can make, as one bit.
using Writes = quint64;
constexpr Writes TextBit(Box box) { return Writes(1) << int(box); }
constexpr Writes ValueBit(int index) { return Writes(1) << (16 + index); }
constexpr Writes BlackBit(int index) { return Writes(1) << (32 + index); }
constexpr Writes CounterBit(Counter counter) { return Writes(1) << (48 + int(counter)); }
constexpr Writes LampBit(Lamp lamp) { return Writes(1) << (50 + int(lamp)); }
constexpr Writes RecordBit = Writes(1) << 53;
constexpr Writes ClearBit = Writes(1) << 54;
constexpr Writes MessageBit = Writes(1) << 55;

Writes ValueBits(int first, int end) // txtValue(first) to txtValue(end - 1)
{
    Writes bits = 0;
    for (int i = first; i < end; ++i)
        bits |= ValueBit(i);
    return bits;
}

Writes BlackBits(int first, int end)
{
    Writes bits = 0;
    for (int i = first; i < end; ++i)
        bits |= BlackBit(i);
    return bits;
}

class RecordingPanel : public FakePanel
{
public:
    Writes writes = 0;
    int appended = 0;
    bool lineEnded = true;

    void setText(Box box, const QString &text) override
    {
        writes |= TextBit(box);
        FakePanel::setText(box, text);
    }
    void setValue(int index, const QString &text) override
    {
        Check(index >= 0 && index < 16, "value index in range");
        writes |= ValueBit(index);
        FakePanel::setValue(index, text);
    }
    void setValueBlack(int index) override
    {
        Check(index >= 0 && index < 16, "black index in range");
        writes |= BlackBit(index);
        FakePanel::setValueBlack(index);
    }
    void appendRecord(const QString &text) override
    {
        writes |= RecordBit;
        ++appended;
        lineEnded = text.endsWith(QLatin1String("\r\n"));
        // The record's whole text is not needed here; keeping it would only cost memory.
    }
    void clearRecord() override
    {
        writes |= ClearBit;
        FakePanel::clearRecord();
    }
    void setCounter(Counter counter, const QString &caption) override
    {
        writes |= CounterBit(counter);
        FakePanel::setCounter(counter, caption);
    }
    void bringToFront(Lamp lamp) override
    {
        writes |= LampBit(lamp);
        FakePanel::bringToFront(lamp);
    }
    void showMessage(const Message &message) override
    {
        writes |= MessageBit;
        FakePanel::showMessage(message);
    }
};

// Remembers what the handler took from the port.
class RecordingPort : public FakeSerialControl
{
public:
    QByteArray lastInput;

    QByteArray Input() override
    {
        lastInput = FakeSerialControl::Input();
        return lastInput;
    }
};

// What a receive event may write under a kind: the exchange's own writes and its decoder's boxes.
Writes AllowedWrites(qint16 kind)
{
    const Writes exchange = TextBit(Box::txtState) | CounterBit(Counter::lblErrCounter) | RecordBit
        | LampBit(Lamp::imgConnected) | LampBit(Lamp::ImgYellow) | LampBit(Lamp::imgNotConnected);
    switch (kind) {
    case 1: return exchange | ValueBits(0, 16) | BlackBits(0, 16); // wherever txtStartID puts them
    case 3: return exchange | ValueBit(6);
    case 4: return exchange | ValueBit(7);
    case 7: return exchange | ValueBit(12);
    case 8: return exchange | ValueBit(13);
    case 5: // address change, address read or store
    case 6: return exchange | TextBit(Box::txtSetID_0) | TextBit(Box::txtStationID);
    case 9: return exchange | ValueBits(6, 16) | BlackBits(0, 10); // calibration items 1 to 8 read back
    default: return exchange;
    }
}

quint16 ModbusCrc(const QByteArray &bytes)
{
    quint16 crc = 0xFFFF;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? quint16((crc >> 1) ^ 0xA001) : quint16(crc >> 1);
    }
    return crc;
}

QString HexText(const QByteArray &bytes, bool spaceFirst)
{
    QString text;
    for (char c : bytes) {
        char digits[4];
        std::snprintf(digits, sizeof digits, "%02X", unsigned(quint8(c)));
        text += spaceFirst ? QLatin1Char(' ') + QLatin1String(digits) : QLatin1String(digits) + QLatin1Char(' ');
    }
    return text;
}

class Input
{
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool atEnd() const { return m_at >= m_size; }
    uint8_t byte() { return atEnd() ? 0 : m_data[m_at++]; }
    QByteArray block(size_t length)
    {
        length = std::min(length, m_size - std::min(m_at, m_size));
        const QByteArray bytes(reinterpret_cast<const char *>(m_data + m_at), qsizetype(length));
        m_at += length;
        return bytes;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

struct Rig
{
    RecordingPort port;
    RecordingPanel panel;
    int event = 0;
    qint16 kind = 0;
    qint16 sentKind = 0; // a reply is decoded by the kind its request went out with
    qint32 countBefore = 0;
    RequestEngine engine{port};
    Exchange exchange{engine, port, panel};
    LiveReadings live{exchange, panel};
    DeviceAddress address{exchange, panel};
    Parameters parameters{exchange, panel};
    Calibration calibration{exchange, panel};
    qint64 nowUs = 0;
    bool uploading = false;
    QList<ReceivedFrame> frames; // handed on during the event

    Rig()
    {
        exchange.setClock([] { return QDateTime(QDate(2026, 12, 31), QTime(5, 6, 7)); });
        engine.setTicks([this] { return nowUs; });
        QObject::connect(&exchange, &Exchange::frameReceived, &exchange,
                         [this](const ReceivedFrame &frame) { frames << frame; });
        // Around the handler: note the state before it runs, check what it did after.
        QObject::connect(&port, &SerialControl::OnComm, &exchange, [this] { checkEvent(); });
        port.setPortOpen(true);
        panel.fillRequestBoxes();
        begin();
    }

    void begin()
    {
        panel.writes = 0;
        panel.appended = 0;
        port.lastInput.clear();
        kind = exchange.RequestKind();
        countBefore = exchange.ReceiveCount();
        uploading = exchange.listeningForUploads();
        frames.clear();
    }

    // Runs after the exchange's handler for one event.
    void checkEvent()
    {
        const bool receive = port.CommEvent() == SerialControl::EventReceive;
        bool upload = false;
        for (const ReceivedFrame &frame : std::as_const(frames))
            upload = upload || (frame.good && UploadFrameAt(frame.bytes, 0));
        const Writes allowed = receive ? AllowedWrites(kind) | AllowedWrites(sentKind) | (upload ? AllowedWrites(1) : 0)
                                       : CounterBit(Counter::lblErrCounter) | LampBit(Lamp::imgNotConnected);
        if (panel.writes & ~allowed) {
            std::fprintf(stderr, "kind %d wrote bits %llx\n", int(kind),
                         static_cast<unsigned long long>(panel.writes & ~allowed));
            Fail("a decoder writes only its own boxes");
        }
        Check(panel.counter(Counter::lblErrCounter) == QString::number(exchange.ReceiveCount()),
              "the event counter shows the events received");
        if (receive) {
            // A flood shows its first ShownHexBytes and " …", however long the block.
            const QString hex = panel.text(Box::txtState);
            const bool cut = port.lastInput.size() > ShownHexBytes;
            const QByteArray shown = port.lastInput.left(ShownHexBytes);
            Check(hex.size() == 3 * shown.size() + (cut ? 2 : 0), "received hex is three characters a byte, bounded");
            Check(hex == HexText(shown, true) + (cut ? QStringLiteral(" …") : QString()),
                  "received hex shows the bytes received");
            checkFrames();
        }
        begin();
    }

    void checkFrames()
    {
        // A run of noise, however the engine cut it, is one record line; every other frame has its own.
        qsizetype noise = 0;
        for (const ReceivedFrame &frame : std::as_const(frames))
            noise += frame.verdict == VerdictWord(Verdict::Noise) ? 1 : 0;
        Check(panel.appended <= frames.size() && panel.appended >= frames.size() - noise && panel.lineEnded,
              "a record line per frame handed on, one per run of noise");
        bool anyGood = false;
        for (const ReceivedFrame &frame : std::as_const(frames)) {
            anyGood = anyGood || frame.good;
            if (frame.good)
                Check(frame.bytes.size() >= 5 && ModbusCrc(frame.bytes) == 0, "a good frame is whole and its CRC holds");
            if (frame.good && uploading)
                Check(UploadFrameAt(frame.bytes, 0), "while listening, only an upload frame is good");
        }
        const Writes decoded = panel.writes & ~AllowedWrites(0);
        Check(anyGood || !decoded, "only a good frame becomes a reading");
    }

    void checkSent(qsizetype sentBefore)
    {
        for (qsizetype i = sentBefore; i < port.written.size(); ++i) {
            const QByteArray &frame = port.written.at(i);
            Check(frame.size() == 8, "a request is eight bytes");
            Check(ModbusCrc(frame) == 0, "every frame sent has a correct CRC");
            Check(panel.text(Box::txtCommand) == HexText(frame, false), "the command box shows the frame sent");
        }
    }

    void click(uint8_t which)
    {
        switch (which % 24) {
        case 0: live.comDoOnce_Click(); break;
        case 1: live.Timer2_Timer(); break;
        case 2: live.Command2_Click(); break;
        case 3: live.cmdOneM_Click(); break;
        case 4: live.cmdStopOnce_Click(); break;
        case 5: address.cmdReadAdd_Click(); break;
        case 6: address.cmdChangeID_Click(); break;
        case 7: parameters.Command3_Click(); break;
        case 8: calibration.cmdCal_Click(); break;
        case 9: case 10: case 11: case 12: calibration.cmdRead_Click(which % 24 - 9); break;
        default: parameters.cmdSet_Click(which % 24 - 13); break;
        }
    }

    void step(Input &in)
    {
        const qsizetype sentBefore = port.written.size();
        nowUs += in.byte() * 100; // the time the line took since the last step
        switch (in.byte() % 9) {
        case 0:
            exchange.setRequestKind(qint16(in.byte() % 12));
            break;
        case 1:
            port.receive(in.block(in.byte() % 64));
            break;
        case 2:
            port.raise(in.byte() % 2 ? SerialControl::EventReceive : in.byte());
            break;
        case 3:
            port.setRThreshold(in.byte());
            break;
        case 4:
            click(in.byte());
            break;
        case 5: {
            const uint8_t target = in.byte() % 25;
            const QString text = QString::fromLatin1(in.block(in.byte() % 16));
            if (target < 16)
                panel.setValue(target, text);
            else
                panel.setText(Box(target - 16), text);
            break;
        }
        case 6:
            port.setPortOpen(!port.PortOpen());
            break;
        case 7:
            port.unplug();
            break;
        default:
            exchange.setPortReady(in.byte() & 1);
            break;
        }
        checkSent(sentBefore);
        if (port.written.size() > sentBefore)
            sentKind = exchange.RequestKind();
        begin();
    }
};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Rig rig;
    Input in(data, size);
    while (!in.atEnd())
        rig.step(in);
    return 0;
}
