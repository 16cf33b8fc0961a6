/*
 * Writes made-up transaction results to a FleetLog in a temporary folder and compares the
 * resulting files byte for byte. open takes a path, the way of splitting and the addresses; write
 * then picks the file by address and reports the path it used. With OneFile that is the path
 * given, with PerSensor a name derived from it by SensorLogPath. The log is closed before its
 * files are read.
 */
#include "record/fleetlog.h"
#include "record/readingline.h"
#include "modbus/transaction.h"
#include "filebytes.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

// The 多传感器 log: one file for every sensor, or one per sensor, each line in
// the form of kx4816n-cli watch's CSV.
namespace {

// Half past eight at +08:00 is 00:30 UTC, so the expected lines carry 00:30:00.250Z with the
// offset in a column of its own.
const QDateTime At(QDate(2026, 5, 1), QTime(8, 30, 0, 250), QTimeZone(8 * 3600));
const QByteArray Header = "\xEF\xBB\xBFtime,utc_offset,address,moisture,voltage,range,mode,status\r\n";

// The hex holds address, function, byte count and data without the two CRC bytes: 3 + 12 = 15
// bytes.
TransactionResult Answered(const char *hex)
{
    TransactionResult result;
    result.status = TransactionResult::Done;
    result.reply = QByteArray::fromHex(hex);
    return result;
}

// Address 3: 33.35 %, 3.105 V, 1.000, mode 0; address 5: 38.35 %, 3.080 V.
const TransactionResult Three = Answered("03030C0D070C2103E800000000000A0168");
// 0E FB is 3835, written as 38.35, and 0C 08 is 3080, written as 3.08.
const TransactionResult Five = Answered("05030C0EFB0C0803E800000000000A0168");

TransactionResult Silent()
{
    // A result left at its defaults; the log writes it as no-answer with the five value fields
    // before the status cut down to nothing between their commas.
    return {};
}

} // namespace

class TestFleetLog : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void oneFileHoldsEverySensor();
    void eachSensorHasItsFile();
    void sensorLogPaths_data();
    void sensorLogPaths();
    void aFolderThatIsNotThereIsNamed();
    void goesOnUnderTheHeaderItFound();

private:
    // Made anew by init for each test, which also removes the previous folder with its files, so
    // directory listings show one test's files.
    std::unique_ptr<QTemporaryDir> m_folder;
};

void TestFleetLog::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
}

void TestFleetLog::oneFileHoldsEverySensor()
{
    FleetLog log;
    const QString path = m_folder->filePath(QStringLiteral("fleet.csv"));
    QString failed;
    QCOMPARE(log.open(path, FleetLog::Split::OneFile, {3, 5, 9}, &failed), 0);
    QCOMPARE(log.write(At, 3, Three).write.outcome, LogWrite::Written);
    // The result carries the path written to as well as the outcome, which is how a caller learns
    // the file of a sensor.
    QCOMPARE(log.write(At, 5, Five).path, path);
    log.write(At.addSecs(1), 9, Silent());
    log.close();
    // 0C 21 is 3105, or 3.105 V, and is written as 3.11: the half is rounded up.
    QCOMPARE(FileBytes(path), Header + "2026-05-01T00:30:00.250Z,+08:00,3,33.35,3.11,1.00,0,ok\r\n"
                                     "2026-05-01T00:30:00.250Z,+08:00,5,38.35,3.08,1.00,0,ok\r\n"
                                     "2026-05-01T00:30:01.250Z,+08:00,9,,,,,no-answer\r\n");
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList{"fleet.csv"});
}

// Files of the listed addresses come at once; one added later at its first line.
void TestFleetLog::eachSensorHasItsFile()
{
    FleetLog log;
    const QString path = m_folder->filePath(QStringLiteral("fleet.csv"));
    QString failed;
    QCOMPARE(log.open(path, FleetLog::Split::PerSensor, {3, 5}, &failed), 0);
    QCOMPARE(QDir(m_folder->path()).entryList(QDir::Files), QStringList({"fleet-3.csv", "fleet-5.csv"}));
    log.write(At, 3, Three);
    log.write(At, 5, Five);
    // Address 9 was not named to open, so its file, header included, is made by this write.
    QCOMPARE(log.write(At.addSecs(1), 9, Silent()).path, m_folder->filePath(QStringLiteral("fleet-9.csv")));
    // Going back to sensor 3 after two others must append to its file, not begin it again.
    log.write(At.addSecs(2), 3, Three);
    log.close();
    QCOMPARE(FileBytes(m_folder->filePath(QStringLiteral("fleet-3.csv"))),
             Header + "2026-05-01T00:30:00.250Z,+08:00,3,33.35,3.11,1.00,0,ok\r\n"
                      "2026-05-01T00:30:02.250Z,+08:00,3,33.35,3.11,1.00,0,ok\r\n");
    QCOMPARE(FileBytes(m_folder->filePath(QStringLiteral("fleet-5.csv"))),
             Header + "2026-05-01T00:30:00.250Z,+08:00,5,38.35,3.08,1.00,0,ok\r\n");
    QCOMPARE(FileBytes(m_folder->filePath(QStringLiteral("fleet-9.csv"))),
             Header + "2026-05-01T00:30:01.250Z,+08:00,9,,,,,no-answer\r\n");
    // With one file per sensor the given path serves as a pattern for names and is not created
    // itself.
    QVERIFY(!QFile::exists(path));
}

void TestFleetLog::sensorLogPaths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("sensor");
    QTest::newRow("csv") << "/data/east.csv" << "/data/east-12.csv";
    // The address goes before the last dot, so .2026 stays part of the name; without a suffix it
    // goes at the end.
    QTest::newRow("dots in the name") << "/data/east.2026.csv" << "/data/east.2026-12.csv";
    QTest::newRow("no suffix") << "/data/east" << "/data/east-12";
}

void TestFleetLog::sensorLogPaths()
{
    QFETCH(QString, path);
    QFETCH(QString, sensor);
    QCOMPARE(SensorLogPath(path, 12), sensor);
}

void TestFleetLog::aFolderThatIsNotThereIsNamed()
{
    FleetLog log;
    const QString path = m_folder->filePath(QStringLiteral("gone/fleet.csv"));
    QString failed;
    QVERIFY(log.open(path, FleetLog::Split::PerSensor, {3, 5}, &failed) != 0);
    // The file named is the one derived for the first address, not the path that was passed in,
    // and the log is left closed.
    QCOMPARE(failed, m_folder->filePath(QStringLiteral("gone/fleet-3.csv")));
    QVERIFY(!log.isOpen());
}

// A file kx4816n-cli watch began goes on under its header, the header not written twice.
void TestFleetLog::goesOnUnderTheHeaderItFound()
{
    const QString path = m_folder->filePath(QStringLiteral("watch.csv"));
    const QByteArray begun = Header + "2026-05-01T00:29:00.250Z,+08:00,3,33.30,3.11,1.00,0,ok\r\n";
    {
        // The block ends the file's life here, so its bytes are flushed to disk before the log
        // opens the same path.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(begun);
    }
    FleetLog log;
    QString failed;
    QCOMPARE(log.open(path, FleetLog::Split::OneFile, {3}, &failed), 0);
    log.write(At, 3, Three);
    log.close();
    QCOMPARE(FileBytes(path), begun + "2026-05-01T00:30:00.250Z,+08:00,3,33.35,3.11,1.00,0,ok\r\n");
}

QTEST_GUILESS_MAIN(TestFleetLog)
#include "tst_fleetlog.moc"
