/*
 * Tests the CSV log from the text of one line up to a process killed while logging. Line texts and
 * file faults are tried on LogLine and LogFile directly. Other tests use a LoggingRig, where bytes
 * given to the fake port pass through the engine and the exchange and come out as frameReceived,
 * whose handler writes them to the log. The kill test runs the same wiring in a child process. A
 * log whose write fails closes itself and then takes further frames without complaint, so outcome,
 * open state and file bytes are checked together.
 */
#include "sensor/exchange.h"
#include "fakepanel.h"
#include "fakeserialcontrol.h"
#include "filebytes.h"
#include "filesizelimit.h"
#include "sensor/livereadings.h"
#include "record/logfile.h"
#include "record/logline.h"
#include "sensor/receivedframe.h"
#include "frames.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <cerrno>
#include <unistd.h>


namespace {

// A fixed offset and a fixed instant, so that expected lines can be written out in full.
const QDateTime At(QDate(2026, 12, 31), QTime(13, 5, 7, 42), Qt::OffsetFromUTC, 8 * 3600);

// Truncates what is there; the file is closed on return, so the bytes are on disk before a log
// opens the path.
void WriteAll(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A real exchange and the live values' decoder between a fake port and a fake
// panel, in active upload, every frame logged.
struct LoggingRig
{
    // The order of the members matters: the engine takes the port, the exchange takes engine, port
    // and panel, and live takes exchange and panel, and members are constructed in the order they
    // are declared.
    FakeSerialControl port;
    FakePanel panel;
    RequestEngine engine{port};
    Exchange exchange{engine, port, panel};
    LiveReadings live{exchange, panel};
    LogFile log;
    QList<int> failures;

    LoggingRig()
    {
        // Every frame gets the same time, so lines from a rig differ only by what the frames hold.
        exchange.setClock([] { return At; });
        // The handler captures this, so a rig has to stay where it was constructed.
        QObject::connect(&exchange, &Exchange::frameReceived, [this](const ReceivedFrame &frame) {
            const LogWrite written = log.write(frame);
            // Other outcomes are not recorded, so an empty list means that no write was reported
            // as failed.
            if (written.outcome == LogWrite::Failed)
                failures << written.error;
        });
        port.setPortOpen(true);
        live.Command2_Click();
    }
};

// What the test does to the log between its first and its second line.
enum class Fault {
    Deleted,
    LinkedToAnotherFile, // replaced by a link to a file that holds someone's lines
    LinkedToFullDevice,  // replaced by a link to /dev/full: every write fails with ENOSPC
    SizeLimitMidLine,    // the disk fills part-way through the line
};

// A good live frame made without an exchange, for tests that call the log directly. 3000 and 1000
// are fixed and appear as 3.00 and 1.00, so the moisture tells the lines apart.
ReceivedFrame Frame(quint16 moisture)
{
    return {At, UploadFrame(moisture, 3000), LiveKind, true, {}, LiveReading{moisture, 3000, 1000}};
}

// Ends in a whole CRLF, so a log that goes on in this file has no line end to add first.
const QByteArray Others = "someone else's line\r\n";

// Uses LogLine itself: the fault tests ask which lines are in the file, while their format is
// checked against literals in lines().
QByteArray LineOf(quint16 moisture)
{
    return LogLine(Frame(moisture)).toUtf8();
}

QByteArray Header()
{
    return QByteArray("\xEF\xBB\xBF" "时间,土壤水分(%),电压(V),量程系数,有效帧,说明,接收数据,时区\r\n");
}

} // namespace

Q_DECLARE_METATYPE(Fault)
Q_DECLARE_METATYPE(LogWrite::Outcome)

class TestLogFile : public QObject
{
    Q_OBJECT

private slots:
    void lines_data();
    void lines();
    void headerAndLinesAsFramesArrive();
    void appendsNeverOverwrites_data();
    void appendsNeverOverwrites();
    void fileThatCannotBeOpened_data();
    void fileThatCannotBeOpened();
    void writeFailureClosesTheFile();
    void faultsLeaveWholeLines_data();
    void faultsLeaveWholeLines();
    void everyLineSurvivesSigkill();
};

void TestLogFile::lines_data()
{
    QTest::addColumn<QDateTime>("when");
    QTest::addColumn<qint16>("kind");
    QTest::addColumn<bool>("good");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<std::optional<LiveReading>>("reading");
    QTest::addColumn<QString>("line");
    const std::optional<LiveReading> none;
    // Moisture is in hundredths, voltage and range factor in thousandths: 3333, 3100 and 1000
    // become 33.33, 3.10 and 1.00.
    const std::optional<LiveReading> reading = LiveReading{3333, 3100, 1000};
    QTest::newRow("good, east of UTC") << At << LiveKind << true << QString() << reading
                                       << "2026-12-31 13:05:07.042,33.33,3.10,1.00,1,,01 03 06 0D 05,UTC+08:00\r\n";
    // Minus 12600 seconds is three and a half hours west, written as UTC-03:30; the local time is
    // written as it is, not converted.
    QTest::newRow("west of UTC, half hour")
        << QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::OffsetFromUTC, -(3 * 3600 + 1800))
        << LiveKind << true << QString() << reading
        << "2026-01-02 03:04:05.006,33.33,3.10,1.00,1,,01 03 06 0D 05,UTC-03:30\r\n";
    // 3105 is 3.105 and becomes 3.11; 995 is 0.995 and becomes 1.00; -536 keeps its sign as -5.36.
    QTest::newRow("halves away from zero, below zero") << At << LiveKind << true << QString()
                                                       << std::optional<LiveReading>(LiveReading{-536, 3105, 995})
                                                       << "2026-12-31 13:05:07.042,-5.36,3.11,1.00,1,,01 03 06 0D 05,UTC+08:00\r\n";
    // The verdict holds a comma and quotation marks, so the field is put in quotes and each inner
    // quote is doubled, which keeps the line at eight columns for a CSV reader.
    QTest::newRow("bad frame: no values, the verdict quoted")
        << At << LiveKind << false << QStringLiteral("CRC错误, 已丢弃 \"01\"") << none
        << "2026-12-31 13:05:07.042,,,,0,\"CRC错误, 已丢弃 \"\"01\"\"\",01 03 06 0D 05,UTC+08:00\r\n";
    // Marked good yet without a reading: the value fields stay empty while the received bytes are
    // still logged.
    QTest::newRow("another reply: its bytes, not the boxes") << At << qint16(LiveKind + 1) << true << QString()
                                                             << none
                                                             << "2026-12-31 13:05:07.042,,,,1,,01 03 06 0D 05,UTC+08:00\r\n";
}

void TestLogFile::lines()
{
    QFETCH(QDateTime, when);
    QFETCH(qint16, kind);
    QFETCH(bool, good);
    QFETCH(QString, verdict);
    QFETCH(std::optional<LiveReading>, reading);
    QFETCH(QString, line);
    // fromHex skips the blank. These five bytes are no complete reply, which does not matter, as
    // LogLine writes the bytes it is given.
    const ReceivedFrame frame{when, QByteArray::fromHex("010306 0D05"), kind, good, verdict, reading};
    QCOMPARE(LogLine(frame), line);
}

void TestLogFile::headerAndLinesAsFramesArrive()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    LoggingRig rig;
    QCOMPARE(rig.log.open(path), 0);
    const QByteArray header = "\xEF\xBB\xBF" "时间,土壤水分(%),电压(V),量程系数,有效帧,说明,接收数据,时区\r\n";
    // The header is already on disk after open, before any frame has come.
    QCOMPARE(FileBytes(path), header);

    rig.port.receive(UploadFrame(3333, 3105));
    // 3333 is 0D 05 and 3105 is 0C 21. The two CRC bytes are copied from the same helper's frame,
    // so the rest of the line is what this comparison pins down.
    const QByteArray first = "2026-12-31 13:05:07.042,33.33,3.11,1.00,1,,01 03 06 0D 05 0C 21 03 E8 "
                             + QByteArray(UploadFrame(3333, 3105).right(2).toHex(' ').toUpper()) + ",UTC+08:00\r\n";
    // On the file before the next frame is even handled.
    QCOMPARE(FileBytes(path), header + first);
    // Small values keep their leading zeros: 1 becomes 0.01, and a range factor of 200 becomes
    // 0.20.
    rig.port.receive(UploadFrame(1, 0, 200));
    QVERIFY(FileBytes(path).startsWith(header + first + "2026-12-31 13:05:07.042,0.01,0.00,0.20,1,,01 03 06 00 01"));
    // The header and two lines.
    QCOMPARE(FileBytes(path).count("\r\n"), 3);
    QVERIFY(rig.failures.isEmpty());
}

void TestLogFile::appendsNeverOverwrites_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<bool>("header");
    QTest::addColumn<QByteArray>("ended"); // what follows `before` when the log goes on
    // A null array means that no file is made beforehand; the empty but non-null one in the next
    // row makes a file of no bytes. Both must get a header.
    QTest::newRow("new file") << QByteArray() << true << QByteArray();
    QTest::newRow("empty file") << QByteArray("") << true << QByteArray();
    // The literal is split because a and b are hex digits and would otherwise be read as part of
    // the \xBF escape. The header a,b is not this log's own, yet none is added: a file that holds
    // anything gets no header.
    QTest::newRow("earlier log") << QByteArray("\xEF\xBB\xBF" "a,b\r\nearlier line\r\n") << false << QByteArray();
    QTest::newRow("someone else's text") << QByteArray("not ours") << false << QByteArray("\r\n");
    // The cut line is ended first, so that the new line does not run on from it.
    QTest::newRow("last line cut short") << QByteArray("\xEF\xBB\xBF" "a,b\r\n2026-12-31T13:0") << false
                                         << QByteArray("\r\n");
}

void TestLogFile::appendsNeverOverwrites()
{
    QFETCH(QByteArray, before);
    QFETCH(bool, header);
    QFETCH(QByteArray, ended);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    if (!before.isNull())
        WriteAll(path, before);
    // The second session finds what the first one left, so a second header or a truncation at
    // opening would show. The sessions log 10.00 and 10.01.
    for (int session = 0; session < 2; ++session) {
        LoggingRig rig;
        QCOMPARE(rig.log.open(path), 0);
        rig.port.receive(UploadFrame(1000 + session, 3000));
        rig.log.close();
    }
    const QByteArray after = FileBytes(path);
    QVERIFY(after.startsWith(before + ended));
    QVERIFY(after.mid(before.size() + ended.size()).startsWith(header ? "\xEF\xBB\xBF" "时间" : "2026-12-31 13:05:07.042,"));
    QCOMPARE(after.count("时间,土壤水分"), header ? 1 : 0);
    QVERIFY(after.contains(",10.00,3.00,"));
    QVERIFY(after.indexOf(",10.00,3.00,") < after.indexOf(",10.01,3.00,"));
}

void TestLogFile::fileThatCannotBeOpened_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("no such folder") << "/nonexistent-folder-kx4816n/log.csv";
    QTest::newRow("a folder") << "/tmp";
    // The device itself can be opened and fails at the first write with ENOSPC, so open has to
    // report a failure to write as well.
    QTest::newRow("full device") << "/dev/full";
}

void TestLogFile::fileThatCannotBeOpened()
{
    QFETCH(QString, path);
    LoggingRig rig;
    QVERIFY(rig.log.open(path) != 0);
    QVERIFY(!rig.log.isOpen());
    rig.port.receive(UploadFrame(1234, 3000));
    // Writing to a log that is not open is not a failure, and the panel still shows the frame's
    // value.
    QVERIFY(rig.failures.isEmpty());
    QCOMPARE(rig.panel.values[0], QStringLiteral("12.34"));
}

void TestLogFile::writeFailureClosesTheFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    // 98 + 2 = 100 bytes, exactly the limit set below, so not one byte of a new line fits. Ending
    // in CRLF, the file also gets nothing added when it is opened.
    const QByteArray before = QByteArray(98, 'x') + "\r\n";
    WriteAll(path, before);
    LoggingRig rig;
    QCOMPARE(rig.log.open(path), 0);
    {
        // The limit is held for this block, which takes in both frames.
        const FileSizeLimit full(100);
        rig.port.receive(UploadFrame(1234, 3000));
        rig.port.receive(UploadFrame(1235, 3000));
    }
    // Two frames but one failure: the first closes the log, and the second meets a closed log and
    // is passed over silently.
    QCOMPARE(rig.failures.size(), 1);
    QVERIFY(!rig.log.isOpen());
    // The path outlives the closing, so it can still be named to the user.
    QCOMPARE(rig.log.path(), path);
    QCOMPARE(rig.panel.values[0], QStringLiteral("12.35"));
    QCOMPARE(FileBytes(path), before);
}

void TestLogFile::faultsLeaveWholeLines_data()
{
    QTest::addColumn<Fault>("fault");
    QTest::addColumn<LogWrite::Outcome>("outcome");
    QTest::addColumn<int>("error");
    // Null means that the path is not read at all, as with /dev/full, which gives zero bytes
    // without end.
    QTest::addColumn<QByteArray>("atPath");  // what the path holds after the second and third frames
    QTest::addColumn<QByteArray>("original"); // what the file first opened holds then
    // A recreated file starts with a header again; the original keeps the line it had.
    QTest::newRow("deleted: made anew at its path")
        << Fault::Deleted << LogWrite::Recreated << 0 << Header() + LineOf(2) + LineOf(3)
        << Header() + LineOf(1);
    // The link's target already holds text, so the log goes on there without a header.
    QTest::newRow("replaced by a link: the new target goes on")
        << Fault::LinkedToAnotherFile << LogWrite::Replaced << 0 << Others + LineOf(2) + LineOf(3)
        << Header() + LineOf(1);
    QTest::newRow("replaced by a link to a full device")
        << Fault::LinkedToFullDevice << LogWrite::Failed << ENOSPC << QByteArray()
        << Header() + LineOf(1);
    // The error is EFBIG here, as a size limit stands in for the full disk; the half line written
    // before it must be gone again.
    QTest::newRow("full in mid-line: cut back to the last whole line")
        << Fault::SizeLimitMidLine << LogWrite::Failed << EFBIG
        << Header() + LineOf(1) << Header() + LineOf(1);
}

void TestLogFile::faultsLeaveWholeLines()
{
    QFETCH(Fault, fault);
    QFETCH(LogWrite::Outcome, outcome);
    QFETCH(int, error);
    QFETCH(QByteArray, atPath);
    QFETCH(QByteArray, original);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    // A second name for the file first opened, to read it after its path is taken from it.
    const QString kept = dir.filePath(QStringLiteral("kept.csv"));
    LogFile log;
    QCOMPARE(log.open(path), 0);
    QCOMPARE(log.write(Frame(1)).outcome, LogWrite::Written);
    // A hard link: removing the path below leaves the same file reachable under this name.
    QCOMPARE(::link(QFile::encodeName(path).constData(), QFile::encodeName(kept).constData()), 0);

    LogWrite second;
    switch (fault) {
    case Fault::Deleted:
        QVERIFY(QFile::remove(path));
        second = log.write(Frame(2));
        break;
    case Fault::LinkedToAnotherFile:
        WriteAll(dir.filePath(QStringLiteral("other.csv")), Others);
        QVERIFY(QFile::remove(path));
        // On Unix this makes a symbolic link, so the path stays the same while the file behind it
        // changes.
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("other.csv")), path));
        second = log.write(Frame(2));
        break;
    case Fault::LinkedToFullDevice:
        QVERIFY(QFile::remove(path));
        QVERIFY(QFile::link(QStringLiteral("/dev/full"), path));
        second = log.write(Frame(2));
        break;
    case Fault::SizeLimitMidLine: {
        // Half of the line fits and the rest does not, which forces a partial write. The limit
        // ends with this case's braces, so the third frame meets a file with room again; the log
        // must stay stopped all the same.
        const FileSizeLimit full(rlim_t(QFileInfo(path).size() + LineOf(2).size() / 2));
        second = log.write(Frame(2));
        break;
    }
    }
    QCOMPARE(second.outcome, outcome);
    QCOMPARE(second.error, error);
    QCOMPARE(log.isOpen(), outcome != LogWrite::Failed);
    QCOMPARE(log.path(), path);
    // Once said: the log goes on as usual, or stays stopped with nothing more to say.
    QCOMPARE(log.write(Frame(3)).outcome, LogWrite::Written);
    QCOMPARE(log.isOpen(), outcome != LogWrite::Failed);
    if (!atPath.isNull())
        QCOMPARE(FileBytes(path), atPath);
    // Nothing written after the fault may reach the file first opened.
    QCOMPARE(FileBytes(kept), original);
}

void TestLogFile::everyLineSurvivesSigkill()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.csv"));
    QProcess child;
    child.start(QStringLiteral(LOGCHILD_BINARY), {path});
    QVERIFY(child.waitForStarted());
    QByteArray said;
    // Killed in full flow, a few hundred lines in.
    while (said.count('\n') < 300 && child.waitForReadyRead(10000))
        said += child.readAllStandardOutput();
    // On Unix this is SIGKILL, which the child cannot catch, so no destructor or flush of its own
    // runs.
    child.kill();
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    // Takes up what was still in the pipe, since the last count printed sets how many lines must
    // be on disk.
    said += child.readAllStandardOutput();
    const QList<QByteArray> counts = said.trimmed().split('\n');
    // The child prints its count after the writes it stands for, so this is a lower bound for the
    // lines in the file.
    const qint64 reported = counts.last().toLongLong();
    // Also fails when the loop above ended by its timeout with too few counts.
    QVERIFY(reported >= 299);

    // The header and the piece after the last line feed are the two taken off below: a header and
    // 300 whole lines split into 302 pieces. A cut last line takes the place of the empty piece.
    const QList<QByteArray> lines = FileBytes(path).split('\n');
    // Header, then at least every line the child had written, each whole; at most one more, perhaps cut.
    QVERIFY(lines.size() - 2 >= reported);
    // One line more is possible, as the kill may fall between writing a line and printing its
    // count.
    QVERIFY(lines.size() - 2 <= reported + 1);
    // Index 0 is the header. The split took the line feed, so a whole line still ends in the
    // carriage return, and its eight columns have seven commas.
    for (qint64 i = 1; i <= reported; ++i)
        QVERIFY2(lines.at(i).endsWith('\r') && lines.at(i).count(',') == 7, lines.at(i).constData());
}

QTEST_GUILESS_MAIN(TestLogFile)
#include "tst_logfile.moc"
