/*
 * Compares whole parsed tables and whole optionals, so that a refusal (nullopt) and a table
 * without rows stay distinct. Rows are built by hand from one fixed moment, go through
 * BatchTableText and must come back equal from ParseBatchTable. The same rows then serve as the
 * history handed to a ProvisioningBatch, whose next address is checked. No window or device is
 * involved.
 */
#include "record/batchtable.h"

#include <QTimeZone>
#include <QtTest>

// A batch's table read back as written, what is refused, and where a batch goes on.
namespace {

// Five milliseconds and a fixed offset of eight hours make the written text the same on every
// machine, and show that milliseconds are padded to .005.
const QDateTime Noon(QDate(2026, 12, 31), QTime(12, 0, 0, 5), QTimeZone(8 * 3600));

// The minute only shifts the time: 1 gives 12:01:00.005, so rows that are otherwise alike still
// differ.
BatchRow Row(int old, int next, ProvisionFailure result, int minute = 0)
{
    return {Noon.addSecs(60 * minute), old, next, result};
}

const QByteArray Header = "\xEF\xBB\xBFtime,utc_offset,old_address,new_address,result\r\n";

} // namespace

class TestBatchTable : public QObject
{
    Q_OBJECT

private slots:
    void readsBackWhatItWrites();
    void refuses_data();
    void refuses();
    void nextAddress_data();
    void nextAddress();
};

void TestBatchTable::readsBackWhatItWrites()
{
    // Eight different results, so a result written under another's name, or read back as another,
    // breaks the comparison. An old address of 0 stands for a sensor whose address is not known.
    const QList<BatchRow> rows{Row(1, 10, ProvisionFailure::None),        Row(0, 11, ProvisionFailure::NotFound, 1),
                               Row(1, 11, ProvisionFailure::FindFailed, 2), Row(1, 11, ProvisionFailure::ChangeRefused, 3),
                               Row(1, 11, ProvisionFailure::NotTaken, 4),   Row(1, 11, ProvisionFailure::Vanished, 5),
                               Row(11, 11, ProvisionFailure::SettingsFailed, 6), Row(0, 11, ProvisionFailure::PortError, 7)};
    const QByteArray text = BatchTableText(rows);
    // The old address 0 is written as an empty field, hence the two commas in a row, and has to be
    // read back as 0.
    QVERIFY(text.contains("2026-12-31 12:01:00.005,UTC+08:00,,11,not-found\r\n"));
    QVERIFY(text.contains("2026-12-31 12:07:00.005,UTC+08:00,,11,line-failed\r\n"));
    QCOMPARE(ParseBatchTable(text), std::optional<QList<BatchRow>>(rows));
    // As a spreadsheet may save it again: without the byte order mark.
    QCOMPARE(ParseBatchTable(text.mid(3)), std::optional<QList<BatchRow>>(rows));
    // A header alone is a valid table without rows, not a refusal.
    QCOMPARE(ParseBatchTable(Header), std::optional<QList<BatchRow>>(QList<BatchRow>{}));
}

void TestBatchTable::refuses_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("another header") << QByteArray("\xEF\xBB\xBFtime,zone,address,moisture\r\n");
    // Apart from its missing line end this row is well formed; the rows below likewise spoil one
    // thing at a time, and one bad row refuses the whole text.
    QTest::newRow("no line end at the end") << Header + "2026-12-31 12:00:00.000,UTC+08:00,1,10,verified";
    // The missing byte order mark is not the reason here, since the reading test accepts a table
    // without one; the bare LF is.
    QTest::newRow("LF line ends") << QByteArray("time,utc_offset,old_address,new_address,result\n"
                                                "2026-12-31 12:00:00.000,UTC+08:00,1,10,verified\n");
    QTest::newRow("unknown result") << Header + "2026-12-31 12:00:00.000,UTC+08:00,1,10,done\r\n";
    // With the next row this marks the limits of a new address: 0 and 250 are refused, while
    // nextAddress below goes up to 247.
    QTest::newRow("address 250") << Header + "2026-12-31 12:00:00.000,UTC+08:00,1,250,verified\r\n";
    QTest::newRow("address 0") << Header + "2026-12-31 12:00:00.000,UTC+08:00,1,0,verified\r\n";
    QTest::newRow("no time") << Header + ",UTC+08:00,1,10,verified\r\n";
    QTest::newRow("zone as a time") << Header + "2026-12-31 12:00:00.000,08:00,1,10,verified\r\n";
    QTest::newRow("a column more") << Header + "2026-12-31 12:00:00.000,UTC+08:00,1,10,verified,x\r\n";
}

void TestBatchTable::refuses()
{
    QFETCH(QByteArray, text);
    QCOMPARE(ParseBatchTable(text), std::nullopt);
}

void TestBatchTable::nextAddress_data()
{
    QTest::addColumn<int>("first");
    QTest::addColumn<QList<BatchRow>>("rows");
    QTest::addColumn<int>("next"); // 0: none
    const ProvisionFailure ok = ProvisionFailure::None;
    const ProvisionFailure failed = ProvisionFailure::NotTaken;
    QTest::newRow("a new batch") << 10 << QList<BatchRow>{} << 10;
    QTest::newRow("after the last verified") << 10 << QList<BatchRow>{Row(1, 10, ok), Row(1, 11, ok)} << 12;
    // 10 is verified but 11 failed, so 11 is still free and is offered again.
    QTest::newRow("a failure gives the same again") << 10 << QList<BatchRow>{Row(1, 10, ok), Row(1, 11, failed)} << 11;
    QTest::newRow("only failures") << 10 << QList<BatchRow>{Row(1, 10, failed), Row(0, 10, ProvisionFailure::NotFound)}
                                   << 10;
    // The last verified row decides: 40 gives 41, although the batch was made with 1 as its first
    // address.
    QTest::newRow("resumed: after its last verified, not from first") << 1 << QList<BatchRow>{Row(1, 40, ok)} << 41;
    // The last verified address is 5, so the search starts at 6; 6 and 7 are already given, which
    // leaves 8.
    QTest::newRow("skipping addresses given") << 5 << QList<BatchRow>{Row(1, 6, ok), Row(1, 7, ok), Row(1, 5, ok)} << 8;
    QTest::newRow("the last address") << 246 << QList<BatchRow>{Row(1, 246, ok)} << 247;
    // 247 is the end of the range: there is no wrapping round to lower addresses, and the answer
    // is nullopt.
    QTest::newRow("past the last address") << 247 << QList<BatchRow>{Row(1, 247, ok)} << 0;
}

void TestBatchTable::nextAddress()
{
    QFETCH(int, first);
    QFETCH(QList<BatchRow>, rows);
    QFETCH(int, next);
    ProvisioningBatch batch(first);
    batch.resume(rows);
    // The column's 0 is turned into nullopt here; it is free for that because 0 is not an address
    // a batch gives.
    QCOMPARE(batch.nextAddress(), next ? std::optional<quint8>(quint8(next)) : std::nullopt);
}

QTEST_GUILESS_MAIN(TestBatchTable)
#include "tst_batchtable.moc"
