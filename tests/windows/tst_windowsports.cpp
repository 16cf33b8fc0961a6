/*
 * Follows a COM number through the port code: to a device name, to the name QSerialPort is given,
 * to a description, and to the words for a failed open. Most steps are tested alone on a fixed
 * port list or a given error, so no serial hardware is needed. The last test runs them together
 * through QSerialPortControl. Links made in initTestCase stay in place throughout, to show that
 * they have no effect here.
 */
#include "failurewords.h"
#include "serial/openfailure.h"
#include "serial/portfolder.h"
#include "app/portdescription.h"
#include "serial/portresolver.h"
#include "serial/qserialportcontrol.h"

#include <QTemporaryDir>
#include <QtTest>

// kx_serial as a Windows build has it (its _win files), run on Windows inputs: a port list as
// Windows gives it, the names a user types, the errors QSerialPort reports there.
namespace {

// The texts are name, description, manufacturer and serial number, in the order PortDescription
// shows them; the flag is set for the USB adapters. The gaps in the numbers matter: 4 and 5 are
// unlisted, and 31 lies above 25.
const QList<ListedPort> WindowsPorts{
    {QStringLiteral("COM1"), QStringLiteral("通信端口"), QStringLiteral("(标准端口类型)"), {}, false},
    {QStringLiteral("COM3"), QStringLiteral("USB-SERIAL CH340"), QStringLiteral("wch.cn"), {}, true},
    {QStringLiteral("COM31"), QStringLiteral("USB Serial Port"), QStringLiteral("FTDI"), QStringLiteral("A10K1234"), true},
};

} // namespace

class TestWindowsPorts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void comnIsTheSystemsComn_data();
    void comnIsTheSystemsComn();
    void namesTakeTheDevicePrefix_data();
    void namesTakeTheDevicePrefix();
    void describesWhatWindowsLists_data();
    void describesWhatWindowsLists();
    void openErrorsSayWhy_data();
    void openErrorsSayWhy();
    void missingComPortFailsToOpen_data();
    void missingComPortFailsToOpen();

private:
    // A member, so that the folder and its links last until the final test and are then removed.
    QTemporaryDir m_runtime;
};

// Runs once before the tests; if a check fails here, none of them runs.
void TestWindowsPorts::initTestCase()
{
    // Links in the port folder decide COMn on Unix; on Windows they must change nothing.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    // The variable is set before the folder is asked for, so that the links go into the test's own
    // directory.
    QVERIFY(QDir().mkpath(PortFolder()));
    // Port 4 is linked but not listed, while 31 is both, so the tests meet a link in either case.
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), PortLinkPath(4)));
    QVERIFY(QFile::link(QStringLiteral("/dev/null"), PortLinkPath(31)));
}

void TestWindowsPorts::comnIsTheSystemsComn_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("device");
    // A rule that numbered the USB adapters in turn would give COM3 for 1.
    QTest::newRow("COM1, though COM3 is the first USB adapter listed") << 1 << "COM1";
    QTest::newRow("COM4, though a link names it") << 4 << "COM4";
    QTest::newRow("COM31, above the list's 25") << 31 << "COM31";
}

void TestWindowsPorts::comnIsTheSystemsComn()
{
    QFETCH(int, number);
    QFETCH(QString, device);
    QCOMPARE(ResolvePortDevice(number, WindowsPorts), device);
    // Without a list the answer must be the same, as the name comes from the number alone.
    QCOMPARE(ResolvePortDevice(number), device);
}

void TestWindowsPorts::namesTakeTheDevicePrefix_data()
{
    QTest::addColumn<QString>("given");
    QTest::addColumn<QString>("opened"); // what QSerialPort::setPortName gets
    QTest::newRow("COM3") << "COM3" << R"(\\.\COM3)";
    QTest::newRow("COM31: CreateFile finds it only by the prefixed name") << "COM31" << R"(\\.\COM31)";
    // The prefix is added and the case is kept: com31 does not become COM31.
    QTest::newRow("com31: QSerialPort prefixes upper-case COM only") << "com31" << R"(\\.\com31)";
    QTest::newRow("prefixed already") << R"(\\.\COM31)" << R"(\\.\COM31)";
    // The slashes are turned into backslashes, and no second prefix is added.
    QTest::newRow("prefixed with slashes") << "//./COM31" << R"(\\.\COM31)";
    QTest::newRow("com0com's own name") << "CNCA0" << R"(\\.\CNCA0)";
}

void TestWindowsPorts::namesTakeTheDevicePrefix()
{
    QFETCH(QString, given);
    QFETCH(QString, opened);
    QCOMPARE(SerialPortName(given), opened);
}

void TestWindowsPorts::describesWhatWindowsLists_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("description");
    // The list has no serial number for this port, so its line is left out instead of being shown
    // empty.
    QTest::newRow("built-in port") << 1 << "COM1\n通信端口\n厂商 (标准端口类型)";
    QTest::newRow("USB adapter without serial number") << 3 << "COM3\nUSB-SERIAL CH340\n厂商 wch.cn";
    QTest::newRow("above COM25, every field") << 31 << "COM31\nUSB Serial Port\n厂商 FTDI\n序列号 A10K1234";
    QTest::newRow("not listed") << 5 << "无设备";
    // Port 4 has a link from initTestCase, yet reads the same as 5, which has neither link nor
    // entry.
    QTest::newRow("not listed, though a link names it") << 4 << "无设备";
}

void TestWindowsPorts::describesWhatWindowsLists()
{
    QFETCH(int, number);
    QFETCH(QString, description);
    QCOMPARE(PortDescription(number, WindowsPorts), description);
}

void TestWindowsPorts::openErrorsSayWhy_data()
{
    QTest::addColumn<QSerialPort::SerialPortError>("error");
    QTest::addColumn<QString>("chinese");
    QTest::addColumn<QString>("english");
    QTest::newRow("access denied: another program holds it")
        << QSerialPort::PermissionError << "COM3: 串口正被其他程序占用" << "COM3: in use by another program";
    QTest::newRow("file not found") << QSerialPort::DeviceNotFoundError << "COM3: 系统中没有这个串口"
                                    << "COM3: no such COM port";
    // OpenError gets a vaguer text than PermissionError: the port is busy, with no word of another
    // program.
    QTest::newRow("driver refuses") << QSerialPort::OpenError << "COM3: 串口正被占用" << "COM3: the port is busy";
    QTest::newRow("anything else: the system's words")
        << QSerialPort::UnknownError << "COM3: Unknown error" << "COM3: Unknown error";
}

void TestWindowsPorts::openErrorsSayWhy()
{
    QFETCH(QSerialPort::SerialPortError, error);
    QFETCH(QString, chinese);
    QFETCH(QString, english);
    // The system's words are passed in every row but may show up only for UnknownError; in the
    // other rows the kind decides the text.
    const OpenFailureCause cause{OpenErrorKind(error, QStringLiteral("COM3")), QStringLiteral("COM3"), 3,
                                 QStringLiteral("Unknown error")};
    QCOMPARE(OpenFailureText(cause), chinese);
    QCOMPARE(OpenFailureReason(cause), english);
}

void TestWindowsPorts::missingComPortFailsToOpen_data()
{
    QTest::addColumn<FailureWords>("words");
    QTest::addColumn<QString>("failure");
    // Both rows cause the same failure; only the language asked of FailureText differs.
    QTest::newRow("the window's words") << FailureWords::Chinese << "COM31: 系统中没有这个串口";
    QTest::newRow("kx4816n-cli's words") << FailureWords::English << "COM31: no such COM port";
}

// The whole open: COM31 resolved, prefixed, refused (no such device here either), explained.
void TestWindowsPorts::missingComPortFailsToOpen()
{
    QFETCH(FailureWords, words);
    QFETCH(QString, failure);
    QSerialPortControl control;
    control.setCommPort(31);
    // The failed open must also leave the port reported as closed, and the reason is read from the
    // control afterwards.
    QVERIFY(!control.setPortOpen(true));
    QVERIFY(!control.PortOpen());
    QCOMPARE(control.DevicePath(), QStringLiteral("COM31"));
    QCOMPARE(FailureText(control, words), failure);
}

QTEST_GUILESS_MAIN(TestWindowsPorts)
#include "tst_windowsports.moc"
