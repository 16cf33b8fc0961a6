/*
 * Pulls a fake port away from under a Reconnector and checks when it opens the port again by
 * itself. The Rig plays the system: on each look its callback names the device found behind COM 3,
 * taken from a list the test has set. One test varies what comes back and expects a reopening only
 * for the identity noted at the open; the other brings the right device back but gives a reason to
 * leave the port alone. Identity and list must be set before unplug(), which starts the waiting.
 */
#include "fakeserialcontrol.h"
#include "session/reconnector.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// A port whose device is pulled, and what the system shows behind its COMn at each look after.
struct Rig
{
    // Declared first, so that it is built before the reconnector that works on it and destroyed
    // after it.
    FakeSerialControl port;
    Reconnector reconnector{port};
    QStringList behind; // one identity per look; the last stays
    int looks = 0;
    QSignalSpy lost{&reconnector, &Reconnector::lost};
    QSignalSpy reconnected{&reconnector, &Reconnector::reconnected};

    Rig()
    {
        reconnector.setLookInterval(1);
        reconnector.setIdentify([this](int number) {
            Q_ASSERT(number == 3);
            // Looks past the end of the list repeat its last entry. With three empty entries and
            // then Adapter, looks 0 to 2 find nothing, and look 3 and all later ones find the
            // adapter. The inner test keeps last() from being called on an empty list.
            const QString identity = behind.value(looks, behind.isEmpty() ? QString() : behind.last());
            ++looks;
            // A foreign adapter counts as present too, so only its identity speaks against opening
            // it.
            port.deviceAvailable = !identity.isEmpty();
            return identity;
        });
        port.setCommPort(3);
        port.setPortOpen(true);
    }
};

const QString Adapter = QStringLiteral("usb A50285BI");

} // namespace

class TestReconnector : public QObject
{
    Q_OBJECT

private slots:
    void reopensOnlyTheSameDevice_data();
    void reopensOnlyTheSameDevice();
    void leavesTheOperatorsChoiceAlone_data();
    void leavesTheOperatorsChoiceAlone();
};

void TestReconnector::reopensOnlyTheSameDevice_data()
{
    QTest::addColumn<QStringList>("behind");
    QTest::addColumn<bool>("reopened");
    QTest::newRow("back at the first look") << QStringList{Adapter} << true;
    QTest::newRow("back after some looks") << QStringList{{}, {}, {}, Adapter} << true;
    QTest::newRow("another adapter at the same COMn") << QStringList{QStringLiteral("usb FT0001")} << false;
    // The wrong device must not end the waiting, or the right one would go unnoticed at the second
    // look.
    QTest::newRow("another adapter, then the same") << QStringList{QStringLiteral("usb FT0001"), Adapter} << true;
    QTest::newRow("nothing comes back") << QStringList{QString()} << false;
}

void TestReconnector::reopensOnlyTheSameDevice()
{
    QFETCH(QStringList, behind);
    QFETCH(bool, reopened);
    Rig rig;
    rig.reconnector.noteOpen(Adapter);
    rig.behind = behind;
    rig.port.unplug();
    QCOMPARE(rig.lost.size(), 1);
    QVERIFY(rig.reconnector.waiting());

    if (reopened) {
        QTRY_COMPARE(rig.reconnected.size(), 1);
        QVERIFY(rig.port.PortOpen());
        QVERIFY(!rig.reconnector.waiting());
    } else {
        // Goes on until the list is used up and more looks have passed, at least four for a list
        // of one. Checked earlier, a closed port could just mean that no look had happened yet.
        QTRY_VERIFY(rig.looks > behind.size() + 2);
        QVERIFY(!rig.port.PortOpen());
        QVERIFY(rig.reconnector.waiting());
        QCOMPARE(rig.reconnected.size(), 0);
    }
}

void TestReconnector::leavesTheOperatorsChoiceAlone_data()
{
    QTest::addColumn<QString>("what");
    QTest::newRow("turned off") << "off";
    QTest::newRow("nothing was opened") << "never opened";
    QTest::newRow("another port chosen meanwhile") << "other port";
    QTest::newRow("opened again by hand") << "reopened";
    QTest::newRow("the line lent to the finder") << "lent";
}

void TestReconnector::leavesTheOperatorsChoiceAlone()
{
    QFETCH(QString, what);
    Rig rig;
    // The second look finds the very device noted, so a port that stays closed does so because of
    // the row's reason and not for want of a device.
    rig.behind = QStringList{QString(), Adapter};
    if (what != QLatin1String("never opened"))
        rig.reconnector.noteOpen(Adapter);
    rig.reconnector.setEnabled(what != QLatin1String("off"));
    rig.reconnector.setSuspended(what == QLatin1String("lent"));
    rig.port.unplug();
    // This choice and the next come after the loss, when the reconnector may already be waiting.
    if (what == QLatin1String("other port"))
        rig.port.setCommPort(4);
    if (what == QLatin1String("reopened")) {
        rig.port.deviceAvailable = true;
        QVERIFY(rig.port.setPortOpen(true));
    }
    QTRY_VERIFY(!rig.reconnector.waiting());
    QCOMPARE(rig.reconnected.size(), 0);
    // Open only where the test itself opened it; in the other rows nothing may have done so.
    QCOMPARE(rig.port.PortOpen(), what == QLatin1String("reopened"));
    QCOMPARE(rig.port.CommPort(), what == QLatin1String("other port") ? 4 : 3);
}

QTEST_GUILESS_MAIN(TestReconnector)
#include "tst_reconnector.moc"
