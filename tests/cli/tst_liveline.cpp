#include "cli/liveline.h"
#include "cli/recordwriter.h"
#include "sensor/livereadings.h"
#include "sensor/registermap.h"

#include <QtTest>

// kx4816n-cli read writes its lines through LiveLine; RecordWriter, which
// writes every other command's records, is what each line must equal byte for byte.
namespace {

const char *const Keys[] = {"moisture", "voltage", "range", "mode", "wake", "sleep"};

QByteArray Written(OutputFormat format, const QList<Record> &records)
{
    QByteArray bytes;
    QTextStream out(&bytes);
    RecordWriter writer(out, format);
    for (const Record &record : records)
        writer.write(record);
    return bytes;
}

// The record as kx4816n-cli read built it through RecordWriter.
Record ReadRecord(const WallTime &when, const QByteArray &reply)
{
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(when.msecs, Qt::OffsetFromUTC, when.offsetSeconds);
    Record record{{QStringLiteral("time"), local.toUTC().toString(Qt::ISODateWithMs), false, local},
                  {QStringLiteral("address"), QString::number(quint8(reply.at(0))), true}};
    for (const ValueWrite &value : DecodeLiveValues(reply, 0).texts)
        if (value.index < LiveRegisterCount)
            record << Field{QLatin1String(Keys[value.index]), value.text, true};
    return record;
}

} // namespace

Q_DECLARE_METATYPE(OutputFormat)

class TestLiveLine : public QObject
{
    Q_OBJECT

private slots:
    void asRecordWriterWritesIt_data();
    void asRecordWriterWritesIt();
};

void TestLiveLine::asRecordWriterWritesIt_data()
{
    QTest::addColumn<OutputFormat>("format");
    QTest::addColumn<qint64>("msecs");
    QTest::addColumn<int>("offset");
    QTest::addColumn<QByteArray>("reply");

    // 01 03 0C, moisture 3335, voltage 3100, range 1000, mode 0, wake 10, sleep 360 (the simulator's first reply).
    const QByteArray plain = QByteArray::fromHex("01030C0D070C1C03E80000000A0168344F");
    // Moisture 65535 (-0.01), voltage 65535 (-0.001 V, -0.00), range 1005 (a half hundredth), at address 247; its CRC is not looked at.
    const QByteArray edges = QByteArray::fromHex("F7030CFFFFFFFF03ED0001FFFF00000000");
    const qint64 newYear = 1798761599999;  // 2026-12-31T23:59:59.999Z
    const qint64 leapDay = 951782400007;   // 2000-02-29T00:00:00.007Z
    for (const auto &[name, format] : {std::pair{"text", OutputFormat::Text}, std::pair{"csv", OutputFormat::Csv},
                                       std::pair{"json", OutputFormat::Json}}) {
        QTest::addRow("%s, UTC", name) << format << newYear << 0 << plain;
        QTest::addRow("%s, +08:00 into the next year", name) << format << newYear << 8 * 3600 << plain;
        QTest::addRow("%s, -03:30 back to the day before", name) << format << leapDay << -(3 * 3600 + 1800) << edges;
    }
}

void TestLiveLine::asRecordWriterWritesIt()
{
    QFETCH(OutputFormat, format);
    QFETCH(qint64, msecs);
    QFETCH(int, offset);
    QFETCH(QByteArray, reply);
    const WallTime first{msecs, offset};
    const WallTime second{msecs + 1234, offset};
    LiveLine line(format);

    QByteArray lines = line.format(first, quint8(reply.at(0)), reply).toByteArray();
    lines += line.format(second, quint8(reply.at(0)), reply).toByteArray();

    QCOMPARE(lines, Written(format, {ReadRecord(first, reply), ReadRecord(second, reply)}));
}

QTEST_GUILESS_MAIN(TestLiveLine)
#include "tst_liveline.moc"
