/*
 * Checks that a spreadsheet program understands the log file as intended: times as dates, moisture
 * as a number, the rest as text in its own column. The test writes one good and one bad entry with
 * LogFile, has soffice convert the file, and reads the result with ReadRows, which hands each cell
 * element to ReadCell. It is skipped where soffice is not installed.
 */
#include "record/logfile.h"
#include "sensor/livereadings.h"
#include "sensor/receivedframe.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <QXmlStreamReader>
#include <QtTest>

// The log file as LibreOffice Calc imports it (UTF-8, comma-separated, double
// quotes): one conversion to flat OpenDocument, whose cells carry their types.
namespace {

struct Cell
{
    QString type; // office:value-type: string, float, date ...
    QString value; // office:date-value or office:value
    QString text;
};

using Rows = QList<QList<Cell>>;

// Expects the reader on a cell's start tag and leaves it on the matching end tag, so ReadRows goes
// straight on to the next cell.
Cell ReadCell(QXmlStreamReader &xml)
{
    const QXmlStreamAttributes attributes = xml.attributes();
    Cell cell{attributes.value(QStringLiteral("office:value-type")).toString(),
              attributes.hasAttribute(QStringLiteral("office:date-value"))
                  ? attributes.value(QStringLiteral("office:date-value")).toString()
                  : attributes.value(QStringLiteral("office:value")).toString(),
              {}};
    // Several paragraphs are joined without a separator. Other child elements are skipped whole,
    // so that their text does not end up in the cell's.
    while (xml.readNextStartElement()) {
        if (xml.qualifiedName() == QLatin1String("text:p"))
            cell.text += xml.readElementText(QXmlStreamReader::IncludeChildElements);
        else
            xml.skipCurrentElement();
    }
    return cell;
}

// A file that cannot be opened or parsed gives no rows, which the test's size check then reports.
Rows ReadRows(const QString &fodsPath)
{
    QFile file(fodsPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QXmlStreamReader xml(&file);
    Rows rows;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.qualifiedName() == QLatin1String("table:table-row")) {
            rows.append(QList<Cell>());
        } else if (xml.qualifiedName() == QLatin1String("table:table-cell") && !rows.isEmpty()) {
            // Equal neighbouring cells are stored once with a count. They are spread out again so
            // that an index in the list is a column number; without the attribute toInt gives 0,
            // raised here to 1.
            const int repeated =
                qMax(1, xml.attributes().value(QStringLiteral("table:number-columns-repeated")).toInt());
            const Cell cell = ReadCell(xml);
            for (int i = 0; i < repeated; ++i)
                rows.last().append(cell);
        }
    }
    return xml.hasError() ? Rows() : rows;
}

} // namespace

class TestSpreadsheet : public QObject
{
    Q_OBJECT

private slots:
    void calcReadsHeaderAndTimes();
};

void TestSpreadsheet::calcReadsHeaderAndTimes()
{
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        QSKIP("soffice is missing: scripts/install-deps installs libreoffice-calc-nogui");
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("log.csv"));
    {
        // The block ends the log's life before Calc opens the file.
        LogFile log;
        QCOMPARE(log.open(csv), 0);
        // Fixed offsets keep the result independent of the machine's time zone. The second one is
        // -12600 s, the half-hour zone UTC-03:30.
        const QDateTime east(QDate(2026, 12, 31), QTime(13, 5, 7, 42), Qt::OffsetFromUTC, 8 * 3600);
        const QDateTime west(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::OffsetFromUTC, -(3 * 3600 + 1800));
        const QByteArray bytes = QByteArray::fromHex("0103060D05");
        QCOMPARE(log.write({east, bytes, LiveKind, true, {}, LiveReading{3333, 3100, 1000}}).outcome, LogWrite::Written);
        // A comma and quotes inside the text would split or alter the column if the log did not
        // quote them.
        QCOMPARE(log.write({west, bytes, LiveKind, false, QStringLiteral("CRC错误, \"已丢弃\""), std::nullopt}).outcome,
                 LogWrite::Written);
    }

    QProcess calc;
    // A user profile inside the temporary folder keeps the conversion apart from the user's own
    // settings and from an office already running. In the import filter, 44 and 34 are the
    // character codes of the comma and the double quote.
    calc.start(soffice, {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
                         QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("fods"),
                         QStringLiteral("--infilter=CSV:44,34,76,1"), QStringLiteral("--outdir"), dir.path(), csv});
    QVERIFY(calc.waitForFinished(60000));
    QCOMPARE(calc.exitCode(), 0);

    const Rows rows = ReadRows(dir.filePath(QStringLiteral("log.fods")));
    // The header and the two entries; further rows are allowed.
    QVERIFY2(rows.size() >= 3, qPrintable(QString::number(rows.size())));
    const QStringList header{QStringLiteral("时间"), QStringLiteral("土壤水分(%)"), QStringLiteral("电压(V)"),
                             QStringLiteral("量程系数"), QStringLiteral("有效帧"), QStringLiteral("说明"),
                             QStringLiteral("接收数据"), QStringLiteral("时区")};
    QVERIFY(rows.at(0).size() >= header.size());
    for (int column = 0; column < header.size(); ++column)
        QCOMPARE(rows.at(0).at(column).text, header.at(column));

    const QList<Cell> &good = rows.at(1);
    const QList<Cell> &bad = rows.at(2);
    QVERIFY(good.size() >= header.size() && bad.size() >= header.size());
    // A time Calc failed to recognise would come in as a string.
    QCOMPARE(good.at(0).type, QStringLiteral("date"));
    // The wall time as written; Calc keeps no zone, hence the column of its own.
    QVERIFY2(good.at(0).value.startsWith(QLatin1String("2026-12-31T13:05:07")), qPrintable(good.at(0).value));
    QCOMPARE(good.at(1).type, QStringLiteral("float"));
    // The reading 3333 is in hundredths of a percent.
    QCOMPARE(good.at(1).value, QStringLiteral("33.33"));
    QCOMPARE(good.at(6).text, QStringLiteral("01 03 06 0D 05"));
    QCOMPARE(good.at(7).text, QStringLiteral("UTC+08:00"));
    // The offset must not be taken for a number or a time.
    QCOMPARE(good.at(7).type, QStringLiteral("string"));
    QCOMPARE(bad.at(0).type, QStringLiteral("date"));
    QVERIFY2(bad.at(0).value.startsWith(QLatin1String("2026-01-02T03:04:05")), qPrintable(bad.at(0).value));
    QCOMPARE(bad.at(5).text, QStringLiteral("CRC错误, \"已丢弃\""));
    QCOMPARE(bad.at(7).text, QStringLiteral("UTC-03:30"));
}

QTEST_GUILESS_MAIN(TestSpreadsheet)
#include "tst_spreadsheet.moc"
