/*
 * Drives a whole main window against a fake serial port and checks what the port list says about
 * the devices behind COM1, COM2 and so on. A rig injects the fake, a made-up port listing and
 * recorders for messages and opened devices, then loads the form, which tries to open the port.
 * The tests read tooltips and messages from the real widgets and press the real buttons. The
 * start-up test differs in holding the reports back until the window has been painted.
 */
#include "fakeserialcontrol.h"
#include "app/afterfirstpaint.h"
#include "app/frmmain.h"
#include "serial/portfolder.h"
#include "app/seriallink.h"

#include <QComboBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>

// Once the element type is declared, Qt also knows QList<ListedPort> as a metatype, which
// addColumn and QFETCH need.
Q_DECLARE_METATYPE(ListedPort)

namespace {

// The plain port comes first here, yet the tests expect the adapter at COM1 and ttyS0 at COM2:
// COMn does not follow the order of the listing.
const QList<ListedPort> Mixed{
    {QStringLiteral("/dev/ttyS0"), {}, {}, {}, false},
    {QStringLiteral("/dev/ttyUSB0"), QStringLiteral("FT232R USB UART"), QStringLiteral("FTDI"),
     QStringLiteral("A50285BI"), true},
};

struct Rig
{
    // The window's unique_ptr owns the fake and deletes it; this pointer merely keeps it
    // reachable. It must stay declared above the window, since members are initialised in
    // declaration order.
    FakeSerialControl *port = new FakeSerialControl;
    FrmMain window{std::unique_ptr<SerialControl>(port)};
    QList<Message> messages;
    QComboBox *ports = window.findChild<QComboBox *>(QStringLiteral("Combo1"));

    int listings = 0;
    QStringList opened; // what the open listener was told

    // held: as the program starts, with the reports waiting for the first paint.
    Rig(const QList<ListedPort> &listed, bool available, bool held = false)
    {
        // Everything up to Form_Load must be in place beforehand, because loading already attempts
        // the first open.
        port->deviceAvailable = available;
        window.setMessageShower([this](const Message &m) { messages << m; });
        // The listing is captured by value: the lister is called again long after the
        // constructor's reference parameter is gone.
        window.serialLink().setPortLister([this, listed] {
            ++listings;
            return listed;
        });
        window.serialLink().setOpenListener([this](const QString &identity) { opened << identity; });
        // The hold has to precede Form_Load, or the load would list the ports and report its open
        // before anything is painted.
        if (held) {
            window.serialLink().holdPortReports();
            AfterFirstPaint(&window, [this] { window.serialLink().releasePortReports(); });
        }
        window.Form_Load();
    }

    QString itemTip(int position) const { return ports->itemData(position, Qt::ToolTipRole).toString(); }
};

} // namespace

class TestSerialLink : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void eachComShowsItsDevice_data();
    void eachComShowsItsDevice();
    void openFailureSaysWhyInTheDetail();
    void startUpListsThePortsOnceAfterTheFirstPaint();

private:
    // A member, so the directory exists until the last test has run; QTemporaryDir deletes it when
    // destroyed.
    QTemporaryDir m_runtime;
};

void TestSerialLink::initTestCase()
{
    // No COMn links: the listed ports alone say what COMn is.
    qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
}

void TestSerialLink::eachComShowsItsDevice_data()
{
    QTest::addColumn<QList<ListedPort>>("listed");
    QTest::addColumn<bool>("available");
    QTest::addColumn<QStringList>("tips"); // COM1, COM2, COM3
    QTest::addColumn<QString>("listTip");
    const QString adapter = QStringLiteral("/dev/ttyUSB0\nFT232R USB UART\n厂商 FTDI\n序列号 A50285BI");
    QTest::newRow("adapter and ttyS0, open") << Mixed << true << QStringList{adapter, "/dev/ttyS0", "无设备"}
                                             << QStringLiteral("COM1: ") + adapter;
    // A failed open leaves the entries' own tips intact and empties just the tip of the closed
    // list.
    QTest::newRow("adapter and ttyS0, open fails") << Mixed << false << QStringList{adapter, "/dev/ttyS0", "无设备"}
                                                   << QString();
    QTest::newRow("no ports") << QList<ListedPort>{} << true << QStringList{"无设备", "无设备", "无设备"}
                              << QStringLiteral("COM1: 无设备");
}

void TestSerialLink::eachComShowsItsDevice()
{
    QFETCH(QList<ListedPort>, listed);
    QFETCH(bool, available);
    QFETCH(QStringList, tips);
    QFETCH(QString, listTip);
    Rig rig(listed, available);

    QCOMPARE(rig.ports->count(), 25);
    QCOMPARE((QStringList{rig.itemTip(0), rig.itemTip(1), rig.itemTip(2)}), tips);
    // Position 24 is the last of the 25 entries, far beyond the listed devices.
    QCOMPARE(rig.itemTip(24), QStringLiteral("无设备"));
    QCOMPARE(rig.ports->toolTip(), listTip);
    QCOMPARE(rig.ports->accessibleDescription(), listTip);
    QCOMPARE(rig.ports->currentText(), QStringLiteral("COM1"));

    // After this click the list's tip must be empty, also in the row where it was empty before.
    rig.window.findChild<QPushButton *>(QStringLiteral("Command1"))->click();
    QCOMPARE(rig.ports->toolTip(), QString());
}

void TestSerialLink::openFailureSaysWhyInTheDetail()
{
    Rig rig(Mixed, false);
    rig.port->openFailure = OpenFailureCause{OpenFailureCause::NoPermission, QStringLiteral("/dev/ttyUSB0"), 0, {}};
    rig.window.findChild<QPushButton *>(QStringLiteral("cmdCom"))->click();

    // One message in total: the open that failed during loading has shown none, so this one
    // belongs to the click.
    QCOMPARE(rig.messages.size(), 1);
    QCOMPARE(rig.messages.first().text, QStringLiteral("串口已打开或被占用！"));
    QCOMPARE(rig.messages.first().detail,
             QStringLiteral("/dev/ttyUSB0: 没有读写权限；请执行 sudo adduser $USER dialout，然后重新登录"));
}

void TestSerialLink::startUpListsThePortsOnceAfterTheFirstPaint()
{
    Rig rig(Mixed, true, true);
    // Form_Load has already run, so zero shows that the listing itself was put off, not just the
    // tips.
    QCOMPARE(rig.listings, 0);
    QCOMPARE(rig.itemTip(0), QString());
    QCOMPARE(rig.ports->toolTip(), QString());
    QVERIFY(rig.opened.isEmpty());

    rig.window.show();
    // QTRY_COMPARE keeps the event loop turning, which lets the paint happen and the release
    // follow it.
    QTRY_COMPARE(rig.listings, 1);
    const QString adapter = QStringLiteral("/dev/ttyUSB0\nFT232R USB UART\n厂商 FTDI\n序列号 A50285BI");
    QCOMPARE(rig.itemTip(0), adapter);
    QCOMPARE(rig.ports->toolTip(), QStringLiteral("COM1: ") + adapter);
    QCOMPARE(rig.opened, QStringList{QStringLiteral("usb A50285BI")});
    // Once released, an open reports at once.
    rig.window.findChild<QPushButton *>(QStringLiteral("cmdCom"))->click();
    // The click adds one listing and one open report to those of the start, with no further wait.
    QCOMPARE(rig.listings, 2);
    QCOMPARE(rig.opened.size(), 2);
}

QTEST_MAIN(TestSerialLink)
#include "tst_seriallink.moc"
