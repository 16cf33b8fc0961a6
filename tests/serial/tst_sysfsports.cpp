/*
 * Checks the port list that SysfsPorts reads from a directory tree, once against a made-up system
 * and once against what QSerialPortInfo reports on the running machine. FakeSystem builds the tree
 * under a temporary root, which is passed to SysfsPorts in place of the real one. Described turns
 * a list into sorted text lines, so two lists compare equal whatever order their ports were found
 * in.
 */
#include "serial/sysfsports.h"

#include <QSerialPortInfo>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// A sysfs and udev database in miniature: each tty a device folder with its
// uevent, linked from class/tty, its parent's driver linked as the kernel does.
class FakeSystem
{
public:
    QString root() const { return m_dir.path(); }

    // For ttyUSB0 this creates sys/devices/<folder>/tty/ttyUSB0 with its uevent, links
    // sys/class/tty/ttyUSB0 to it, and gives it a device link back to the folder, which carries
    // the driver link. With an empty driver it stops after the class link, leaving a tty without a
    // parent device.
    void tty(const QString &name, const QString &folder, const QString &driver, int major, int minor,
             const QByteArray &type = {})
    {
        const QString device = QStringLiteral("sys/devices/%1/tty/%2").arg(folder, name);
        write(device + QStringLiteral("/uevent"), QStringLiteral("MAJOR=%1\nMINOR=%2\nDEVNAME=%3\n")
                                                        .arg(major).arg(minor).arg(name).toLatin1());
        if (!type.isEmpty())
            write(device + QStringLiteral("/type"), type + '\n');
        link(QStringLiteral("sys/class/tty/") + name, path(device));
        if (driver.isEmpty())
            return;
        const QString parent = QStringLiteral("sys/devices/") + folder;
        QDir().mkpath(path(QStringLiteral("sys/bus/any/drivers/") + driver));
        link(device + QStringLiteral("/device"), path(parent));
        link(parent + QStringLiteral("/driver"), path(QStringLiteral("sys/bus/any/drivers/") + driver));
    }
    // The file is named by device number, such as c188:0, so major and minor must equal those
    // given to tty() for the record to belong to that port.
    void udev(int major, int minor, const QByteArray &properties)
    {
        write(QStringLiteral("run/udev/data/c%1:%2").arg(major).arg(minor), properties);
    }

private:
    QString path(const QString &relative) const { return m_dir.filePath(relative); }
    void write(const QString &relative, const QByteArray &bytes)
    {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile file(path(relative));
        // In a helper, QVERIFY marks the test as failed but returns only from the helper; the
        // calling test carries on.
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Once: ports of one parent share its driver's link.
    void link(const QString &relative, const QString &target)
    {
        if (QFileInfo(path(relative)).isSymLink())
            return;
        QDir().mkpath(QFileInfo(path(relative)).path());
        QVERIFY(QFile::link(target, path(relative)));
    }

    QTemporaryDir m_dir;
};

QStringList Described(const QList<ListedPort> &ports)
{
    QStringList lines;
    // The four texts go into one arg call, so a percent sign in a description is not taken for a
    // placeholder. Fields that are empty still leave their bars: /dev/ttyS0||||-.
    for (const ListedPort &port : ports)
        lines << QStringLiteral("%1|%2|%3|%4|%5")
                     .arg(port.device, port.description, port.manufacturer, port.serialNumber)
                     .arg(port.usb ? "usb" : "-");
    lines.sort();
    return lines;
}

} // namespace

class TestSysfsPorts : public QObject
{
    Q_OBJECT

private slots:
    void listsWhatQSerialPortInfoWould();
    void sameAsQSerialPortInfoOnThisSystem();
    void nothingWithoutSysfs();
};

void TestSysfsPorts::listsWhatQSerialPortInfoWould()
{
    FakeSystem system;
    system.tty(QStringLiteral("ttyUSB0"), QStringLiteral("pci0/usb1/1-1/1-1:1.0/ttyUSB0"), QStringLiteral("cp210x"),
               188, 0);
    system.udev(188, 0, "I:1\nE:ID_MODEL=CP2102_USB_to_UART_Bridge_Controller\nE:ID_VENDOR=Silicon_Labs\n"
                        "E:ID_SERIAL_SHORT=0001\nE:ID_VENDOR_ID=10c4\nE:ID_MODEL_ID=ea60\n");
    system.tty(QStringLiteral("ttyS0"), QStringLiteral("platform/serial8250"), QStringLiteral("serial8250"), 4, 64,
               "4");
    // Differs from ttyS0 in its type, 0 instead of 4, and must be missing from the result. ttyS2
    // has no type file at all and must be listed.
    system.tty(QStringLiteral("ttyS1"), QStringLiteral("platform/serial8250"), QStringLiteral("serial8250"), 4, 65,
               "0");
    system.tty(QStringLiteral("ttyS2"), QStringLiteral("pnp0/00:01/00:01:0/00:01:0.0"), QStringLiteral("port"), 4,
               66);
    // These three have no driver. Only rfcomm0 is expected in the result: tty1 has another name,
    // and rfcommX has no number after the prefix.
    system.tty(QStringLiteral("tty1"), QStringLiteral("virtual"), QString(), 4, 1);
    system.tty(QStringLiteral("rfcomm0"), QStringLiteral("virtual"), QString(), 216, 0);
    system.tty(QStringLiteral("rfcommX"), QStringLiteral("virtual"), QString(), 216, 1);

    const std::optional<QList<ListedPort>> ports = SysfsPorts(system.root());

    QVERIFY(ports);
    // The underscores of the udev values are expected back as spaces. The extra parentheses keep
    // the commas inside the braces from splitting the macro's arguments.
    QCOMPARE(Described(*ports), (QStringList{"/dev/rfcomm0||||-", "/dev/ttyS0||||-", "/dev/ttyS2||||-",
                                             "/dev/ttyUSB0|CP2102 USB to UART Bridge Controller|Silicon Labs|0001|usb"}));
}

void TestSysfsPorts::sameAsQSerialPortInfoOnThisSystem()
{
    const std::optional<QList<ListedPort>> ports = SysfsPorts(QString());
    if (!ports)
        QSKIP("no /sys/class/tty here");
    QList<ListedPort> qt;
    // A port counts as USB here when Qt knows a vendor identifier for it. The final false takes no
    // part in the comparison, because Described does not print that field.
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts())
        qt << ListedPort{info.systemLocation(), info.description(), info.manufacturer(), info.serialNumber(),
                         info.hasVendorIdentifier(), false};
    QCOMPARE(Described(*ports), Described(qt));
}

void TestSysfsPorts::nothingWithoutSysfs()
{
    QTemporaryDir empty;
    // A missing tree gives an empty optional, which is distinct from a list with no ports; the
    // test above relies on that to skip.
    QVERIFY(!SysfsPorts(empty.path()));
}

QTEST_GUILESS_MAIN(TestSysfsPorts)
#include "tst_sysfsports.moc"
