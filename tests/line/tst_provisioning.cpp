/*
 * Tests provisioning below the user interface, from the serial port up to the text of the saved
 * table. init stacks the request engine on the port and Provisioning on both, and cleanup takes
 * them down in reverse. Provisioning handles one sensor per run, while ProvisioningBatch collects
 * the rows and derives the next address from them. The tests compare the reported outcome with the
 * addresses the simulator really holds when it is unplugged, since the two can differ.
 */
#include "modbus/requestengine.h"
#include "record/batchtable.h"
#include "sensor/provisioning.h"
#include "sensor/provisioningbatch.h"
#include "serial/qserialportcontrol.h"
#include "simulator.h"
#include "stopprocess.h"

#include <QTemporaryDir>
#include <QTimeZone>
#include <QtTest>

#include <memory>

// Provisioning on the real serial backend and engine against one kx4816n-sim
// process per sensor on the link COM1, one after another, as a technician
// plugs in one new sensor after the other. The factory address is 1.
namespace {

constexpr int Patience = 30000;
// Short, because several outcomes are reached only by waiting for replies that do not come.
constexpr int TestTimeoutMs = 200;

} // namespace

// Lets the type travel through the test data table as a column. The macro has to stand outside the
// unnamed namespace.
Q_DECLARE_METATYPE(ProvisionFailure)

class TestProvisioning : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs before each data row as well as each test, so settings given to one Provisioning do not
    // reach the next.
    void init();
    void cleanup();
    void threeSensorsOneFailingVerification();
    void outcomes_data();
    void outcomes();
    void unpluggedMidWriteContinues();

private:
    void plugIn(const QStringList &simulator = {});
    // The addresses the sensor holds as it goes.
    QString unplug();
    BatchRow provision(ProvisioningBatch &batch, const QDateTime &time);

    QTemporaryDir m_runtime;
    std::unique_ptr<QProcess> m_sim;
    // These three are declared in the order they depend on each other, so default destruction also
    // removes the user before what it uses.
    std::unique_ptr<QSerialPortControl> m_port;
    std::unique_ptr<RequestEngine> m_engine;
    std::unique_ptr<Provisioning> m_provisioning;
};

void TestProvisioning::initTestCase()
{
    QVERIFY(m_runtime.isValid());
    // Has to come before the first simulator starts, as the process and the port must agree on the
    // directory.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestProvisioning::init()
{
    m_port = std::make_unique<QSerialPortControl>();
    // No simulator runs yet; the test plugs one in after this setup.
    m_port->setCommPort(1);
    m_port->setSettings(QStringLiteral("9600,N,8,1"));
    m_engine = std::make_unique<RequestEngine>(*m_port);
    m_provisioning = std::make_unique<Provisioning>(*m_port, *m_engine);
    m_provisioning->setPolicy({TestTimeoutMs, 1, 0});
}

void TestProvisioning::cleanup()
{
    // Each object goes before the ones it was built on, and the simulator last, so that no run is
    // still using the line when its far end disappears.
    m_provisioning.reset();
    m_engine.reset();
    m_port.reset();
    if (m_sim)
        StopProcess(*m_sim, Patience);
    m_sim.reset();
}

void TestProvisioning::plugIn(const QStringList &simulator)
{
    QVERIFY(!StartSimulator(m_sim, 1, simulator, Patience).isEmpty());
}

// If the port stays open, a sentence is returned instead, which then shows up in the caller's
// failed comparison.
QString TestProvisioning::unplug()
{
    const QString addresses = StopSimulator(*m_sim, Patience);
    m_sim.reset();
    // The pty's far end is gone: the port notices and closes, as with a pulled adapter.
    if (!QTest::qWaitFor([this] { return !m_port->PortOpen(); }, Patience))
        return QStringLiteral("the port stays open");
    return addresses;
}

// Adds the row whatever the outcome; the batch itself decides whether it counts. The time comes
// from the caller, so the table text can be compared exactly. An address of 0 would stand for a
// batch with none left, which these tests do not reach.
BatchRow TestProvisioning::provision(ProvisioningBatch &batch, const QDateTime &time)
{
    const ProvisionOutcome outcome = RunProvisioning(*m_provisioning, batch.nextAddress().value_or(0));
    const BatchRow row{time, outcome.oldAddress, outcome.newAddress, outcome.failure};
    batch.add(row);
    return row;
}

// The second sensor answers the change but keeps its address: it is listed, not
// counted, and the third gets its address.
void TestProvisioning::threeSensorsOneFailingVerification()
{
    // The 42 milliseconds show that the table pads them to .042, and the fixed zone makes the
    // offset +08:00 on every machine.
    const QDateTime start(QDate(2026, 12, 31), QTime(13, 5, 7, 42), QTimeZone(8 * 3600));
    ProvisioningBatch batch(10);
    const QStringList faults[] = {{}, {QStringLiteral("--fault"), QStringLiteral("keep-address")}, {}};
    QStringList held;
    for (int i = 0; i < 3; ++i) {
        plugIn(faults[i]);
        provision(batch, start.addSecs(60 * i));
        held << unplug();
    }
    // Read from the simulators: 10 was taken, the second stayed at 1, and 11 went to the third.
    QCOMPARE(held, (QStringList{"10", "1", "11"}));
    QCOMPARE(batch.rows(), (QList<BatchRow>{{start, 1, 10, ProvisionFailure::None},
                                            {start.addSecs(60), 1, 11, ProvisionFailure::NotTaken},
                                            {start.addSecs(120), 1, 11, ProvisionFailure::None}}));
    QCOMPARE(batch.verifiedCount(), 2);
    // Two of three rows are verified, so from 10 the next address is 12, not 13.
    QCOMPARE(batch.nextAddress(), std::optional<quint8>(12));
    QCOMPARE(BatchTableText(batch.rows()),
             QByteArray("\xEF\xBB\xBFtime,utc_offset,old_address,new_address,result\r\n"
                            "2026-12-31 13:05:07.042,UTC+08:00,1,10,verified\r\n"
                            "2026-12-31 13:06:07.042,UTC+08:00,1,11,not-taken\r\n"
                            "2026-12-31 13:07:07.042,UTC+08:00,1,11,verified\r\n"));
}

void TestProvisioning::outcomes_data()
{
    // The tests fetch these columns by name and type, so both must match the QFETCH lines.
    QTest::addColumn<QStringList>("simulator");
    QTest::addColumn<bool>("withSettings");
    QTest::addColumn<ProvisionFailure>("failure");
    QTest::addColumn<int>("oldAddress");
    QTest::addColumn<QString>("held");
    QTest::newRow("verified") << QStringList{} << false << ProvisionFailure::None << 1 << "20";
    QTest::newRow("verified with settings") << QStringList{} << true << ProvisionFailure::None << 1 << "20";
    // The search goes beyond the factory address, and the address found becomes the old one.
    QTest::newRow("found at another address") << QStringList{"--address", "33"} << false << ProvisionFailure::None
                                              << 33 << "20";
    // Where no sensor was identified the old address is 0.
    QTest::newRow("nothing answers") << QStringList{"--fault", "no-answer"} << false << ProvisionFailure::NotFound << 0
                                     << "1";
    // Two sensors share address 1, so something does answer, and that is told apart from silence.
    QTest::newRow("two sensors") << QStringList{"--addresses", "1,1"} << false << ProvisionFailure::FindFailed << 0
                                 << "1,1";
    // The fault is limited to register 0x0B00, which takes the address change. The search before
    // it works, so the old address is known.
    QTest::newRow("change refused") << QStringList{"--fault", "exception", "--fault-at", "0x0B00"} << false
                                    << ProvisionFailure::ChangeRefused << 1 << "1";
    // A missing reply does not settle the matter: the sensor is still at 1, so the outcome equals
    // that of the next row, where the change was answered.
    QTest::newRow("change unanswered, not taken") << QStringList{"--fault", "no-answer", "--fault-at", "0x0B00"} << false
                                                  << ProvisionFailure::NotTaken << 1 << "1";
    QTest::newRow("answered, not taken") << QStringList{"--fault", "keep-address"} << false
                                         << ProvisionFailure::NotTaken << 1 << "1";
    // The sensor does hold 20, but nothing confirms it, so the run may not report success.
    QTest::newRow("taken, then silent") << QStringList{"--fault", "gone-after-change"} << false
                                        << ProvisionFailure::Vanished << 1 << "20";
    // The address is changed before the settings are stored, so the sensor is left at 20 although
    // the run fails.
    QTest::newRow("a store refused") << QStringList{"--fault", "exception", "--fault-at", "0x0A02"} << true
                                     << ProvisionFailure::SettingsFailed << 1 << "20";
}

void TestProvisioning::outcomes()
{
    QFETCH(QStringList, simulator);
    QFETCH(bool, withSettings);
    QFETCH(ProvisionFailure, failure);
    QFETCH(int, oldAddress);
    QFETCH(QString, held);
    plugIn(simulator);
    // Mode 0, wake 30, sleep 90 and items 1 to 8 as the simulator starts with them but item 3.
    if (withSettings)
        m_provisioning->setSettings({{0, 0}, {1, 30}, {2, 90}, {3, 200}, {4, 2200}, {5, 100}});
    const ProvisionOutcome outcome = RunProvisioning(*m_provisioning, 20);
    QCOMPARE(outcome.failure, failure);
    QCOMPARE(outcome.oldAddress, oldAddress);
    // This is the address asked for, even when the sensor did not take it; held tells what it
    // really has.
    QCOMPARE(outcome.newAddress, 20);
    if (failure == ProvisionFailure::SettingsFailed) {
        QCOMPARE(outcome.settings.status, SettingsWriteResult::StoreFailed);
        // Row 0 was stored first; the refused register 0x0A02 belongs to row 1, the wake value 30.
        QCOMPARE(outcome.settings.failedRow, 1);
    }
    if (withSettings && failure == ProvisionFailure::None)
        QCOMPARE(outcome.settings.status, SettingsWriteResult::Done);
    QCOMPARE(unplug(), held);
}

// Unplugged right after the sensor took its new address, before any reply: not
// counted. Plugged in again it answers at 250 under the new address, is given
// the same one again and verifies.
void TestProvisioning::unpluggedMidWriteContinues()
{
    // A negative offset and a time without milliseconds, which the table must write as -05:00 and
    // .000.
    const QDateTime start(QDate(2026, 6, 1), QTime(8, 0), QTimeZone(-5 * 3600));
    ProvisioningBatch batch(12);
    plugIn({QStringLiteral("--fault"), QStringLiteral("gone-after-change")});
    QCOMPARE(provision(batch, start).result, ProvisionFailure::Vanished);
    QCOMPARE(unplug(), QStringLiteral("12"));
    // The sensor already holds 12, but the unverified row does not use the address up.
    QCOMPARE(batch.nextAddress(), std::optional<quint8>(12));

    plugIn({QStringLiteral("--address"), QStringLiteral("12")});
    // Old and new address are both 12: finding the sensor already at its target is no error and
    // ends in a verified row.
    QCOMPARE(provision(batch, start.addSecs(30)), (BatchRow{start.addSecs(30), 12, 12, ProvisionFailure::None}));
    QCOMPARE(unplug(), QStringLiteral("12"));
    // The failed attempt stays in the table beside the later success, so one address may appear in
    // two rows.
    QCOMPARE(BatchTableText(batch.rows()),
             QByteArray("\xEF\xBB\xBFtime,utc_offset,old_address,new_address,result\r\n"
                            "2026-06-01 08:00:00.000,UTC-05:00,1,12,vanished\r\n"
                            "2026-06-01 08:00:30.000,UTC-05:00,12,12,verified\r\n"));
}

// No widgets are used, so a core application with its event loop is enough and no display is
// needed.
QTEST_GUILESS_MAIN(TestProvisioning)
#include "tst_provisioning.moc"
