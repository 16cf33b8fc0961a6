/*
 * Drives the request engine over a fake serial port and a clock of the test's own, and checks what
 * it makes of the bytes: the outcome of the pending request and the judgement on whatever did not
 * belong to it. A row states a request, the steps on the line, and the judged bytes and outcomes
 * expected as text. Rig plays the steps, records both streams and keeps the bytes fed in, so that
 * RunScenario() can show that none was lost or counted twice. Time-outs run in real time, while
 * silence and the late window follow the test's clock. Further tests cover superseding, sending
 * from a callback, a closed port, the receive threshold and the line times.
 */
#include "fakeserialcontrol.h"
#include "modbus/requestengine.h"
#include "serial/linesettings.h"
#include "verdictnames.h"

#include <QtTest>

// Frames carry CRCs from an independent CRC-16/MODBUS (poly 0xA001 reflected,
// init 0xFFFF, low byte first), never from the code under test. The engine's
// clock is the test's: silence on the line is what a row says it is.
namespace {

// The fake port's 9600,N,8,1: a character takes 1042 us, the silence that ends a frame 3647 us.
constexpr qint64 CharacterUs = 1042;
// Shorter than the 3647 us that end a frame, so the pieces still belong together.
constexpr qint64 PauseUs = 1000;         // between the pieces of one frame
// Far longer than 3647 us, so the line counts as silent before the piece.
constexpr qint64 LongSilenceUs = 100000; // "~" before a piece
// In milliseconds of real time, unlike the two silences above, which pass on the test's clock.
constexpr int PatientMs = 200;           // the row's answer comes before it
constexpr int ShortMs = 30;              // a time-out the row waits for

const QString ReadLive = QStringLiteral("010300000006");
const QString ReadAny = QStringLiteral("FA0300000001");
const QString Store = QStringLiteral("FA060A02000A");
const QString Change = QStringLiteral("01060B000005"); // 1 to 5

const QString Live = QStringLiteral("01030C0D050C1C03E80001000A01680237");
const QString LiveBadCrc = QStringLiteral("01030C0D050C1C03E80001000A01680238");
const QString LiveFrom2 = QStringLiteral("02030C0D050C1C03E80001000A01684136");
const QString LiveAs04 = QStringLiteral("01040C0D050C1C03E80001000A016804F0");
const QString Seven = QStringLiteral("07030201F43053");
const QString Echo = QStringLiteral("01060A02000AABD5");
const QString Own6 = QStringLiteral("01060B0526EA");
const QString Own7 = QStringLiteral("01060B05006BDA");
const QString ChangeEcho = QStringLiteral("01060B0000054BED");
const QString Upload1 = QStringLiteral("0103060D050C1C03E82E40");
const QString Upload7 = QStringLiteral("0703060D050C1C03E805E0");
const QString LineError = QStringLiteral("line error");
const QString TimeOut = QStringLiteral("time-out");

QString Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex().toUpper());
}

// Turns an outcome into one line of text, so that rows can state it and a failed comparison can be
// read. Frame, code and heard bytes appear where the status has them; heardBytes is added for
// NoAnswer alone, and left out when empty.
QString Describe(const Outcome &outcome)
{
    const QString heard = QStringLiteral(" heard ") + QLatin1String(VerdictName(outcome.heard));
    switch (outcome.status) {
    case Outcome::Good: return QStringLiteral("Good ") + Hex(outcome.frame);
    case Outcome::Exception:
        return QStringLiteral("Exception ") + Hex(outcome.frame) + QStringLiteral(" code ")
            + Hex(QByteArray(1, char(outcome.exceptionCode)));
    case Outcome::CutShort: return QStringLiteral("CutShort ") + Hex(outcome.frame);
    case Outcome::NoAnswer:
        return QStringLiteral("NoAnswer") + heard
            + (outcome.heardBytes.isEmpty() ? QString() : QLatin1Char(' ') + Hex(outcome.heardBytes));
    case Outcome::LineFailed: return QStringLiteral("LineFailed") + heard;
    case Outcome::Superseded: return QStringLiteral("Superseded");
    }
    return QStringLiteral("?");
}

// toLatin1() makes the argument a QByteArray, which selects the other overload and not this one
// again.
Expectation Expect(const QString &request, ReplyForm form)
{
    return Expect(request.toLatin1(), form);
}

// Holds the port, the engine and a log of what the engine reported. send() and the steps of play()
// feed it, and judged() and the outcomes are compared afterwards. Silence on the line exists only
// as jumps of nowUs.
struct Rig
{
    FakeSerialControl port;
    // Declared behind the port, because members are built in order and the engine is given a
    // reference to it.
    RequestEngine engine{port};
    qint64 nowUs = 0;
    bool sending = false;
    bool doneInsideSend = false;
    QStringList outcomes;
    std::function<void()> afterDone; // called once, from the next done
    QList<Reception> receptions;
    // The number of outcomes known when a reception came. judged() uses it to see whether an
    // outcome lies between two receptions.
    QList<qsizetype> outcomesBefore; // per reception
    QByteArray fed;       // every byte the line brought
    QByteArray accounted; // every byte judged or ending a request, in order

    Rig()
    {
        port.setPortOpen(true);
        // The engine reads the time through this function, so a busy machine cannot turn a short
        // pause into a silence.
        engine.setTicks([this] { return nowUs; });
        QObject::connect(&engine, &RequestEngine::judged, &engine, [this](const Reception &reception) {
            receptions << reception;
            outcomesBefore << outcomes.size();
            accounted += reception.bytes;
        });
    }

    bool send(const Expectation &expected, int timeoutMs)
    {
        // True while engine.send() runs, which lets the callback notice that it was called from
        // inside. Superseding is expected to do that; an ordinary scenario must not.
        sending = true;
        const bool sent = engine.send(
            expected.request, expected,
            [this](const Outcome &outcome) {
                doneInsideSend = doneInsideSend || sending;
                outcomes << Describe(outcome);
                // The frame that ended the request is counted here and the other bytes in the
                // judged handler. Together they must give the received bytes in their order.
                accounted += outcome.frame;
                // Emptied before the call, so that the callback may set a new afterDone for the
                // request it sends. Clearing it afterwards would erase that one.
                if (const std::function<void()> next = std::exchange(afterDone, {}))
                    next();
            },
            timeoutMs);
        sending = false;
        return sent;
    }

    void receive(const QByteArray &bytes, qint64 pauseUs)
    {
        // The clock moves by the pause and by the time the bytes take on the line: 17 bytes after
        // a short pause add 1000 + 17 * 1042 = 18714 us.
        nowUs += pauseUs + bytes.size() * CharacterUs;
        fed += bytes;
        port.receive(bytes);
    }

    // Hex arrives after a short pause, "~hex" after a long silence; "+Nms"
    // passes time on the line; "time-out" waits for the pending request's.
    void play(const QStringList &steps)
    {
        for (const QString &step : steps) {
            // The two words are compared first, because whatever matches no earlier branch is read
            // as hex.
            if (step == TimeOut) {
                // The time-out passes in real time and leaves nowUs where it was, so a later
                // "+1000ms" is the whole time the engine's clock sees.
                QTRY_VERIFY(!engine.busy());
            } else if (step == LineError) {
                port.raise(SerialControl::EventLineError);
            } else if (step.startsWith(QLatin1Char('+'))) {
                // "+1000ms" loses its sign and its unit, and the 1000 ms become 1000000 us.
                nowUs += step.mid(1).chopped(2).toLongLong() * 1000;
            } else if (step.startsWith(QLatin1Char('~'))) {
                receive(QByteArray::fromHex(step.mid(1).toLatin1()), LongSilenceUs);
            } else {
                receive(QByteArray::fromHex(step.toLatin1()), PauseUs);
            }
        }
    }

    // A next request ends whatever is still held, so that every byte read has been judged.
    void flush()
    {
        // While a request is still pending nothing is sent, since a new one would supersede it and
        // add an outcome.
        if (!engine.busy()) {
            const Expectation next = Expect(QStringLiteral("FE0300000001"), ReplyForm::Read);
            // Sent past Rig::send() and without a callback, so that this request leaves no outcome
            // in the log.
            engine.send(next.request, next, {}, PatientMs);
        }
    }

    // What was judged, runs of noise between two outcomes as one: where noise is cut is no matter.
    QStringList judged() const
    {
        QStringList list;
        for (qsizetype i = 0; i < receptions.size(); ++i) {
            const Reception &reception = receptions.at(i);
            const bool noise = reception.verdict == Verdict::Noise;
            if (noise && i > 0 && receptions.at(i - 1).verdict == Verdict::Noise
                && outcomesBefore.at(i - 1) == outcomesBefore.at(i))
                list.last() += Hex(reception.bytes);
            else
                list << QLatin1String(VerdictName(reception.verdict)) + QLatin1Char(' ') + Hex(reception.bytes);
        }
        return list;
    }
};

void ScenarioColumns()
{
    QTest::addColumn<QString>("request"); // empty: listen for uploads
    QTest::addColumn<ReplyForm>("form");
    QTest::addColumn<int>("timeoutMs");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QStringList>("judged");
    QTest::addColumn<QStringList>("outcomes");
}

void Scenario(const char *name, const QString &request, ReplyForm form, int timeoutMs, const QStringList &steps,
              const QStringList &judged, const QStringList &outcomes)
{
    QTest::newRow(name) << request << form << timeoutMs << steps << judged << outcomes;
}

// Plays one row: sends or listens, feeds the steps, waits for the outcomes and compares. The order
// matters: flush() must follow the wait, as it sends a request of its own, and must come before
// the comparison, as it brings out the bytes still held.
void RunScenario()
{
    QFETCH(QString, request);
    QFETCH(ReplyForm, form);
    QFETCH(int, timeoutMs);
    QFETCH(QStringList, steps);
    QFETCH(QStringList, judged);
    QFETCH(QStringList, outcomes);

    Rig rig;
    if (request.isEmpty())
        rig.engine.listen();
    else
        QVERIFY(rig.send(Expect(request, form), timeoutMs));
    // The callback must not run before send() has returned and the line has brought something.
    QVERIFY(rig.outcomes.isEmpty());
    rig.play(steps);
    // A failed check inside play() leaves only play(); without this test the row would go on and
    // report errors that merely follow from the first.
    if (QTest::currentTestFailed())
        return;
    // Waits for the number of outcomes, since a time-out may still be running. When listening,
    // zero are expected and the test goes on at once.
    QTRY_COMPARE(rig.outcomes.size(), outcomes.size());
    rig.flush();
    QCOMPARE(rig.judged(), judged);
    QCOMPARE(rig.outcomes, outcomes);
    QVERIFY(!rig.doneInsideSend);
    // A line error may drop held bytes without a judgement, so the count of bytes is not compared
    // in that case.
    if (!steps.contains(LineError)) {
        // No byte lost, none counted twice: what is not judged still waits in the port.
        QCOMPARE(Hex(rig.accounted), Hex(rig.fed.left(rig.accounted.size())));
        QCOMPARE(rig.accounted.size() + rig.port.waitingCount(), rig.fed.size());
    }
}

QString Good(const QString &frame)
{
    return QStringLiteral("Good ") + frame;
}

} // namespace

class TestRequestEngine : public QObject
{
    Q_OBJECT

private slots:
    void answers_data();
    void answers();
    void strangersBeforeTheAnswer_data();
    void strangersBeforeTheAnswer();
    void endsWithoutAnAnswer_data();
    void endsWithoutAnAnswer();
    void listening_data();
    void listening();
    void superseded_data();
    void superseded();
    void requestSentFromDoneWaitsItsOwnTime_data();
    void requestSentFromDoneWaitsItsOwnTime();
    void closedPortTakesNoRequest();
    void thresholdIsWhatTheReplyLacks_data();
    void thresholdIsWhatTheReplyLacks();
    void lineTimes_data();
    void lineTimes();
};

// The receive threshold asks for the shortest good reply at once: a reply
// reaches the engine in two blocks only behind bytes that filled the first.
void TestRequestEngine::answers_data()
{
    ScenarioColumns();
    const ReplyForm read = ReplyForm::Read;
    Scenario("the reply", ReadLive, read, PatientMs, {Live}, {}, {Good(Live)});
    // 2 bytes of noise and 15 of the reply make 17, the threshold of this read, so the engine
    // reads them and has to hold the 15 until the last two come.
    Scenario("the reply in two pieces", ReadLive, read, PatientMs, {"FFFF" + Live.left(30), Live.mid(30)},
             {"Noise FFFF"}, {Good(Live)});
    // Adapters deliver a frame in pieces some milliseconds apart.
    Scenario("the reply in two pieces across a silence", ReadLive, read, PatientMs,
             {"FFFF" + Live.left(30), "~" + Live.mid(30)}, {"Noise FFFF"}, {Good(Live)});
    // The missing CRC bytes come as 02 38 instead of 02 37. The 15 held bytes end the request as
    // cut short, and the two late ones are noise behind that outcome.
    Scenario("pieces across a silence that make no frame", ReadLive, read, PatientMs,
             {"FFFF" + Live.left(30), "~0238"}, {"Noise FFFF", "Noise 0238"}, {"CutShort " + Live.left(30)});
    Scenario("to 250, under 7", ReadAny, read, PatientMs, {Seven}, {}, {Good(Seven)});
    Scenario("to 250, under 250", ReadAny, read, PatientMs, {"FA030201F45D87"}, {}, {Good("FA030201F45D87")});
    Scenario("store: the echo", Store, ReplyForm::Echo, PatientMs, {Echo}, {}, {Good(Echo)});
    // Three bytes of noise and five of the echo fill the threshold of 8.
    Scenario("store: the echo in two pieces", Store, ReplyForm::Echo, PatientMs,
             {"FFFFFF" + Echo.left(10), Echo.mid(10)}, {"Noise FFFFFF"}, {Good(Echo)});
    Scenario("address change: the own 6-byte reply", Change, ReplyForm::AddressChange, PatientMs, {Own6}, {},
             {Good(Own6)});
    // Pieces of 5, 1 and 1 bytes: the sixth byte reaches the threshold, but no CRC holds there
    // yet, so the engine has to ask for a seventh.
    Scenario("address change: the own 7-byte reply byte by byte", Change, ReplyForm::AddressChange, PatientMs,
             {Own7.left(10), Own7.mid(10, 2), Own7.mid(12)}, {}, {Good(Own7)});
    Scenario("address change: the echo", Change, ReplyForm::AddressChange, PatientMs, {ChangeEcho}, {},
             {Good(ChangeEcho)});
    // Shorter than any good reply: below the receive threshold, read when the time runs out.
    Scenario("an exception", ReadLive, read, ShortMs, {"018302C0F1"}, {}, {"Exception 018302C0F1 code 02"});
    Scenario("to 250, an exception under 7", ReadAny, read, ShortMs, {"078304A0F2"}, {},
             {"Exception 078304A0F2 code 04"});
    Scenario("store: an exception", Store, ReplyForm::Echo, ShortMs, {"018602C3A1"}, {},
             {"Exception 018602C3A1 code 02"});
    Scenario("address change: an exception", Change, ReplyForm::AddressChange, ShortMs, {"018602C3A1"}, {},
             {"Exception 018602C3A1 code 02"});
    // Ten bytes stay below the threshold of 17 and are read at the time-out. 01 03 in front could
    // begin the reply, and the exception behind it must still be found.
    Scenario("an exception behind a false start", ReadLive, read, ShortMs, {"FFFFFF0103", "018302C0F1"},
             {"Noise FFFFFF0103"}, {"Exception 018302C0F1 code 02"});
}

void TestRequestEngine::answers()
{
    RunScenario();
}

// Each is judged as it comes; the request goes on waiting and takes its reply after it.
void TestRequestEngine::strangersBeforeTheAnswer_data()
{
    ScenarioColumns();
    const ReplyForm read = ReplyForm::Read;
    // The damaged reply does not end the request: it is reported, and the good one behind it is
    // taken.
    Scenario("bad CRC", ReadLive, read, PatientMs, {LiveBadCrc, Live}, {"BadCrc " + LiveBadCrc}, {Good(Live)});
    Scenario("another device", ReadLive, read, PatientMs, {LiveFrom2, Live}, {"ForeignAddress " + LiveFrom2},
             {Good(Live)});
    Scenario("another function", ReadLive, read, PatientMs, {LiveAs04, Live}, {"ForeignFunction " + LiveAs04},
             {Good(Live)});
    // Seven bytes stay in the port below the threshold of 17, so the foreign reply and the good
    // one are read together.
    Scenario("another byte count", ReadLive, read, PatientMs, {"010302000A3843", Live},
             {"ForeignCount 010302000A3843"}, {Good(Live)});
    Scenario("noise before", ReadLive, read, PatientMs, {"FFFF" + Live}, {"Noise FFFF"}, {Good(Live)});
    Scenario("noise behind", ReadLive, read, PatientMs, {Live + "FF00"}, {"Noise FF00"}, {Good(Live)});
    Scenario("a false start", ReadLive, read, PatientMs, {"0103" + Live}, {"Noise 0103"}, {Good(Live)});
    // "01 03" held at the end of a block raises the threshold to 15: the reply's first 15 bytes come alone.
    Scenario("a false start held from the block before", ReadLive, read, PatientMs,
             {QString(30, QLatin1Char('F')) + "0103", Live.left(30), Live.mid(30)},
             {"Noise " + QString(30, QLatin1Char('F')) + "0103"}, {Good(Live)});
    // The first copy ends the request. The second then has no request to belong to and counts as
    // unrequested, not as late, because the request had its answer.
    Scenario("the reply twice", ReadLive, read, PatientMs, {Live + Live}, {"Unrequested " + Live}, {Good(Live)});
    Scenario("the reply twice, in two blocks", ReadLive, read, PatientMs, {Live, Live}, {"Unrequested " + Live},
             {Good(Live)});
    Scenario("an upload", ReadLive, read, PatientMs, {Upload1, Live}, {"Upload " + Upload1}, {Good(Live)});
    Scenario("to 250: address 0", ReadAny, read, PatientMs, {"00030201F48593", Seven},
             {"ForeignAddress 00030201F48593"}, {Good(Seven)});
    // 251 is above the device addresses, so a sound frame under it is no answer although the
    // request left the address open.
    Scenario("to 250: address 251", ReadAny, read, PatientMs, {"FB030201F46047", Seven},
             {"ForeignAddress FB030201F46047"}, {Good(Seven)});
    Scenario("to 250: another function", ReadAny, read, PatientMs, {"07040201F43127", Seven},
             {"ForeignFunction 07040201F43127"}, {Good(Seven)});
    Scenario("to 250: another byte count", ReadAny, read, PatientMs, {"0703040001000A4DF4", Seven},
             {"ForeignCount 0703040001000A4DF4"}, {Good(Seven)});
    Scenario("to 250: an upload", ReadAny, read, PatientMs, {Upload7, Seven}, {"Upload " + Upload7}, {Good(Seven)});
    const ReplyForm echo = ReplyForm::Echo;
    Scenario("store: another value", Store, echo, PatientMs, {"01060A02000B6A15", Echo},
             {"EchoDiffers 01060A02000B6A15"}, {Good(Echo)});
    Scenario("store: bad CRC", Store, echo, PatientMs, {"01060A02000AABD4", Echo}, {"BadCrc 01060A02000AABD4"},
             {Good(Echo)});
    Scenario("store: address 0", Store, echo, PatientMs, {"00060A02000AAA04", Echo},
             {"ForeignAddress 00060A02000AAA04"}, {Good(Echo)});
    Scenario("store: a read's reply", Store, echo, PatientMs, {"010302000A3843", Echo},
             {"ForeignFunction 010302000A3843"}, {Good(Echo)});
    Scenario("store: an upload", Store, echo, PatientMs, {Upload1, Echo}, {"Upload " + Upload1}, {Good(Echo)});
    // Three bytes of noise and five of the upload make the 8 bytes an echo needs. The engine must
    // hold the start of an upload even while it waits for something else.
    Scenario("store: an upload in two pieces", Store, echo, PatientMs,
             {"FFFFFF" + Upload1.left(10), Upload1.mid(10), Echo}, {"Noise FFFFFF", "Upload " + Upload1},
             {Good(Echo)});
    // 19 bytes come at once: the 11 of the upload are judged, and the echo behind them still
    // answers the store.
    Scenario("store: an upload and the echo in one block", Store, echo, PatientMs, {Upload1 + Echo},
             {"Upload " + Upload1}, {Good(Echo)});
    const ReplyForm change = ReplyForm::AddressChange;
    // The echo names address 6 where 5 was sent. It is reported, and the device's own 6-byte reply
    // then ends the request.
    Scenario("address change: another value", Change, change, PatientMs, {"01060B0000060BEC", Own6},
             {"EchoDiffers 01060B0000060BEC"}, {Good(Own6)});
    Scenario("address change: another device", Change, change, PatientMs, {"02060B0000054BDE", Own6},
             {"ForeignAddress 02060B0000054BDE"}, {Good(Own6)});
    Scenario("address change: a read's reply", Change, change, PatientMs, {"010302000A3843", Own6},
             {"ForeignFunction 010302000A3843"}, {Good(Own6)});
}

void TestRequestEngine::strangersBeforeTheAnswer()
{
    RunScenario();
}

void TestRequestEngine::endsWithoutAnAnswer_data()
{
    ScenarioColumns();
    const ReplyForm read = ReplyForm::Read;
    // With nothing judged during the request, the outcome's heard verdict is NoAnswer as well,
    // hence the word twice.
    const QString noAnswer = QStringLiteral("NoAnswer heard NoAnswer");
    // The outcome keeps the damaged frame, so the caller can tell a disturbed line from a silent
    // one.
    const auto afterBadCrc = [](const QString &frame) { return QStringLiteral("NoAnswer heard BadCrc ") + frame; };
    Scenario("silence", ReadLive, read, ShortMs, {}, {}, {noAnswer});
    Scenario("bad CRC", ReadLive, read, ShortMs, {LiveBadCrc}, {"BadCrc " + LiveBadCrc}, {afterBadCrc(LiveBadCrc)});
    Scenario("to 250: bad CRC", ReadAny, read, ShortMs, {"07030201F43054"}, {"BadCrc 07030201F43054"},
             {afterBadCrc("07030201F43054")});
    // "1C 03" inside could begin a reply to 250, but not with the count a live read awaits.
    Scenario("to 250: bad CRC, a read's function inside", "FA0300000006", read, ShortMs, {LiveBadCrc},
             {"BadCrc " + LiveBadCrc}, {afterBadCrc(LiveBadCrc)});
    Scenario("store: bad CRC", Store, ReplyForm::Echo, ShortMs, {"01060A02000AABD4"}, {"BadCrc 01060A02000AABD4"},
             {afterBadCrc("01060A02000AABD4")});
    Scenario("address change: bad CRC", Change, ReplyForm::AddressChange, ShortMs, {"01060B0000054BEE"},
             {"BadCrc 01060B0000054BEE"}, {afterBadCrc("01060B0000054BEE")});
    Scenario("an exception with bad CRC", ReadLive, read, ShortMs, {"018302C0F0"}, {"BadCrc 018302C0F0"},
             {afterBadCrc("018302C0F0")});
    // The outcome names what was heard last, here a foreign address, although no answer came.
    Scenario("another device only", ReadLive, read, ShortMs, {LiveFrom2}, {"ForeignAddress " + LiveFrom2},
             {"NoAnswer heard ForeignAddress " + LiveFrom2});
    // An upload says nothing about the request: for a retry it is silence.
    Scenario("store: an upload only", Store, ReplyForm::Echo, ShortMs, {Upload1}, {"Upload " + Upload1}, {noAnswer});
    // Three bytes never reach the threshold. They are read when the time runs out, and as the
    // beginning of a fitting reply they make the outcome CutShort, not NoAnswer.
    Scenario("the reply's start", ReadLive, read, ShortMs, {"01030C"}, {}, {"CutShort 01030C"});
    // The request has ended with NoAnswer when the reply comes. It does not change that outcome
    // and is reported as late.
    Scenario("the reply late", ReadLive, read, ShortMs, {TimeOut, "+1000ms", Live}, {"Late " + Live}, {noAnswer});
    // With its pause and 17 characters the reply ends at 4918.7 ms on the test's clock, and at
    // 5018.7 ms in the row after it: the late window closes between the two.
    Scenario("the reply late, near the late window's end", ReadLive, read, ShortMs, {TimeOut, "+4900ms", Live},
             {"Late " + Live}, {noAnswer});
    Scenario("the reply after the late window", ReadLive, read, ShortMs, {TimeOut, "+5000ms", Live},
             {"Unrequested " + Live}, {noAnswer});
    Scenario("address change: the own reply late", Change, ReplyForm::AddressChange, ShortMs,
             {TimeOut, "+1000ms", Own6}, {"Late " + Own6}, {noAnswer});
    // The noise is judged before the error; the 15 held bytes of the reply appear neither as
    // judged nor in the outcome.
    Scenario("the line fails", ReadLive, read, PatientMs, {"FFFF" + Live.left(30), LineError}, {"Noise FFFF"},
             {"LineFailed heard Noise"});
}

void TestRequestEngine::endsWithoutAnAnswer()
{
    RunScenario();
}

void TestRequestEngine::listening_data()
{
    ScenarioColumns();
    const ReplyForm read = ReplyForm::Read;
    const QString one = "Upload " + Upload1;
    const QString seven = "Upload " + Upload7;
    // An empty request makes RunScenario() call listen(), so the form and the time-out of these
    // rows have no effect, and no outcome is expected.
    Scenario("an upload", {}, read, 0, {Upload1}, {one}, {});
    Scenario("two in one block", {}, read, 0, {Upload1 + Upload7}, {one, seven}, {});
    // Eleven bytes of the first upload and four of the second come together. The four must be kept
    // until the other seven arrive.
    Scenario("the second in pieces", {}, read, 0, {Upload1 + Upload7.left(8), Upload7.mid(8)}, {one, seven}, {});
    Scenario("the second in pieces across a silence", {}, read, 0, {Upload1 + Upload7.left(8), "~" + Upload7.mid(8)},
             {one, seven}, {});
    Scenario("noise before", {}, read, 0, {"FF" + Upload1}, {"Noise FF", one}, {});
    Scenario("a read's reply before", {}, read, 0, {"010302000A3843" + Upload1},
             {"Unrequested 010302000A3843", one}, {});
    // While listening there is no request that a damaged upload could answer, so it counts as
    // noise and not as a bad CRC.
    Scenario("bad CRC", {}, read, 0, {Upload1.left(20) + "41"}, {"Noise " + Upload1.left(20) + "41"}, {});
    Scenario("the line fails", {}, read, 0, {LineError}, {}, {});
}

void TestRequestEngine::listening()
{
    RunScenario();
}

void TestRequestEngine::superseded_data()
{
    QTest::addColumn<QString>("second");
    QTest::addColumn<QStringList>("before"); // what the line brings before the second request
    QTest::addColumn<QStringList>("after");
    QTest::addColumn<QStringList>("judged");
    QTest::addColumn<QStringList>("outcomes");
    // The live reply has a count of 12 where the second request awaits 2, so it cannot answer that
    // one and is matched to the request before it.
    QTest::newRow("by another request; the first's reply comes late")
        << ReadAny << QStringList{} << QStringList{Live, Seven} << QStringList{"Late " + Live}
        << QStringList{"Superseded", Good(Seven)};
    // The two requests are equal, so their replies cannot be told apart, and the one that comes is
    // taken for the new request.
    QTest::newRow("by the same request; its reply serves the new one")
        << ReadLive << QStringList{} << QStringList{Live} << QStringList{} << QStringList{"Superseded", Good(Live)};
    // Nine bytes lie below the threshold of 17 and stay unread in the port. The other eight
    // complete the frame there, and it is recognised whole.
    QTest::newRow("with the first's reply half in the port")
        << ReadAny << QStringList{Live.left(18)} << QStringList{Live.mid(18), Seven} << QStringList{"Late " + Live}
        << QStringList{"Superseded", Good(Seven)};
    // Here 17 bytes reach the threshold and 15 of the reply are already held when the second
    // request is sent. They are given up as noise at that point, so the two last bytes are noise
    // too, and judged() joins them.
    QTest::newRow("with the first's reply half read")
        << ReadAny << QStringList{"FFFF" + Live.left(30)} << QStringList{Live.mid(30), Seven}
        << QStringList{"Noise FFFF", "Noise " + Live} << QStringList{"Superseded", Good(Seven)};
}

void TestRequestEngine::superseded()
{
    QFETCH(QString, second);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(QStringList, judged);
    QFETCH(QStringList, outcomes);
    Rig rig;
    QVERIFY(rig.send(Expect(ReadLive, ReplyForm::Read), PatientMs));
    rig.play(before);
    // Sent while the first request is still pending, which ends that one as Superseded.
    QVERIFY(rig.send(Expect(second, ReplyForm::Read), PatientMs));
    rig.play(after);
    QTRY_COMPARE(rig.outcomes.size(), outcomes.size());
    rig.flush();
    QCOMPARE(rig.judged(), judged);
    QCOMPARE(rig.outcomes, outcomes);
    // Ended before the new request is written, so that its done cannot mistake the new one for its own.
    QVERIFY(rig.doneInsideSend);
}

// As a transaction's retry does: the next request, sent from the done of the
// one before, is not ended along with it.
void TestRequestEngine::requestSentFromDoneWaitsItsOwnTime_data()
{
    QTest::addColumn<QString>("request");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<QString>("outcome");
    QTest::newRow("after silence") << ReadAny << QStringList{} << "NoAnswer heard NoAnswer";
    QTest::newRow("after the reply") << ReadAny << QStringList{Seven} << Good(Seven);
    QTest::newRow("after a reply cut short at the time-out") << ReadAny << QStringList{"070302"} << "CutShort 070302";
    QTest::newRow("after an exception read at the time-out")
        << ReadLive << QStringList{"018302C0F1"} << "Exception 018302C0F1 code 02";
}

void TestRequestEngine::requestSentFromDoneWaitsItsOwnTime()
{
    QFETCH(QString, request);
    QFETCH(QStringList, steps);
    QFETCH(QString, outcome);
    Rig rig;
    // Timed from before it is sent to its done: a busy machine can only make it longer.
    QElapsedTimer second;
    // Stays at -1 if the second callback never runs, which fails the last check.
    qint64 secondMs = -1;
    // Runs from the first request's callback and sends the second from there. The inner assignment
    // sets the callback that stops the clock when the second one ends.
    rig.afterDone = [&] {
        second.start();
        rig.send(Expect(ReadAny, ReplyForm::Read), ShortMs);
        rig.afterDone = [&] { secondMs = second.elapsed(); };
    };
    QVERIFY(rig.send(Expect(request, ReplyForm::Read), ShortMs));
    rig.play(steps);
    // The second request must end by its own time-out. The extra parentheses keep the commas in
    // the braces from splitting the macro's arguments.
    QTRY_COMPARE(rig.outcomes, (QStringList{outcome, QStringLiteral("NoAnswer heard NoAnswer")}));
    QVERIFY2(secondMs >= ShortMs, qPrintable(QString::number(secondMs)));
}

void TestRequestEngine::closedPortTakesNoRequest()
{
    Rig rig;
    rig.port.setPortOpen(false);
    // The refused request must leave no trace: send() returns false, the engine is not busy, and
    // no callback comes later.
    QVERIFY(!rig.send(Expect(ReadLive, ReplyForm::Read), 1));
    QVERIFY(!rig.engine.busy());
    rig.port.setPortOpen(true);
    QVERIFY(rig.send(Expect(ReadAny, ReplyForm::Read), ShortMs));
    // Had the refused request kept its 1 ms time-out, its done would have come first.
    QTRY_COMPARE(rig.outcomes, QStringList{"NoAnswer heard NoAnswer"});
    // The port saw a single frame, that of the second request; the refused one was never written.
    QCOMPARE(rig.port.written, QList<QByteArray>{Expect(ReadAny, ReplyForm::Read).request.toByteArray()});
}

void TestRequestEngine::thresholdIsWhatTheReplyLacks_data()
{
    QTest::addColumn<QString>("request"); // empty: listen for uploads
    QTest::addColumn<ReplyForm>("form");
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<QList<int>>("thresholds");
    // The shortest good reply first; behind noise, what the reply's start still lacks; 1 once idle.
    QTest::newRow("read of 6") << ReadLive << ReplyForm::Read << QStringList{"FFFF" + Live.left(30), Live.mid(30)}
                               << QList<int>{17, 2, 1};
    QTest::newRow("read of 1 to 250") << ReadAny << ReplyForm::Read
                                      << QStringList{"FFFF" + Seven.left(10), Seven.mid(10)} << QList<int>{7, 2, 1};
    // The echo has 8 bytes, and the first block brings five of them behind three of noise, so 3
    // are lacking.
    QTest::newRow("store") << Store << ReplyForm::Echo << QStringList{"FFFFFF" + Echo.left(10), Echo.mid(10)}
                           << QList<int>{8, 3, 1};
    QTest::newRow("address change") << Change << ReplyForm::AddressChange
                                    << QStringList{"FFFF" + Own6.left(8), Own6.mid(8)} << QList<int>{6, 2, 1};
    // An upload has 11 bytes. Listening has no end, so the threshold returns to 11 and not to 1.
    QTest::newRow("listening") << QString() << ReplyForm::Read
                               << QStringList{"FFFF" + Upload1.left(18), Upload1.mid(18)} << QList<int>{11, 2, 11};
}

void TestRequestEngine::thresholdIsWhatTheReplyLacks()
{
    QFETCH(QString, request);
    QFETCH(ReplyForm, form);
    QFETCH(QStringList, pieces);
    QFETCH(QList<int>, thresholds);
    Rig rig;
    // Drops the calls made while the rig was built, so that the list begins with the threshold of
    // this request.
    rig.port.calls.clear();
    if (request.isEmpty())
        rig.engine.listen();
    else
        QVERIFY(rig.send(Expect(request, form), PatientMs));
    rig.play(pieces);
    // The whole input has been read: a threshold set too high would have left bytes in the port.
    QCOMPARE(rig.port.waitingCount(), 0);
    QList<int> set;
    // as_const keeps the loop from detaching the shared list.
    for (const QString &call : std::as_const(rig.port.calls))
        if (call.startsWith(QLatin1String("RThreshold=")))
            set << call.section(QLatin1Char('='), 1).toInt();
    QCOMPARE(set, thresholds);
}

void TestRequestEngine::lineTimes_data()
{
    QTest::addColumn<QString>("settings");
    QTest::addColumn<qint64>("characterUs");
    QTest::addColumn<qint64>("silenceUs");
    QTest::addColumn<int>("liveTimeoutMs"); // 8 request and 17 reply bytes, plus 500 ms
    // A character has 10 bits: 10 / 9600 s is 1041.7 us, rounded up to 1042. The silence is 3.5
    // characters, 3647 us. For the time-out, 25 characters take 26.05 ms, rounded up to 27, plus
    // 500.
    QTest::newRow("9600,N,8,1") << "9600,N,8,1" << qint64(1042) << qint64(3647) << 527;
    // Parity adds an eleventh bit, as the second stop bit does in the next row, so the two rows
    // agree.
    QTest::newRow("9600,E,8,1") << "9600,E,8,1" << qint64(1146) << qint64(4011) << 529;
    QTest::newRow("9600,N,8,2") << "9600,N,8,2" << qint64(1146) << qint64(4011) << 529;
    // One start bit, 7 data bits and 1.5 stop bits make 9.5 bits: half bits must not be lost in
    // the calculation.
    QTest::newRow("4800,N,7,1.5") << "4800,N,7,1.5" << qint64(1980) << qint64(6930) << 550;
    QTest::newRow("1200,N,8,1") << "1200,N,8,1" << qint64(8334) << qint64(29169) << 709;
    // 19200 baud still uses 3.5 characters: 3.5 * 521 = 1823.5, rounded up to 1824.
    QTest::newRow("19200,N,8,1") << "19200,N,8,1" << qint64(521) << qint64(1824) << 514;
    // Above 19200 baud the silence is a fixed 1750 us.
    QTest::newRow("38400,N,8,1") << "38400,N,8,1" << qint64(261) << qint64(1750) << 507;
    QTest::newRow("115200,O,8,1") << "115200,O,8,1" << qint64(96) << qint64(1750) << 503;
}

void TestRequestEngine::lineTimes()
{
    QFETCH(QString, settings);
    QFETCH(qint64, characterUs);
    QFETCH(qint64, silenceUs);
    QFETCH(int, liveTimeoutMs);
    const std::optional<LineSettings> line = ParseLineSettings(settings);
    QVERIFY(line);
    QCOMPARE(CharacterMicroseconds(*line), characterUs);
    QCOMPARE(FrameSilenceMicroseconds(*line), silenceUs);
    QCOMPARE(ReplyTimeoutMs(Expect(ReadLive, ReplyForm::Read), *line), liveTimeoutMs);
}

QTEST_GUILESS_MAIN(TestRequestEngine)
#include "tst_requestengine.moc"
