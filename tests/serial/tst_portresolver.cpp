/*
 * Checks how a COMn number becomes a device: a link in the port folder wins, and without one the
 * number counts through the listed ports, USB adapters first and consoles left out. The early
 * tests use this machine's own port list; later ones pass a fixed list in, so the numbering there
 * does not depend on the hardware. All share the runtime folder of m_links, where links stay from
 * one test to the next. Console names and the folder check are tested on given values alone.
 */
#include "portlinks.h"
#include "serial/portnames.h"
#include "app/portdescription.h"
#include "serial/portresolver.h"
#include "serial/runtimefolder.h"

#include <QSerialPortInfo>
#include <QtTest>

#include <algorithm>

Q_DECLARE_METATYPE(ListedPort)
Q_DECLARE_METATYPE(FolderFacts)

class TestPortResolver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void linkGivesItsDevice_data();
    void linkGivesItsDevice();
    void danglingLinkGivesItsTarget();
    // Has to run before the tests that link numbers from 4 to 24: the link that the identity test
    // leaves at 4 would outrank the list.
    void withoutLinkTheSystemListCounts();
    void listedAheadOnceAsListedNow();
    void usbAdaptersCountFirst_data();
    void usbAdaptersCountFirst();
    void describesTheDeviceBehindEachNumber_data();
    void describesTheDeviceBehindEachNumber();
    void identityOfTheDeviceBehindEachNumber_data();
    void identityOfTheDeviceBehindEachNumber();
    void consolesFromTheKernelsList_data();
    void consolesFromTheKernelsList();
    void privateFolder_data();
    void privateFolder();

private:
    QString device() const { return m_links.runtimePath() + QStringLiteral("/dev/ttyRS485"); }

    // Built with the test object, so XDG_RUNTIME_DIR is set before the first slot asks for a link
    // path.
    PortLinks m_links;
};

void TestPortResolver::initTestCase()
{
    QDir().mkpath(m_links.runtimePath() + QStringLiteral("/dev"));
    QDir().mkpath(m_links.runtimePath() + QStringLiteral("/by-id"));
    QFile file(device());
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Gives COM25 a chain of two links to follow before it reaches device().
    QVERIFY(QFile::link(device(), m_links.runtimePath() + QStringLiteral("/by-id/usb-adapter")));
}

void TestPortResolver::linkGivesItsDevice_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("target");

    QTest::newRow("absolute") << 1 << device();
    // A relative target counts from the link's own folder, so ../../ reaches runtimePath() only
    // while the port folder lies two levels below it.
    QTest::newRow("relative to the port folder") << 2 << QStringLiteral("../../dev/ttyRS485");
    QTest::newRow("through another link") << 25 << m_links.runtimePath() + QStringLiteral("/by-id/usb-adapter");
}

void TestPortResolver::linkGivesItsDevice()
{
    QFETCH(int, number);
    QFETCH(QString, target);

    QVERIFY(m_links.link(number, target));
    QCOMPARE(ResolvePortDevice(number), device());
}

void TestPortResolver::danglingLinkGivesItsTarget()
{
    // Nothing exists at this path; the resolver still has to return it, not an empty string.
    const QString missing = m_links.runtimePath() + QStringLiteral("/dev/ttyUSB9");
    QVERIFY(m_links.link(3, missing));
    QCOMPARE(ResolvePortDevice(3), missing);
}

void TestPortResolver::withoutLinkTheSystemListCounts()
{
    QStringList usb;
    QStringList others;
    const QStringList consoles = ConsoleDevices(ActiveConsoles());
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts())
        if (!consoles.contains(port.systemLocation()))
            (port.hasVendorIdentifier() ? usb : others) << port.systemLocation();
    std::sort(usb.begin(), usb.end());
    std::sort(others.begin(), others.end());
    const QStringList listed = usb + others;

    // Numbers 4 to 24 have no link: COMn is the n-th listed port, and past
    // the list a name that no port opens.
    for (int number = 4; number <= 24; ++number) {
        // Linked numbers still use up their places: COM4 is listed.at(3), although 1 to 3 have
        // links from the tests before. With three ports or fewer it is already past the list.
        const QString expected = number <= listed.size() ? listed.at(number - 1) : QString();
        QCOMPARE(ResolvePortDevice(number), expected);
    }
}

void TestPortResolver::listedAheadOnceAsListedNow()
{
    const auto devices = [](const QList<ListedPort> &ports) {
        QStringList names;
        for (const ListedPort &port : ports)
            names << port.device;
        return names;
    };
    // The reference for both calls below, so the test holds only while no port comes or goes as it
    // runs.
    const QStringList now = devices(SystemPorts());
    ListSystemPortsAhead();
    QCOMPARE(devices(SystemPorts()), now);
    // Taken once: the next call lists again.
    QCOMPARE(devices(SystemPorts()), now);
}

namespace {

// Built-in and USB ports mixed, in no order, as a PC may list them.
const QList<ListedPort> MixedPorts{
    {QStringLiteral("/dev/ttyS1"), {}, {}, {}, false},
    {QStringLiteral("/dev/ttyUSB1"), QStringLiteral("USB-Serial Controller"), QStringLiteral("Prolific"), {}, true},
    {QStringLiteral("/dev/ttyS0"), QStringLiteral("ttyS0"), {}, {}, false},
    {QStringLiteral("/dev/ttyACM0"), {}, {}, {}, true},
    {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FT232R USB UART"), QStringLiteral("FTDI"),
     QStringLiteral("A50285BI"), true},
};

// The last flag marks the kernel's console; MixedPorts leaves it unset. Kept out of that list so
// that a test can add it and show that the numbers do not shift.
const ListedPort ConsolePort{QStringLiteral("/dev/ttyS2"), QStringLiteral("ttyS2"), {}, {}, false, true};

} // namespace

void TestPortResolver::usbAdaptersCountFirst_data()
{
    QTest::addColumn<QList<ListedPort>>("listed");
    QTest::addColumn<int>("linked");      // COMn with a link to device(), 0: none
    QTest::addColumn<QStringList>("devices"); // COM1 onward
    // Adapters in path order, then built-in ports in path order. The sixth entry is COM6, one past
    // the five ports.
    const QStringList mixed{"/dev/ttyACM0", "/dev/ttyUSB0", "/dev/ttyUSB1", "/dev/ttyS0", "/dev/ttyS1", ""};
    QTest::newRow("mixed") << MixedPorts << 0 << mixed;
    QTest::newRow("one adapter beside ttyS0")
        << QList<ListedPort>{MixedPorts.at(2), MixedPorts.at(4)} << 0 << QStringList{"/dev/ttyUSB0", "/dev/ttyS0", ""};
    QTest::newRow("built-in only") << QList<ListedPort>{MixedPorts.at(0), MixedPorts.at(2)} << 0
                                   << QStringList{"/dev/ttyS0", "/dev/ttyS1", ""};
    QTest::newRow("none") << QList<ListedPort>{} << 0 << QStringList{""};
    // Requests written into the kernel's console would reach whoever reads it.
    QTest::newRow("the console's port is not numbered")
        << QList<ListedPort>{ConsolePort, MixedPorts.at(0)} << 0 << QStringList{"/dev/ttyS1", ""};
    // The link replaces one entry and moves no other: COM2 was /dev/ttyUSB0, which now has no
    // number, while COM3 stays /dev/ttyUSB1.
    QStringList linked = mixed;
    linked[1] = QString(); // filled in by the test: the link's device
    QTest::newRow("a link wins") << MixedPorts << 2 << linked;
}

void TestPortResolver::usbAdaptersCountFirst()
{
    QFETCH(QList<ListedPort>, listed);
    QFETCH(int, linked);
    QFETCH(QStringList, devices);
    // Links left by earlier tests and rows would win over the list passed in; 25 is the highest
    // number linked here.
    for (int number = 1; number <= 25; ++number)
        QFile::remove(PortLinkPath(number));
    if (linked > 0) {
        QVERIFY(m_links.link(linked, device()));
        devices[linked - 1] = device();
    }
    QStringList resolved;
    for (int number = 1; number <= devices.size(); ++number)
        resolved << ResolvePortDevice(number, listed);
    QCOMPARE(resolved, devices);
}

void TestPortResolver::describesTheDeviceBehindEachNumber_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("link"); // empty: none
    QTest::addColumn<QString>("description");
    QTest::newRow("adapter with all it reports") << 2 << QString()
                                                 << "/dev/ttyUSB0\nFT232R USB UART\n厂商 FTDI\n序列号 A50285BI";
    QTest::newRow("adapter without a serial number") << 3 << QString()
                                                     << "/dev/ttyUSB1\nUSB-Serial Controller\n厂商 Prolific";
    QTest::newRow("bare built-in port") << 5 << QString() << "/dev/ttyS1";
    // The list passed in has six ports, but the console's takes no number, so COM6 is the first
    // past the end.
    QTest::newRow("past the list") << 6 << QString() << "无设备";
    QTest::newRow("link to an unlisted device") << 6 << device() << device();
    // The description parts from ResolvePortDevice here: that gives a dangling link's target, this
    // says there is no device.
    QTest::newRow("dangling link") << 1 << m_links.runtimePath() + QStringLiteral("/dev/gone") << "无设备";
    QTest::newRow("link to the controlling terminal") << 8 << QStringLiteral("/dev/tty") << "/dev/tty\n终端，不是串口";
    // Only numbering leaves the console's port out. A link can still reach it, and the text then
    // adds that it is the console.
    QTest::newRow("link to the console's port") << 7 << QStringLiteral("/dev/ttyS2") << "/dev/ttyS2\nttyS2\n内核控制台";
}

void TestPortResolver::describesTheDeviceBehindEachNumber()
{
    QFETCH(int, number);
    QFETCH(QString, link);
    QFETCH(QString, description);
    for (int n = 1; n <= 25; ++n)
        QFile::remove(PortLinkPath(n));
    if (!link.isEmpty())
        QVERIFY(m_links.link(number, link));
    QCOMPARE(PortDescription(number, MixedPorts + QList<ListedPort>{ConsolePort}), description);
}

void TestPortResolver::identityOfTheDeviceBehindEachNumber_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<QString>("identity"); // "link" for the link's own path
    // A serial number stays with the adapter when it comes back under another /dev/ttyUSB name; a
    // path, used where there is none, does not.
    QTest::newRow("adapter: its serial number") << 2 << false << "usb A50285BI";
    QTest::newRow("adapter without one: its path") << 3 << false << "path /dev/ttyUSB1";
    QTest::newRow("built-in port: its path") << 5 << false << "path /dev/ttyS1";
    QTest::newRow("nothing behind it") << 6 << false << "";
    // By the list COM4 would be /dev/ttyS0. The row's text is only a marker: the test puts the
    // link's full path in its place.
    QTest::newRow("a link: the link, whatever it points at") << 4 << true << "link";
}

void TestPortResolver::identityOfTheDeviceBehindEachNumber()
{
    QFETCH(int, number);
    QFETCH(bool, linked);
    QFETCH(QString, identity);
    for (int n = 1; n <= 25; ++n)
        QFile::remove(PortLinkPath(n));
    if (linked) {
        QVERIFY(m_links.link(number, device()));
        identity = QStringLiteral("link ") + PortLinkPath(number);
    }
    QCOMPARE(DeviceIdentity(number, MixedPorts), identity);
}

void TestPortResolver::consolesFromTheKernelsList_data()
{
    QTest::addColumn<QString>("active");
    QTest::addColumn<QStringList>("devices");
    // The newline must not end up in the last name; the USB row shows that the text may also come
    // without one.
    QTest::newRow("virtual terminal and serial console") << "tty0 ttyS0\n" << QStringList{"/dev/tty0", "/dev/ttyS0"};
    QTest::newRow("serial console only") << "ttyS0\n" << QStringList{"/dev/ttyS0"};
    QTest::newRow("USB serial console") << "ttyUSB0" << QStringList{"/dev/ttyUSB0"};
    QTest::newRow("none") << "" << QStringList{};
}

void TestPortResolver::consolesFromTheKernelsList()
{
    QFETCH(QString, active);
    QFETCH(QStringList, devices);
    QCOMPARE(ConsoleDevices(active), devices);
}

void TestPortResolver::privateFolder_data()
{
    constexpr unsigned Me = 1000;
    QTest::addColumn<FolderFacts>("facts");
    QTest::addColumn<bool>("trusted");
    QTest::newRow("mine, 0700") << FolderFacts{false, true, Me, 0700} << true;
    // Shows that the mode need not be exactly 0700: what counts is that group and others have no
    // bits, and 0500 gives them none.
    QTest::newRow("mine, 0500") << FolderFacts{false, true, Me, 0500} << true;
    // The facts describe the link itself, not the folder behind it, so owning both does not help.
    QTest::newRow("a link to a folder of mine") << FolderFacts{true, false, Me, 0777} << false;
    QTest::newRow("another user's") << FolderFacts{false, true, Me + 1, 0700} << false;
    QTest::newRow("readable by the group") << FolderFacts{false, true, Me, 0750} << false;
    // The sticky bit only limits who may delete or rename entries; others could still create links
    // here, so the folder is refused.
    QTest::newRow("writable by all, sticky") << FolderFacts{false, true, Me, 01777} << false;
    QTest::newRow("a file") << FolderFacts{false, false, Me, 0600} << false;
}

void TestPortResolver::privateFolder()
{
    QFETCH(FolderFacts, facts);
    QFETCH(bool, trusted);
    // The user id is passed in and must match Me in the table, so no second user is needed to test
    // a foreign owner.
    QCOMPARE(IsPrivateFolder(facts, 1000), trusted);
}

QTEST_GUILESS_MAIN(TestPortResolver)
#include "tst_portresolver.moc"
