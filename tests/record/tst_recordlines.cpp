/*
 * Checks a store of text lines that holds at most a given number and drops the oldest beyond it.
 * Numbers count lines since the start and go on rising as old ones fall out, while indexes count
 * from the oldest line still held. The tests append text in batches, then compare the counts, the
 * numbers, the text read back and the bytes saved.
 */
#include "record/recordlines.h"

#include <QBuffer>
#include <QtTest>

namespace {

// Lines from up to but not including to, so adjoining ranges join without a gap or a repeat.
QString Numbered(qint64 from, qint64 to)
{
    QString text;
    for (qint64 i = from; i < to; ++i)
        text += QStringLiteral("2026/12/31 05:06:07 %1 无效数据\r\n").arg(i);
    return text;
}

} // namespace

class TestRecordLines : public QObject
{
    Q_OBJECT

private slots:
    void keepsTheNewest_data();
    void keepsTheNewest();
    void textAsAppended_data();
    void textAsAppended();
    void clearKeepsNumbering();
};

void TestRecordLines::keepsTheNewest_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("appended");
    QTest::addColumn<int>("batch");
    QTest::newRow("below the cap") << 10 << 7 << 1;
    QTest::newRow("at the cap") << 10 << 10 << 3;
    QTest::newRow("one past the cap") << 10 << 11 << 1;
    QTest::newRow("wrapped many times") << 10 << 1005 << 7;
    QTest::newRow("a cap across chunks") << 5000 << 12345 << 1000;
    QTest::newRow("a batch longer than the cap") << 3 << 20 << 20;
}

void TestRecordLines::keepsTheNewest()
{
    QFETCH(int, capacity);
    QFETCH(int, appended);
    QFETCH(int, batch);
    RecordLines lines(capacity);
    for (int from = 0; from < appended; from += batch)
        lines.appendText(Numbered(from, qMin(appended, from + batch)));
    // With a cap of 10 and 11 lines appended, 10 are kept, the first is number 1 and the end
    // number is 11.
    const int kept = qMin(capacity, appended);
    QCOMPARE(lines.count(), kept);
    QCOMPARE(lines.endNumber(), appended);
    QCOMPARE(lines.firstNumber(), appended - kept);
    QCOMPARE(lines.text(0, lines.count(), u"\r\n"), Numbered(appended - kept, appended));
    // A single line comes without its end, hence the two characters chopped.
    for (int i : {0, kept / 2, kept - 1})
        QCOMPARE(lines.line(i), Numbered(appended - kept + i, appended - kept + i + 1).chopped(2));
}

void TestRecordLines::textAsAppended_data()
{
    QTest::addColumn<QStringList>("appends");
    QTest::addColumn<QString>("text");
    QTest::newRow("two lines") << QStringList{"a 1 2 3\r\n", "b 4 5 6\r\n"} << "a 1 2 3\r\nb 4 5 6\r\n";
    QTest::newRow("lines in one append") << QStringList{"a\r\nb\r\n"} << "a\r\nb\r\n";
    QTest::newRow("an empty line") << QStringList{"\r\n", "x\r\n"} << "\r\nx\r\n";
    QTest::newRow("a line without its end") << QStringList{"a"} << "a\r\n";
    QTest::newRow("Chinese and …") << QStringList{"无应答（请检查设备地址、波特率，以及传感器是否在休眠）\r\n", "0A …\r\n"}
                                   << "无应答（请检查设备地址、波特率，以及传感器是否在休眠）\r\n0A …\r\n";
    // An empty append adds no line, unlike a lone line end, which adds an empty one.
    QTest::newRow("nothing") << QStringList{""} << "";
}

// What saving writes (UTF-8) and what the window reads are the lines as they came.
void TestRecordLines::textAsAppended()
{
    QFETCH(QStringList, appends);
    QFETCH(QString, text);
    RecordLines lines(100);
    for (const QString &append : appends)
        lines.appendText(append);
    QCOMPARE(lines.text(0, lines.count(), u"\r\n"), text);
    QBuffer saved;
    saved.open(QIODevice::WriteOnly);
    QVERIFY(lines.write(saved));
    QCOMPARE(saved.data(), text.toUtf8());
}

void TestRecordLines::clearKeepsNumbering()
{
    RecordLines lines(10);
    lines.appendText(Numbered(0, 4));
    lines.clear();
    QCOMPARE(lines.count(), 0);
    QCOMPARE(lines.firstNumber(), 4);
    lines.appendText(Numbered(4, 5));
    QCOMPARE(lines.firstNumber(), 4);
    // Index 0 is now line number 4. The caller picks the line end, whatever the lines arrived
    // with.
    QCOMPARE(lines.text(0, 1, u"\n"), Numbered(4, 5).chopped(2) + QLatin1Char('\n'));
}

QTEST_MAIN(TestRecordLines)
#include "tst_recordlines.moc"
