#include "portlinks.h"
#include "portresolver.h"

#include <QSerialPortInfo>
#include <QtTest>

#include <algorithm>

class TestPortResolver : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void linkGivesItsDevice_data();
    void linkGivesItsDevice();
    void danglingLinkGivesItsTarget();
    void withoutLinkTheSystemListCounts();

private:
    QString device() const { return m_links.runtimePath() + QStringLiteral("/dev/ttyRS485"); }

    PortLinks m_links;
};

void TestPortResolver::initTestCase()
{
    QDir().mkpath(m_links.runtimePath() + QStringLiteral("/dev"));
    QDir().mkpath(m_links.runtimePath() + QStringLiteral("/by-id"));
    QFile file(device());
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(QFile::link(device(), m_links.runtimePath() + QStringLiteral("/by-id/usb-adapter")));
}

void TestPortResolver::linkGivesItsDevice_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("target");

    QTest::newRow("absolute") << 1 << device();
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
    const QString missing = m_links.runtimePath() + QStringLiteral("/dev/ttyUSB9");
    QVERIFY(m_links.link(3, missing));
    QCOMPARE(ResolvePortDevice(3), missing);
}

void TestPortResolver::withoutLinkTheSystemListCounts()
{
    QStringList listed;
    for (const QSerialPortInfo &port : QSerialPortInfo::availablePorts())
        listed << port.systemLocation();
    std::sort(listed.begin(), listed.end());

    // Numbers 4 to 24 have no link: COMn is the n-th listed port, and past
    // the list a name that no port opens.
    for (int number = 4; number <= 24; ++number) {
        const QString expected = number <= listed.size() ? listed.at(number - 1) : QString();
        QCOMPARE(ResolvePortDevice(number), expected);
    }
}

QTEST_GUILESS_MAIN(TestPortResolver)
#include "tst_portresolver.moc"
