/*
 * Drives the upload record through a real main window that was given a fake serial control, and
 * compares the record with the view that shows it. Text is appended to the record and reaches the
 * view later, either by an explicit flush or once the event loop runs. The tests check how little
 * is painted for new text, that a burst arrives whole, and what the clipboard gets.
 */
#include "fakeserialcontrol.h"
#include "app/frmmain.h"
#include "app/recordview.h"
#include "app/uploadrecord.h"

#include <QClipboard>
#include <QImage>
#include <QPaintEvent>
#include <QScreen>
#include <QScrollBar>
#include <QtTest>

namespace {

// The union of what a widget painted.
class PaintedRegion : public QObject
{
public:
    QRegion region;

    bool eventFilter(QObject *, QEvent *event) override
    {
        // Regions are added up because one change may arrive as several paint events.
        if (event->type() == QEvent::Paint)
            region += static_cast<QPaintEvent *>(event)->region();
        // The event goes on to the widget; returning true would stop the very painting being
        // measured.
        return false;
    }
};

// Lines of the record's width, every third one long enough to wrap.
QString Lines(int count)
{
    QString lines;
    // Lines(4) gives long lines for 0 and 3 and short ones for 1 and 2. The number at the start
    // makes a lost or swapped line show up in a comparison.
    for (int i = 0; i < count; ++i)
        lines += i % 3 == 0 ? QStringLiteral("%1 2026-12-31 08:00:00.000 湿度 12.34 电压 3000\r\n").arg(i)
                            : QStringLiteral("%1 line\r\n").arg(i);
    return lines;
}

// Lets the window paint what is pending.
void Settle()
{
    // Neither call waits for later events, so callers flush the record first.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

} // namespace

class TestUploadRecord : public QObject
{
    Q_OBJECT

private slots:
    void drawsOnlyWhatChanged_data();
    void drawsOnlyWhatChanged();
    void batchedButNoneLost_data();
    void batchedButNoneLost();
    void copiesAsATextBox_data();
    void copiesAsATextBox();
};

void TestUploadRecord::drawsOnlyWhatChanged_data()
{
    QTest::addColumn<int>("before");
    QTest::addColumn<bool>("scrolledBack");
    QTest::addColumn<QString>("arriving");
    // An upper bound in line heights, not an exact count. One short line is allowed 3 and two are
    // allowed 4, a slack of two; one wrapping line is allowed 5 and two are allowed 8, three rows
    // apiece with the same slack.
    QTest::addColumn<int>("paintedLines");

    const QString wrapping = QStringLiteral("2026-12-31 08:00:00.000 湿度 12.34 电压 3000 一行很长的记录\r\n");
    QTest::newRow("one line") << 100 << false << QStringLiteral("newest\r\n") << 3;
    QTest::newRow("a batch of two") << 100 << false << QStringLiteral("a\r\nnewest\r\n") << 4;
    QTest::newRow("a line that wraps") << 100 << false << wrapping << 5;
    QTest::newRow("at the cap: the oldest dropped") << UploadRecord::MaximumLines << false << QStringLiteral("newest\r\n") << 3;
    QTest::newRow("at the cap: a batch that wraps") << UploadRecord::MaximumLines << false << wrapping + wrapping << 8;
    // The bound of 1000 is deliberately loose: with 40 new lines the whole view may be redrawn,
    // and the row is there for the scroll position, the last line and the pixels.
    QTest::newRow("at the cap: more lines than the view holds") << UploadRecord::MaximumLines << false << Lines(40) << 1000;
    // With 0 allowed, a single painted pixel row fails, since an empty region has height 0.
    QTest::newRow("scrolled back: lines below the view") << 100 << true << QStringLiteral("newest\r\n") << 0;
}

// The view's pixels move with the text and only the new lines are drawn, yet
// what shows is what a repaint of the whole view shows.
void TestUploadRecord::drawsOnlyWhatChanged()
{
    QFETCH(int, before);
    QFETCH(bool, scrolledBack);
    QFETCH(QString, arriving);
    QFETCH(int, paintedLines);

    FrmMain window{std::unique_ptr<SerialControl>(new FakeSerialControl)};
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *view = window.findChild<RecordView *>(QStringLiteral("txtUp"));
    UploadRecord &record = window.uploadRecord();
    record.append(Lines(before));
    record.flush();
    QScrollBar *scroll = view->verticalScrollBar();
    if (scrolledBack)
        scroll->setValue(scroll->maximum() / 2);
    Settle();
    // Read after settling, so that layout and scrolling from the first fill are over.
    const int valueBefore = scroll->value();

    QWidget *viewport = view->viewport();
    PaintedRegion painted;
    // Installed only now, so that the painting of the first fill isn't counted.
    viewport->installEventFilter(&painted);
    record.append(arriving);
    record.flush();
    Settle();
    viewport->removeEventFilter(&painted);

    const int lineSpacing = view->lineHeight();
    // The bounding rectangle spans gaps too: one strip painted at the top and another at the
    // bottom count as the full height between them.
    QVERIFY2(painted.region.boundingRect().height() <= paintedLines * lineSpacing,
             qPrintable(QStringLiteral("%1 px painted, %2 px a line").arg(painted.region.boundingRect().height()).arg(lineSpacing)));
    // A reader who scrolled back keeps the place; a view at the end follows the newest line.
    QCOMPARE(scroll->value(), scrolledBack ? valueBefore : scroll->maximum());
    // The text ends in CRLF, so split leaves an empty last part. For "a\r\nnewest\r\n" there are
    // two CRLFs, and index 1 of the three parts is "newest".
    QCOMPARE(record.lines().line(record.lines().count() - 1), arriving.split(QStringLiteral("\r\n")).at(arriving.count(QStringLiteral("\r\n")) - 1));
    const QPoint at = viewport->mapTo(&window, QPoint());
    // Taken from the screen, so it holds the pixels that were moved as well as those drawn. The
    // grab below makes the viewport paint itself anew, and a wrongly moved strip would differ
    // between the two.
    const QImage shown = window.screen()->grabWindow(window.winId(), at.x(), at.y(), viewport->width(), viewport->height())
                             .toImage().convertToFormat(QImage::Format_RGB32);
    const QImage repainted = viewport->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, repainted);
}

void TestUploadRecord::batchedButNoneLost_data()
{
    QTest::addColumn<int>("lines");
    QTest::newRow("one") << 1;
    QTest::newRow("a burst") << 50;
    // The view is expected to show all 5000, so this count has to stay within
    // UploadRecord::MaximumLines.
    QTest::newRow("more than a screenful many times") << 5000;
}

// Every line is in the record at once, for saving; the view takes them together.
void TestUploadRecord::batchedButNoneLost()
{
    QFETCH(int, lines);
    FrmMain window{std::unique_ptr<SerialControl>(new FakeSerialControl)};
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *view = window.findChild<RecordView *>(QStringLiteral("txtUp"));
    const QString all = Lines(lines);
    // Skipping empty parts drops the one after the last CRLF, which would otherwise be appended as
    // a blank line.
    for (const QString &line : all.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        window.appendRecord(line + QStringLiteral("\r\n"));
    QCOMPARE(window.uploadRecord().text(), all);
    // Holds because no events have run since the first append; anything that runs the event loop
    // before this line could let the view take its text.
    QCOMPARE(view->shownLines(), 0);
    // Retries while running the event loop, which is what lets the batch reach the view.
    QTRY_COMPARE(view->shownLines(), lines);
    QCOMPARE(view->plainText(), QString(all).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    QCOMPARE(view->verticalScrollBar()->value(), view->verticalScrollBar()->maximum());
}

void TestUploadRecord::copiesAsATextBox_data()
{
    QTest::addColumn<QString>("lines");
    QTest::addColumn<QString>("copied");
    QTest::newRow("two lines") << "a 1 2 3\r\nb 4 5 6\r\n" << "a 1 2 3\nb 4 5 6\n";
    // Lines(1) is the long line numbered 0. If the view wraps it, the wrap must not become a line
    // break in the copy.
    QTest::newRow("a long line") << Lines(1) << Lines(1).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Select all and copy give the lines as the text box that held them gave them: each ending LF.
void TestUploadRecord::copiesAsATextBox()
{
    QFETCH(QString, lines);
    QFETCH(QString, copied);
    FrmMain window{std::unique_ptr<SerialControl>(new FakeSerialControl)};
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto *view = window.findChild<RecordView *>(QStringLiteral("txtUp"));
    window.appendRecord(lines);
    window.uploadRecord().flush();
    // Cleared so that text left by an earlier row can't make a failed copy pass.
    QApplication::clipboard()->clear();
    QTest::keySequence(view, QKeySequence::SelectAll);
    QTest::keySequence(view, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), copied);
}

QTEST_MAIN(TestUploadRecord)
#include "tst_uploadrecord.moc"
