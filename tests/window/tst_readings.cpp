/*
 * Feeds frames to the main window through a fake port and checks where the readings end up: value
 * boxes and counters, the record, the CSV log and the trend chart. Each test builds its own Rig,
 * whose hooks collect messages and file requests. receive() hands in a frame without a turn of the
 * event loop, so a plain compare after it sees what was decoded, while a QTRY_ compare lets the
 * loop run and sees what is drawn. A read is clicked, or upload mode entered, before the frames
 * that belong to it.
 */
#include "fakeserialcontrol.h"
#include "filebytes.h"
#include "filesizelimit.h"
#include "frames.h"
#include "app/frmmain.h"
#include "app/recordview.h"
#include "app/mainmenu.h"
#include "app/readingskeeper.h"
#include "app/trendwindow.h"
#include "app/uploadrecord.h"
#include "modbus/requestframe.h"

#include <QAction>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QtTest>

#include <qcustomplot.h>

#include <unistd.h>

namespace {

// The window on a fake port that is open; every file asked for is answered from `answer`.
struct Rig
{
    // The window owns the port; this pointer is for feeding frames and lasts as long as the
    // window.
    FakeSerialControl *port = new FakeSerialControl;
    FrmMain window{std::unique_ptr<SerialControl>(port)};
    QList<Message> messages;
    QList<FileRequest> requests;
    // The path the file chooser returns. Empty stands for a chooser the user cancelled.
    QString answer;
    QTemporaryDir dir;

    Rig()
    {
        window.setMessageShower([this](const Message &m) { messages << m; });
        window.setFileChooser([this](const FileRequest &request) {
            requests << request;
            return answer;
        });
        // Comes after the two hooks, so that anything shown while loading already goes to them.
        window.Form_Load();
    }

    RecordView *txtUp() { return window.findChild<RecordView *>(QStringLiteral("txtUp")); }
    MainMenu &menu() { return window.mainMenu(); }
    TrendWindow &trend() { return *qobject_cast<TrendWindow *>(&window.readingsKeeper().trendWindow()); }
    void click(const char *button) { window.findChild<QPushButton *>(QString::fromLatin1(button))->click(); }
    void uploadMode() { click("Command2"); }
    // Asks once and answers at once, with moisture in hundredths of a percent: 4321 is sent as
    // 10E1 and shown as 43.21. The fixed bytes after it carry 3.10 V, range 1.00, mode 0, wake 10
    // and sleep 360, so two calls with the same moisture give identical replies.
    void singleRead(quint16 moisture)
    {
        click("comDoOnce");
        // Padding to four digits keeps the byte count right: 10 is "a" in hex and has to go out as
        // 000A.
        port->receive(WithCrc(QByteArray::fromHex("01030C") + QByteArray::fromHex(QByteArray::number(moisture, 16).rightJustified(4, '0'))
                              + QByteArray::fromHex("0C1C03E80000000A0168")));
    }
};

} // namespace

class TestReadings : public QObject
{
    Q_OBJECT

private slots:
    void logFromTheMenu();
    void logFileThatCannotBeOpened();
    void logWriteFailureGivesOneMessage();
    void logPathTakenAwaySaysSoOnce_data();
    void logPathTakenAwaySaysSoOnce();
    void saveRecord();
    void recordDropsTheOldest();
    void recordBatchesItsDrawing();
    void burstShowsTheLastFrameAndKeepsEveryLine();
    void replyShownWholeInOnePass();
    void countersAloneDrawWithTheRecord();
    void yellowLampOnlyWhileAReplyIsLate();
    void scrolledBackViewStays();
    void recordContextMenu();
    void chartPointsFromEveryReadingMode();
    void chartMadeLaterShowsTheReadingsBefore();
    void chartModelBounded();
    void chartRedrawsCoalesced();
    void chartPanZoomAndFollow();
    void chartPanAndZoomDrawnAtOnce_data();
    void chartPanAndZoomDrawnAtOnce();
    void chartReadoutAndPng();
};

void TestReadings::logFromTheMenu()
{
    Rig rig;
    rig.answer = rig.dir.filePath(QStringLiteral("day.csv"));
    QAction *log = rig.menu().logToFile();
    log->trigger();
    QCOMPARE(rig.requests.size(), 1);
    QVERIFY(rig.requests.first().suggestedPath.endsWith(QLatin1String(".csv")));
    // An existing log is continued, so the chooser need not ask about overwriting it.
    QVERIFY(!rig.requests.first().confirmOverwrite);
    QVERIFY(log->isChecked());
    QCOMPARE(log->text(), QStringLiteral("记录到 day.csv(&L)"));
    QCOMPARE(log->toolTip(), rig.answer);
    QVERIFY(rig.menu().stopLogging()->isEnabled());
    QCOMPARE(rig.window.windowTitle(), QStringLiteral("带休眠功能KX4816N系列传感器工具软件"));

    rig.uploadMode();
    rig.port->receive(UploadFrame(2500, 3000));
    rig.port->receive(UploadFrame(2501, 3000));
    // Three line ends are the header and two readings.
    QCOMPARE(FileBytes(rig.answer).count("\r\n"), 3);
    // 2501 is 09C5 in hex, so the value column and the raw frame at the end of the line can be
    // checked against each other.
    QVERIFY(FileBytes(rig.answer).contains(",25.01,3.00,1.00,1,,01 03 06 09 C5"));

    rig.menu().stopLogging()->trigger();
    QVERIFY(!log->isChecked());
    QCOMPARE(log->text(), QStringLiteral("记录到文件(&L)…"));
    QVERIFY(!rig.menu().stopLogging()->isEnabled());
    rig.port->receive(UploadFrame(2502, 3000));
    // Still three lines: a frame after the stop is shown but no longer logged.
    QCOMPARE(FileBytes(rig.answer).count("\r\n"), 3);

    // Again to the same file: continued, not replaced; unchecking stops as well.
    log->trigger();
    rig.port->receive(UploadFrame(2503, 3000));
    log->trigger();
    QVERIFY(!rig.window.readingsKeeper().logFile().isOpen());
    // The three lines from before and one new reading. The heading, counted next, must not be
    // written a second time.
    QCOMPARE(FileBytes(rig.answer).count("\r\n"), 4);
    QCOMPARE(FileBytes(rig.answer).count("时间"), 1);
    QVERIFY(rig.messages.isEmpty());

    // Cancelled: nothing changes.
    rig.answer.clear();
    log->trigger();
    // Triggering a checkable action checks it before the chooser is even asked, so a cancel has to
    // uncheck it again.
    QVERIFY(!log->isChecked());
}

void TestReadings::logFileThatCannotBeOpened()
{
    Rig rig;
    rig.answer = QStringLiteral("/nonexistent-folder-kx4816n/day.csv");
    rig.menu().logToFile()->trigger();
    QCOMPARE(rig.messages.size(), 1);
    QVERIFY(rig.messages.first().text.contains(rig.answer));
    QVERIFY(rig.messages.first().warning);
    QVERIFY(!rig.menu().logToFile()->isChecked());

    // Without a log the reading must still reach the value box and the record, and must not bring
    // the message up again.
    rig.singleRead(4321);
    QCOMPARE(rig.window.value(0), QStringLiteral("43.21"));
    QTRY_COMPARE(rig.txtUp()->shownLines(), 1);
    QCOMPARE(rig.messages.size(), 1);
}

void TestReadings::logWriteFailureGivesOneMessage()
{
    Rig rig;
    rig.answer = rig.dir.filePath(QStringLiteral("full.csv"));
    {
        QFile before(rig.answer);
        QVERIFY(before.open(QIODevice::WriteOnly));
        // 198 bytes and the line end make exactly 200, the limit set below, so the next byte
        // written to the log is the one that fails. The file opens normally because it is not yet
        // being added to.
        before.write(QByteArray(198, 'x') + "\r\n");
    }
    rig.menu().logToFile()->trigger();
    QVERIFY(rig.menu().logToFile()->isChecked());
    rig.uploadMode();
    {
        const FileSizeLimit full(200);
        // The first of the five frames hits the limit and ends the logging; the other four must
        // not add messages of their own.
        for (quint16 m = 0; m < 5; ++m)
            rig.port->receive(UploadFrame(1000 + m, 3000));
    }
    QVERIFY(!rig.menu().logToFile()->isChecked());
    // Shown once the frame's handler has returned, and only once.
    QTRY_COMPARE(rig.messages.size(), 1);
    QVERIFY(rig.messages.first().text.contains(rig.answer));
    QVERIFY(rig.messages.first().text.contains(QStringLiteral("停止记录")));
    rig.port->receive(UploadFrame(2000, 3000));
    QCOMPARE(rig.window.value(0), QStringLiteral("20.00"));
    // The five frames that met the full file and the one after them: the record loses nothing when
    // the log stops.
    QTRY_COMPARE(rig.txtUp()->shownLines(), 6);
    QCOMPARE(rig.messages.size(), 1);
}

void TestReadings::logPathTakenAwaySaysSoOnce_data()
{
    QTest::addColumn<QString>("target"); // what the path is made to name: nothing, or a link to it
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("logging");
    QTest::addColumn<int>("linesAtPath"); // whole lines the path holds after three frames, the header counted
    // The three lines are a new header and the two frames that come after the deletion; the frame
    // before it is in the old file.
    QTest::newRow("deleted") << QString() << "记录文件 %1 已被删除，已在原处重新创建，继续记录" << true << 3;
    // Writes to /dev/full fail for lack of space. The -1 leaves out the count of lines at the
    // path.
    QTest::newRow("a link to a full device")
        << "/dev/full" << "写入记录文件 %1 失败，已停止记录：磁盘空间不足" << false << -1;
}

void TestReadings::logPathTakenAwaySaysSoOnce()
{
    QFETCH(QString, target);
    QFETCH(QString, message);
    QFETCH(bool, logging);
    QFETCH(int, linesAtPath);
    Rig rig;
    rig.answer = rig.dir.filePath(QStringLiteral("day.csv"));
    const QString kept = rig.dir.filePath(QStringLiteral("kept.csv"));
    rig.menu().logToFile()->trigger();
    rig.uploadMode();
    rig.port->receive(UploadFrame(1000, 3000));
    // A second hard link keeps the first file readable after its name is removed, so that what was
    // logged before can be checked at the end.
    QCOMPARE(::link(QFile::encodeName(rig.answer).constData(), QFile::encodeName(kept).constData()), 0);
    QVERIFY(QFile::remove(rig.answer));
    if (!target.isEmpty())
        QVERIFY(QFile::link(target, rig.answer));

    // This frame is the first to be logged after the path changed, and brings the message.
    rig.port->receive(UploadFrame(1001, 3000));
    QTRY_COMPARE(rig.messages.size(), 1);
    QCOMPARE(rig.messages.first().text, message.arg(rig.answer));
    // Logging that goes on after the file was made anew is told as plain information; logging that
    // stopped is a warning.
    QCOMPARE(rig.messages.first().warning, !logging);
    QCOMPARE(rig.menu().logToFile()->isChecked(), logging);
    rig.port->receive(UploadFrame(1002, 3000));
    // Gives a second message, if one were waiting in the event loop, the chance to appear before
    // the count is checked.
    QCoreApplication::processEvents();
    QCOMPARE(rig.messages.size(), 1);

    // Counts the lines of a log, or gives -1 if one is broken. Each must end in CR LF and hold
    // seven commas, that is eight fields. A complete text ends in a line feed, so split() leaves
    // an empty last piece: two whole lines give three pieces and the answer 2.
    const auto wholeLines = [](const QByteArray &text) {
        const QList<QByteArray> lines = text.split('\n');
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            if (!lines.at(i).endsWith('\r') || lines.at(i).count(',') != 7)
                return -1;
        return lines.last().isEmpty() ? int(lines.size() - 1) : -1;
    };
    // The old file keeps its header and first reading, neither cut short nor added to.
    QCOMPARE(wholeLines(FileBytes(kept)), 2);
    if (linesAtPath >= 0)
        QCOMPARE(wholeLines(FileBytes(rig.answer)), linesAtPath);
}

void TestReadings::saveRecord()
{
    Rig rig;
    rig.window.appendRecord(QStringLiteral("a 1 2 3\r\n"));
    rig.window.appendRecord(QStringLiteral("b 4 5 6\r\n"));
    rig.answer = rig.dir.filePath(QStringLiteral("record.txt"));
    rig.menu().saveRecord()->trigger();
    // Saving replaces the file, unlike the log, so the chooser is told to confirm.
    QVERIFY(rig.requests.first().confirmOverwrite);
    // The file starts with the UTF-8 byte order mark. The literal is in two parts because the "a"
    // would otherwise be read as one more hex digit of the last escape.
    QCOMPARE(FileBytes(rig.answer), QByteArray("\xEF\xBB\xBF" "a 1 2 3\r\nb 4 5 6\r\n"));

    rig.answer = QStringLiteral("/nonexistent-folder-kx4816n/record.txt");
    rig.menu().saveRecord()->trigger();
    QCOMPARE(rig.messages.size(), 1);
    QVERIFY(rig.messages.first().text.contains(rig.answer));
}

void TestReadings::recordDropsTheOldest()
{
    Rig rig;
    QString lines;
    for (int i = 0; i < UploadRecord::MaximumLines + 5; ++i)
        lines += QStringLiteral("line %1\r\n").arg(i);
    rig.window.appendRecord(lines);
    rig.window.appendRecord(QStringLiteral("newest\r\n"));
    // Draws what is pending now, so that shownLines() can be compared without waiting.
    rig.window.uploadRecord().flush();
    const RecordLines &kept = rig.window.uploadRecord().lines();
    QCOMPARE(rig.txtUp()->shownLines(), UploadRecord::MaximumLines);
    QCOMPARE(kept.line(0), QStringLiteral("line 6"));
    QCOMPARE(kept.line(kept.count() - 1), QStringLiteral("newest"));
}

void TestReadings::recordBatchesItsDrawing()
{
    Rig rig;
    rig.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    rig.uploadMode();
    for (quint16 m = 0; m < 50; ++m)
        rig.port->receive(UploadFrame(1000 + m, 3000));
    // Decoded and counted per frame, drawn together.
    QCOMPARE(rig.window.value(0), QStringLiteral("10.49"));
    QCOMPARE(rig.window.counter(Counter::lblErrCounter), QStringLiteral("50"));
    // The event loop has not run since the first frame, so nothing is drawn although the values
    // and the counter are current.
    QCOMPARE(rig.txtUp()->shownLines(), 0);
    QTRY_COMPARE(rig.txtUp()->shownLines(), 50);
    // The view stays at the newest line as the record grows.
    QCOMPARE(rig.txtUp()->verticalScrollBar()->value(), rig.txtUp()->verticalScrollBar()->maximum());
}

// Frames faster than the window's display pass: each is decoded, counted and recorded,
// the boxes show the last one's values, and no line is lost from the record.
void TestReadings::burstShowsTheLastFrameAndKeepsEveryLine()
{
    Rig rig;
    rig.uploadMode();
    for (quint16 m = 0; m < 30; ++m)
        rig.port->receive(UploadFrame(2000 + m, 3000 + m));
    auto *moisture = rig.window.findChild<QLineEdit *>(QStringLiteral("txtValue_0"));
    auto *voltage = rig.window.findChild<QLineEdit *>(QStringLiteral("txtValue_1"));
    auto *received = rig.window.findChild<QLabel *>(QStringLiteral("lblErrCounter"));
    // Waits for the label to catch up; the boxes are then read without waiting, because they
    // change in the same pass.
    QTRY_COMPARE(received->text(), QStringLiteral("30"));
    QCOMPARE(moisture->text(), QStringLiteral("20.29"));
    // The last frame carries 3029, which is 3.029 V and rounds to 3.03.
    QCOMPARE(voltage->text(), QStringLiteral("3.03"));
    QTRY_COMPARE(rig.txtUp()->shownLines(), 30);
    const RecordLines &lines = rig.window.uploadRecord().lines();
    for (qsizetype i = 0; i < lines.count(); ++i) {
        const QString line = lines.line(i);
        QVERIFY2(line.contains(QStringLiteral(" %1.%2 ").arg(20 + int(i) / 100).arg(i % 100, 2, 10, QLatin1Char('0'))),
                 qPrintable(line));
    }
}

// The request and its reply change the window in one pass: when the reply's values
// show, its count, its hex and the green lamp show with them.
void TestReadings::replyShownWholeInOnePass()
{
    Rig rig;
    auto *moisture = rig.window.findChild<QLineEdit *>(QStringLiteral("txtValue_0"));
    auto *sent = rig.window.findChild<QLabel *>(QStringLiteral("lblCounter"));
    auto *state = rig.window.findChild<QPlainTextEdit *>(QStringLiteral("txtState"));
    const QByteArray reply = WithCrc(QByteArray::fromHex("01030C0BB80C1C03E80000000A0168"));
    rig.click("comDoOnce");
    // Comes before the event loop has run, so the request and its reply fall into the same display
    // pass.
    rig.port->receive(reply);
    QTRY_COMPARE(moisture->text(), QStringLiteral("30.00"));
    // Plain compares from here on: another wait would hide a count or lamp that came a pass later
    // than the value.
    QCOMPARE(sent->text(), QStringLiteral("1"));
    QCOMPARE(state->toPlainText(), ReceivedHex(reply));
    QCOMPARE(rig.window.frontLamp(), Lamp::imgConnected);
    const QObjectList lamps = rig.window.findChild<QWidget *>(QStringLiteral("imgConnected"))->parent()->children();
    // raise() moves a widget to the end of its parent's list of children, so the last one is the
    // lamp lying on top.
    QCOMPARE(lamps.last()->objectName(), QStringLiteral("imgConnected"));
}

// Counters that change with nothing else wait for the record's next draw and come with it;
// a reply that changes a value brings its counts at once.
void TestReadings::countersAloneDrawWithTheRecord()
{
    Rig rig;
    auto *moisture = rig.window.findChild<QLineEdit *>(QStringLiteral("txtValue_0"));
    auto *sent = rig.window.findChild<QLabel *>(QStringLiteral("lblCounter"));
    auto *received = rig.window.findChild<QLabel *>(QStringLiteral("lblErrCounter"));
    rig.singleRead(2500);
    QTRY_COMPARE(moisture->text(), QStringLiteral("25.00"));
    QCOMPARE(sent->text(), QStringLiteral("1"));
    QCOMPARE(rig.txtUp()->shownLines(), 1);

    // The same reply again: only the counts and the record change.
    rig.singleRead(2500);
    // The count itself is up to date at once; the label below is what waits for the record.
    QCOMPARE(rig.window.counter(Counter::lblCounter), QStringLiteral("2"));
    QTRY_COMPARE(sent->text(), QStringLiteral("2"));
    QCOMPARE(received->text(), QStringLiteral("2"));
    QCOMPARE(rig.txtUp()->shownLines(), 2);

    rig.singleRead(2600);
    QTRY_COMPARE(moisture->text(), QStringLiteral("26.00"));
    // Not waited for: the new moisture value brings the counts with it.
    QCOMPARE(sent->text(), QStringLiteral("3"));
    QCOMPARE(received->text(), QStringLiteral("3"));
}

// Raised lamps, counted by the lamp itself.
class Raises : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        // A child widget gets ZOrderChange when it is raised or lowered, so a lamp brought forward
        // for an instant is counted even if another covers it afterwards.
        count += event->type() == QEvent::ZOrderChange;
        // Only watches; the lamp still gets the event.
        return false;
    }
};

void TestReadings::yellowLampOnlyWhileAReplyIsLate()
{
    Rig rig;
    auto *yellow = rig.window.findChild<QWidget *>(QStringLiteral("ImgYellow"));
    Raises raises;
    // Installed after the window has loaded, so lamp changes from loading are not counted.
    yellow->installEventFilter(&raises);
    // A reply within the hold: the lamps go from red to green, the yellow one never shows.
    rig.singleRead(2500);
    QTRY_COMPARE(rig.window.findChild<QLineEdit *>(QStringLiteral("txtValue_0"))->text(), QStringLiteral("25.00"));
    QCOMPARE(raises.count, 0);
    // No reply yet: the yellow lamp comes to the front until one does.
    rig.click("comDoOnce");
    QTRY_COMPARE(raises.count, 1);
}

void TestReadings::scrolledBackViewStays()
{
    Rig rig;
    rig.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    UploadRecord &record = rig.window.uploadRecord();
    QString lines;
    // One line short of the limit, so that the first append below fits and the next one pushes
    // lines out.
    for (int i = 0; i < UploadRecord::MaximumLines - 1; ++i)
        lines += QStringLiteral("line %1\r\n").arg(i);
    record.append(lines);
    record.flush();
    QScrollBar *scroll = rig.txtUp()->verticalScrollBar();
    // Compares the text of the top line and not the scroll value, which has to change when lines
    // above it are dropped.
    const auto topLine = [&] { return record.lines().line(rig.txtUp()->topLine()); };
    scroll->setValue(scroll->maximum() / 2);
    const QString shown = topLine();

    record.append(QStringLiteral("one more\r\n"));
    record.flush();
    QCOMPARE(record.lines().line(0), QStringLiteral("line 0"));
    QCOMPARE(topLine(), shown);
    // Past the cap the oldest lines go from the top; the view keeps its line still.
    record.append(QStringLiteral("more\r\nand more\r\n"));
    record.flush();
    QCOMPARE(record.lines().line(0), QStringLiteral("line 2"));
    QCOMPARE(topLine(), shown);

    // Back at the end, it follows again.
    scroll->setValue(scroll->maximum());
    record.append(QStringLiteral("newest\r\n"));
    record.flush();
    QCOMPARE(scroll->value(), scroll->maximum());
}

void TestReadings::recordContextMenu()
{
    Rig rig;
    rig.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&rig.window));
    // The signal a right click on the record would give, emitted directly.
    emit rig.txtUp()->customContextMenuRequested(QPoint(10, 10));
    QMenu *menu = nullptr;
    // The menu is taken inside the condition, since it may open only after the event loop has run;
    // a popup that is not a QMenu counts as none.
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    const QList<QAction *> actions = menu->actions();
    const auto has = [&](const QString &text) {
        return std::any_of(actions.begin(), actions.end(), [&](const QAction *a) { return a->text().startsWith(text); });
    };
    QVERIFY(std::any_of(actions.begin(), actions.end(),
                        [](const QAction *a) { return a->objectName() == QLatin1String("select-all"); }));
    QVERIFY(std::any_of(actions.begin(), actions.end(),
                        [](const QAction *a) { return a->objectName() == QLatin1String("edit-copy"); }));
    // The menu must hold the very actions of the main menu, so that their checked and enabled
    // states agree in both places.
    for (QAction *ours : {rig.menu().saveRecord(), rig.menu().logToFile(), rig.menu().stopLogging(), rig.menu().trendChart()})
        QVERIFY2(actions.contains(ours), qPrintable(ours->text()));
    QVERIFY(has(QStringLiteral("保存记录")));
    menu->close();
}

void TestReadings::chartPointsFromEveryReadingMode()
{
    Rig rig;
    TrendWindow &trend = rig.trend();
    rig.singleRead(3333);
    QCOMPARE(trend.pointCount(), 1);

    rig.window.findChild<QLineEdit *>(QStringLiteral("txtTimerSet"))->setText(QStringLiteral("50"));
    rig.click("cmdOneM");
    for (quint16 m = 0; m < 3; ++m) {
        // The timer's handler is called directly, so the test does not depend on the interval or
        // on real time.
        rig.window.liveReadings().Timer2_Timer();
        // 0D05 is 3333, the same moisture as the single read. Equal readings still bring a point
        // each, so one and three make four.
        rig.port->receive(WithCrc(QByteArray::fromHex("01030C0D050C1C03E80000000A0168")));
    }
    rig.click("cmdStopOnce");
    QCOMPARE(trend.pointCount(), 4);

    rig.uploadMode();
    rig.port->receive(UploadFrame(2500, 3000));
    rig.port->receive(UploadFrame(2600, 3100));
    QCOMPARE(trend.pointCount(), 6);

    // Not a reading: the address read's reply brings no point.
    rig.click("cmdReadAdd");
    // A correct reply with its CRC, but to the request for the address.
    rig.port->receive(WithCrc(QByteArray::fromHex("0503020005")));
    QCOMPARE(trend.pointCount(), 6);

    rig.menu().trendChart()->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(&trend));
    // Draws now, without waiting for the redraw timer, so the graphs can be read at once.
    trend.redraw();
    QCPGraph *moisture = trend.plot()->graph(0);
    // The chart keeps its values as float.
    QCOMPARE(moisture->dataCount(), 6);
    // Compared as float, because 33.33 kept as a float is not equal to the double 33.33.
    QCOMPARE(float(moisture->data()->at(0)->value), 33.33f);
    QCOMPARE(float((moisture->data()->constEnd() - 1)->value), 26.0f);
    QCOMPARE(float((trend.plot()->graph(1)->data()->constEnd() - 1)->value), 3.1f);
}

void TestReadings::chartMadeLaterShowsTheReadingsBefore()
{
    Rig rig;
    rig.singleRead(3333);
    rig.uploadMode();
    rig.port->receive(UploadFrame(2600, 3100));

    rig.menu().trendChart()->trigger();
    // The trend window is first asked for here, after both readings came in, so its points must
    // come from what was kept before.
    TrendWindow &trend = rig.trend();
    QVERIFY(QTest::qWaitForWindowExposed(&trend));
    QCOMPARE(trend.pointCount(), 2);
    trend.redraw();
    QCOMPARE(float(trend.plot()->graph(0)->data()->at(0)->value), 33.33f);
    QCOMPARE(float((trend.plot()->graph(1)->data()->constEnd() - 1)->value), 3.1f);
}

void TestReadings::chartModelBounded()
{
    Rig rig;
    TrendWindow &trend = rig.trend();
    const int extra = 1000;
    // The 1000 points over capacity are 0.05 s apart, so the oldest kept lies 50 s after the first
    // one added.
    for (int i = 0; i < TrendCapacity + extra; ++i)
        trend.add({1.8e9 + i * 0.05, 30.0, 3.0});
    QCOMPARE(trend.pointCount(), TrendCapacity);
    const TrendSeries &series = trend.series();
    QCOMPARE(series.seconds(0), 1.8e9 + extra * 0.05);
    QCOMPARE(series.seconds(TrendCapacity - 1), 1.8e9 + (TrendCapacity + extra - 1) * 0.05);
    // What is drawn of it runs from the oldest kept to the newest.
    trend.show();
    QVERIFY(QTest::qWaitForWindowExposed(&trend));
    trend.redraw();
    // Moisture and voltage are separate graphs over the same times, so both have to start and end
    // alike.
    for (int g = 0; g < 2; ++g) {
        const auto data = trend.plot()->graph(g)->data();
        QCOMPARE(data->constBegin()->key, 1.8e9 + extra * 0.05);
        QCOMPARE((data->constEnd() - 1)->key, 1.8e9 + (TrendCapacity + extra - 1) * 0.05);
    }
}

void TestReadings::chartRedrawsCoalesced()
{
    Rig rig;
    TrendWindow &trend = rig.trend();
    trend.show();
    QVERIFY(QTest::qWaitForWindowExposed(&trend));
    QSignalSpy replots(trend.plot(), &QCustomPlot::afterReplot);
    rig.uploadMode();
    for (quint16 m = 0; m < 200; ++m)
        rig.port->receive(UploadFrame(1000 + m, 3000));
    // No turn of the event loop yet, so no redraw for any of the 200 frames; a single one then
    // shows them together.
    QCOMPARE(replots.count(), 0);
    QTRY_COMPARE(replots.count(), 1);
    QCOMPARE(trend.plot()->graph(0)->dataCount(), 200);
}

void TestReadings::chartPanZoomAndFollow()
{
    Rig rig;
    TrendWindow &trend = rig.trend();
    trend.show();
    QVERIFY(QTest::qWaitForWindowExposed(&trend));
    for (int i = 0; i <= 100; ++i)
        trend.add({1000.0 + i, 30.0 + i % 3, 3.0});
    trend.redraw();
    QCPAxis *time = trend.plot()->xAxis;
    QCOMPARE(time->range(), QCPRange(1000, 1100));
    // The values run from 30 to 32, and the axis leaves 0.1 beyond each end, a twentieth of that
    // span.
    QCOMPARE(trend.plot()->yAxis->range(), QCPRange(30 - 0.1, 32 + 0.1));

    QTest::keyClick(&trend, Qt::Key_Left);
    // One press moves the view by a tenth of its width, here 10 of 100, and ends the following of
    // new points.
    QCOMPARE(time->range(), QCPRange(990, 1090));
    QVERIFY(!trend.following());
    QTest::keyClick(&trend, Qt::Key_Plus);
    // Zooming in keeps the middle: 990 to 1090 has its centre at 1040, and 80 around that is 1000
    // to 1080.
    QCOMPARE(time->range().size(), 80.0);
    trend.add({1200.0, 30.0, 3.0});
    trend.redraw();
    // The point at 1200 is outside the view, which stays put because it no longer follows.
    QCOMPARE(time->range(), QCPRange(1000, 1080));

    QTest::keyClick(&trend, Qt::Key_Home);
    QVERIFY(trend.following());
    trend.redraw();
    QCOMPARE(time->range(), QCPRange(1000, 1200));

    // The clock set back: the point takes its place in time, the series stays in order.
    trend.add({1050.5, 40.0, 3.0});
    trend.redraw();
    const auto data = trend.plot()->graph(0)->data();
    QVERIFY(std::is_sorted(data->constBegin(), data->constEnd(),
                           [](const QCPGraphData &a, const QCPGraphData &b) { return a.key < b.key; }));
    // With false, findBegin() gives the first point at or after the time and not the one before
    // it, so this is the late point itself.
    QCOMPARE(trend.plot()->graph(0)->data()->findBegin(1050.5, false)->value, 40.0);
    // The voltage graph must get the inserted point as well.
    QCOMPARE(trend.plot()->graph(1)->dataCount(), trend.plot()->graph(0)->dataCount());
}

void TestReadings::chartPanAndZoomDrawnAtOnce_data()
{
    QTest::addColumn<bool>("drag");
    QTest::newRow("wheel") << false;
    QTest::newRow("drag") << true;
}

void TestReadings::chartPanAndZoomDrawnAtOnce()
{
    QFETCH(bool, drag);
    Rig rig;
    TrendWindow &trend = rig.trend();
    trend.show();
    QVERIFY(QTest::qWaitForWindowExposed(&trend));
    for (int i = 0; i < 100000; ++i)
        trend.add({1000.0 + i, 30.0 + i % 3, 3.0});
    trend.redraw();
    QCustomPlot *plot = trend.plot();
    QSignalSpy replots(plot, &QCustomPlot::afterReplot);
    const QPointF centre = plot->axisRect()->rect().center();
    if (drag) {
        QMouseEvent press(QEvent::MouseButtonPress, centre, plot->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &press);
        // Dragging right by a quarter of the width brings earlier times into view, so the upper
        // end falls below the last point.
        const QPointF to = centre + QPointF(plot->axisRect()->width() / 4.0, 0);
        // A move has no button of its own; the held left button in the second argument makes it a
        // drag.
        QMouseEvent move(QEvent::MouseMove, to, plot->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(plot, &move);
    } else {
        QWheelEvent wheel(centre, plot->mapToGlobal(centre), QPoint(), QPoint(0, 10 * 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        // sendEvent() returns after the handlers have run, which lets the count below tell an
        // immediate draw from a delayed one.
        QApplication::sendEvent(plot, &wheel);
    }
    // Drawn before the event returned: no pass of the event loop, no tick of the redraw timer.
    QCOMPARE(replots.count(), 1);
    QVERIFY(!trend.following());
    // What was drawn is the new range, out to the nearest point beyond each end.
    const QCPRange shown = plot->xAxis->range();
    // The last point is at 100999, so this shows that the view really moved or narrowed.
    QVERIFY(shown.upper < 100999);
    const TrendSeries &series = trend.series();
    const auto data = plot->graph(0)->data();
    // If the view ends at 75999.25, the last point drawn is the one at 76000, so the curve runs on
    // to the edge of the plot.
    QCOMPARE((data->constEnd() - 1)->key, series.seconds(series.firstAfter(shown.upper)));
    // After the drag the view begins before the first point, at 1000, so there is no earlier point
    // to draw; the zoomed view has one.
    if (shown.lower > 1000)
        QCOMPARE(data->constBegin()->key, series.seconds(series.firstFrom(shown.lower) - 1));
}

void TestReadings::chartReadoutAndPng()
{
    Rig rig;
    TrendWindow &trend = rig.trend();
    trend.show();
    QVERIFY(QTest::qWaitForWindowExposed(&trend));
    const double start = QDateTime(QDate(2026, 12, 31), QTime(8, 0)).toMSecsSinceEpoch() / 1000.0;
    for (int i = 0; i <= 60; ++i)
        trend.add({start + i, 20.0 + i * 0.25, 3.0 + i * 0.01});
    trend.redraw();
    QCustomPlot *plot = trend.plot();
    // The point 20 s in has 20 + 20 × 0.25 = 25.00 % and 3 + 20 × 0.01 = 3.20 V. Whole pixels may
    // land slightly off that time, yet the readout gives the time of the point.
    const QPoint at(int(plot->xAxis->coordToPixel(start + 20)), plot->height() / 2);
    QTest::mouseMove(plot, at);
    QTRY_COMPARE(trend.readout(), QStringLiteral("2026-12-31 08:00:20.000    土壤水分 25.00 %    电压 3.20 V"));

    rig.answer = rig.dir.filePath(QStringLiteral("trend.png"));
    trend.findChild<QPushButton *>(QStringLiteral("cmdExportPng"))->click();
    QCOMPARE(rig.requests.size(), 1);
    QVERIFY(rig.requests.first().suggestedPath.endsWith(QLatin1String(".png")));
    // The eight bytes every PNG file starts with, so the format is checked apart from the file
    // name.
    QCOMPARE(FileBytes(rig.answer).left(8), QByteArray("\x89PNG\r\n\x1A\n"));
    QCOMPARE(QImage(rig.answer).size(), plot->size());

    rig.answer = QStringLiteral("/nonexistent-folder-kx4816n/trend.png");
    trend.exportPng();
    // The export into a missing folder gives the first message; the successful one before it gave
    // none.
    QCOMPARE(rig.messages.size(), 1);
}

QTEST_MAIN(TestReadings)
#include "tst_readings.moc"
