/*
 * Runs ParseLineSettings over good and bad texts of baud rate, parity, data bits and stop bits,
 * then over what LineSettingsText writes, so that writer and reader stay in step. Each _data slot
 * fills a table, and the slot of the same name runs once per row. No port is opened; the
 * QSerialPort enums serve only as expected values.
 */
#include "serial/linesettings.h"

#include <QtTest>

class TestLineSettings : public QObject
{
    Q_OBJECT

private slots:
    void parse_data();
    void parse();
    void sensorLine_data();
    void sensorLine();
};

void TestLineSettings::parse_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("baudRate");
    QTest::addColumn<int>("parity");
    QTest::addColumn<int>("dataBits");
    QTest::addColumn<int>("stopBits");

    const int none = QSerialPort::NoParity;
    const int one = QSerialPort::OneStop;
    QTest::newRow("9600,N,8,1") << "9600,N,8,1" << true << 9600 << none << 8 << one;
    QTest::newRow("19200,N,8,1") << "19200,N,8,1" << true << 19200 << none << 8 << one;
    QTest::newRow("2400,N,8,1") << "2400,N,8,1" << true << 2400 << none << 8 << one;
    // A lower-case parity letter counts too: e reads as EvenParity.
    QTest::newRow("4800,e,7,2") << "4800,e,7,2" << true << 4800 << int(QSerialPort::EvenParity)
                                << 7 << int(QSerialPort::TwoStop);
    QTest::newRow("1200,O,5,1.5") << "1200,O,5,1.5" << true << 1200 << int(QSerialPort::OddParity)
                                  << 5 << int(QSerialPort::OneAndHalfStop);
    QTest::newRow("blanks around fields") << " 9600 , M , 8 , 1 " << true << 9600
                                          << int(QSerialPort::MarkParity) << 8 << one;
    QTest::newRow("S parity") << "9600,S,8,1" << true << 9600 << int(QSerialPort::SpaceParity) << 8
                              << one;

    // These fail on the number of fields, a baud rate that is no number above 0, a parity that is
    // not one known letter, data bits outside 5 to 8, unknown stop bits or a wrong separator. The
    // zeros are fillers: parse() returns before it compares them.
    for (const char *bad : {"", "9600", "9600,N,8", "9600,N,8,1,0", "fast,N,8,1", "0,N,8,1",
                            "-9600,N,8,1", "9600,X,8,1", "9600,NN,8,1", "9600,N,9,1", "9600,N,4,1",
                            "9600,N,8,3", "9600;N;8;1"})
        QTest::newRow(qPrintable(QStringLiteral("bad \"%1\"").arg(QLatin1String(bad))))
            << QString::fromLatin1(bad) << false << 0 << 0 << 0 << 0;
}

void TestLineSettings::parse()
{
    QFETCH(QString, text);
    QFETCH(bool, valid);

    const std::optional<LineSettings> line = ParseLineSettings(text);
    QCOMPARE(line.has_value(), valid);
    if (!valid)
        return;
    // QTEST fetches the column by name and needs its exact type, hence int() around the enums.
    QTEST(int(line->baudRate), "baudRate");
    QTEST(int(line->parity), "parity");
    QTEST(int(line->dataBits), "dataBits");
    QTEST(int(line->stopBits), "stopBits");
}

void TestLineSettings::sensorLine_data()
{
    QTest::addColumn<int>("baud");
    for (int baud : {1200, 2400, 4800, 9600, 19200, 115200})
        QTest::addRow("%d", baud) << baud;
}

// What the window, the finder and the CLI hand to the port must read back as the sensor's line.
void TestLineSettings::sensorLine()
{
    QFETCH(int, baud);
    const std::optional<LineSettings> line = ParseLineSettings(LineSettingsText(baud));
    // Ends the test on an empty result, which the lines below would dereference.
    QVERIFY(line);
    QCOMPARE(line->baudRate, baud);
    QCOMPARE(line->parity, QSerialPort::NoParity);
    QCOMPARE(line->dataBits, QSerialPort::Data8);
    QCOMPARE(line->stopBits, QSerialPort::OneStop);
}

QTEST_GUILESS_MAIN(TestLineSettings)
#include "tst_linesettings.moc"
