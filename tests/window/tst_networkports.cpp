/*
 * Runs the main window against a simulated sensor reached over TCP. For each test init() starts
 * the simulator, then a relay from a TCP port to the simulator's pty, then a window whose serial
 * lines are a fake. The tests give a COMn a server through the dialog, choose it in Combo1 and
 * read values, while m_line shows whether anything went to the serial line. m_messages collects
 * what the window would have told the operator. cleanup() takes things down in the opposite order.
 */
#include "fakeserialcontrol.h"
#include "freeport.h"
#include "startprocess.h"
#include "stopprocess.h"
#include "app/frmmain.h"
#include "app/networkports.h"
#include "app/networkportsdialog.h"
#include "app/recordview.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The window with a COMn given a serial server: socat on loopback stands for the
// converter, passing the TCP connection to kx4816n-sim's pty. The serial lines
// behind the other COMn are a fake, so that nothing real is opened.
namespace {

// Milliseconds allowed for a process to start or stop and for a result to arrive over the
// connection.
constexpr int Patience = 10000;

} // namespace

class TestNetworkPorts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void readsThroughTheServer();
    void refusedServerSaysSoAndSendsNothing();
    void keptAcrossWindowsAndRemovable();
    void droppedConnectionComesBack();

private:
    void openWindow();
    // forking: a connection after the first is taken too, as a converter takes it.
    void startRelay(bool forking = true);
    void giveServer(int number, const QString &address);
    void choosePort(int number);
    void click(const char *button);
    QString tooltip(int number) const;
    QString recordLines() const;

    QTemporaryDir m_folder;
    // Empty when socat is not installed; init() then skips the tests.
    QString m_socat;
    std::unique_ptr<QProcess> m_sim;
    std::unique_ptr<QProcess> m_relay;
    QString m_pty;
    quint16 m_tcpPort = 0;
    // Owned by m_window, so it is valid only as long as that window. openWindow() replaces both
    // together.
    FakeSerialControl *m_line = nullptr;
    std::unique_ptr<FrmMain> m_window;
    QList<Message> m_messages;
};

void TestNetworkPorts::initTestCase()
{
    QVERIFY(m_folder.isValid());
    // Set before the first process starts, because a QProcess inherits this environment by
    // default.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_folder.path()));
    // What the dialog keeps goes here, not to the user's settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_folder.filePath(QStringLiteral("settings")));
    m_socat = QStandardPaths::findExecutable(QStringLiteral("socat"));
}

void TestNetworkPorts::init()
{
    if (m_socat.isEmpty())
        QSKIP("socat is missing: scripts/install-deps installs it");
    // Servers given in one test are stored, and would otherwise still be assigned in the next one.
    QSettings().clear();
    QByteArray said;
    QVERIFY(StartProcess(m_sim, QStringLiteral(SIM_BINARY), {"--no-link"}, QProcess::StandardOutput, "not linked",
                         Patience, &said));
    // The second word of what the simulator printed is the pty's path; value(1) gives an empty
    // string if there is no second word.
    m_pty = QString::fromLocal8Bit(said).split(QLatin1Char(' ')).value(1);
    m_tcpPort = FreePort();
    // The relay needs the pty path and the port number from above, and must listen before a test
    // opens the window's connection.
    startRelay();
    openWindow();
}

void TestNetworkPorts::cleanup()
{
    // The window goes first, so that it does not see its connection drop and start to act on it
    // while the relay is being stopped.
    m_window.reset();
    for (std::unique_ptr<QProcess> *process : {&m_relay, &m_sim})
        if (*process)
            StopProcess(**process, Patience);
}

void TestNetworkPorts::openWindow()
{
    m_messages.clear();
    m_line = new FakeSerialControl;
    // The new window is built before the assignment destroys the previous one, so the two exist
    // together for a moment.
    m_window = std::make_unique<FrmMain>(std::unique_ptr<SerialControl>(m_line));
    // Set before Form_Load(), so that a message from loading is collected too.
    m_window->setMessageShower([this](const Message &m) { m_messages << m; });
    m_window->Form_Load();
}

void TestNetworkPorts::startRelay(bool forking)
{
    // socat says "listening on" at this level of -d, on its error output. Waiting for it means a
    // connection made after this call finds the port open.
    QVERIFY(StartProcess(m_relay, m_socat,
                         {"-d", "-d",
                          QStringLiteral("TCP-LISTEN:%1,bind=127.0.0.1,reuseaddr").arg(m_tcpPort)
                              + (forking ? QStringLiteral(",fork") : QString()),
                          QStringLiteral("FILE:%1,raw,echo=0").arg(m_pty)},
                         QProcess::StandardError, "listening on", Patience));
}

// As the operator does it: 工具 → 网络串口…, the COMn, the address, 指定.
void TestNetworkPorts::giveServer(int number, const QString &address)
{
    NetworkPortsDialog &dialog = m_window->networkPorts().showDialog();
    auto *com = dialog.findChild<QComboBox *>(QStringLiteral("cboNetworkCom"));
    // findText() gives -1 for a number the list lacks, which would leave no COMn chosen.
    com->setCurrentIndex(com->findText(QStringLiteral("COM%1").arg(number)));
    dialog.findChild<QLineEdit *>(QStringLiteral("txtNetworkAddress"))->setText(address);
    dialog.findChild<QPushButton *>(QStringLiteral("cmdNetworkAssign"))->click();
}

void TestNetworkPorts::choosePort(int number)
{
    auto *list = m_window->findChild<QComboBox *>(QStringLiteral("Combo1"));
    list->setCurrentIndex(number - 1);
    // setCurrentIndex() does not emit activated(), which stands for a choice by the user, so it is
    // emitted here. COM3 is at index 2.
    emit list->activated(number - 1);
}

void TestNetworkPorts::click(const char *button)
{
    m_window->findChild<QPushButton *>(QLatin1String(button))->click();
}

QString TestNetworkPorts::tooltip(int number) const
{
    return m_window->findChild<QComboBox *>(QStringLiteral("Combo1"))->itemData(number - 1, Qt::ToolTipRole).toString();
}

QString TestNetworkPorts::recordLines() const
{
    return m_window->findChild<RecordView *>(QStringLiteral("txtUp"))->plainText();
}

void TestNetworkPorts::readsThroughTheServer()
{
    const QString url = QStringLiteral("tcp://127.0.0.1:%1").arg(m_tcpPort);
    // Given while chosen and open on its line: the server from the next open on, one connection.
    choosePort(3);
    QVERIFY(m_line->PortOpen());
    giveServer(3, QStringLiteral("127.0.0.1:%1").arg(m_tcpPort));
    QVERIFY2(tooltip(3).contains(url), qPrintable(tooltip(3)));
    click("cmdCom");
    // m_line is still the fake serial line, now closed, while port() gives the connection to the
    // server.
    QVERIFY(!m_line->PortOpen());
    QVERIFY(m_messages.isEmpty());
    QVERIFY(m_window->port().PortOpen());
    QCOMPARE(m_window->port().DevicePath(), url);
    click("comDoOnce");
    QTRY_COMPARE_WITH_TIMEOUT(m_window->frontLamp(), Lamp::imgConnected, Patience);
    // The simulated sensor's first values: moisture near 33.35 %, 3.10 V, range 1.00, mode 0, wake 10, sleep 360.
    QVERIFY2(m_window->value(0).startsWith(QLatin1String("33.")), qPrintable(m_window->value(0)));
    QCOMPARE(m_window->value(1), QStringLiteral("3.10"));
    // Joined into one string, so that a failure shows the four values together.
    QCOMPARE(m_window->value(2) + ' ' + m_window->value(3) + ' ' + m_window->value(4) + ' ' + m_window->value(5),
             QStringLiteral("1.00 0 10 360"));
    QVERIFY(m_line->written.isEmpty());
    // The other COMn are their serial lines still.
    choosePort(1);
    QVERIFY(m_line->PortOpen());
}

void TestNetworkPorts::refusedServerSaysSoAndSendsNothing()
{
    // A free port with no listener, so the connection is refused at once and does not run into a
    // timeout.
    const quint16 nobody = FreePort();
    giveServer(4, QStringLiteral("127.0.0.1:%1").arg(nobody));
    choosePort(4);
    click("cmdCom");
    // Choosing the port and pressing cmdCom together give a single message.
    QCOMPARE(m_messages.size(), 1);
    QCOMPARE(m_messages[0].text, QStringLiteral("无法连接串口服务器！"));
    QCOMPARE(m_messages[0].detail, QStringLiteral("tcp://127.0.0.1:%1: 串口服务器拒绝连接").arg(nobody));
    QCOMPARE(m_window->frontLamp(), Lamp::imgNotConnected);
    click("comDoOnce");
    QVERIFY(!m_window->port().PortOpen());
    // With the server refusing, the request must not fall back to the serial line of the same
    // number.
    QVERIFY(m_line->written.isEmpty());
}

void TestNetworkPorts::keptAcrossWindowsAndRemovable()
{
    // The address is only stored and shown; COM7 is never opened in this test.
    giveServer(7, QStringLiteral("192.0.2.9:4001"));
    openWindow();
    QVERIFY2(tooltip(7).contains(QStringLiteral("tcp://192.0.2.9:4001")), qPrintable(tooltip(7)));
    NetworkPortsDialog &dialog = m_window->networkPorts().showDialog();
    auto *com = dialog.findChild<QComboBox *>(QStringLiteral("cboNetworkCom"));
    com->setCurrentIndex(com->findText(QStringLiteral("COM7")));
    dialog.findChild<QPushButton *>(QStringLiteral("cmdNetworkRemove"))->click();
    QVERIFY(!tooltip(7).contains(QStringLiteral("tcp://")));
    // A fresh window shows that the removal reached the settings and not just the tooltip of the
    // window before.
    openWindow();
    QVERIFY(!tooltip(7).contains(QStringLiteral("tcp://")));
    QVERIFY(QSettings().value(QStringLiteral("networkPorts/COM7")).isNull());
}

void TestNetworkPorts::droppedConnectionComesBack()
{
    // One connection, which ends with the relay.
    StopProcess(*m_relay, Patience);
    // With fork, the connection would be served by a child of the process that is stopped below.
    startRelay(false);
    giveServer(3, QStringLiteral("127.0.0.1:%1").arg(m_tcpPort));
    choosePort(3);
    QVERIFY(m_window->port().PortOpen());
    StopProcess(*m_relay, Patience);
    QTRY_VERIFY_WITH_TIMEOUT(recordLines().contains(QStringLiteral("串口已断开，等待设备重新接入")), Patience);
    QVERIFY(!m_window->port().PortOpen());
    // Listens on the same port as before, which reuseaddr permits right after the drop. The window
    // has to reconnect without a click.
    startRelay();
    QTRY_VERIFY_WITH_TIMEOUT(recordLines().contains(QStringLiteral("串口已重新连接")), Patience);
    click("comDoOnce");
    QTRY_COMPARE_WITH_TIMEOUT(m_window->value(1), QStringLiteral("3.10"), Patience);
    // The drop and the return are told in the record, with no message to dismiss.
    QVERIFY(m_messages.isEmpty());
}

QTEST_MAIN(TestNetworkPorts)
#include "tst_networkports.moc"
