/*
 * Loads the network module from a folder laid out like an installed package and uses what it
 * makes. The first test copies the module into a temporary prefix, loads it by the path of the bin
 * folder, then runs a probe and a control against listeners on loopback. The second has no module
 * to find and checks the reason given.
 */
#include "app/networkmodule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

// The network module as the tool loads it: from where the package puts it, its
// controls driven through the tool's own view of the serial classes, as the
// router drives them.
class TestNetworkModule : public QObject
{
    Q_OBJECT

private slots:
    void controlAndProbeWork();
    void missingSaysWhy();
};

void TestNetworkModule::controlAndProbeWork()
{
    QTemporaryDir prefix;
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    // LoadNetworkModule() gets the bin folder and finds the module from there, so both folders
    // must stand under the same prefix.
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral(MODULE_INSTALL_DIR)));
    const QString file = QFileInfo(QStringLiteral(NETWORK_MODULE)).fileName();
    QVERIFY(QFile::copy(QStringLiteral(NETWORK_MODULE), QDir(prefix.filePath(QStringLiteral(MODULE_INSTALL_DIR))).filePath(file)));
    QString failure;
    const NetworkModule *module = LoadNetworkModule(prefix.filePath(QStringLiteral("bin")), &failure);
    QVERIFY2(module, qPrintable(failure));

    QTcpServer probed;
    QVERIFY(probed.listen(QHostAddress::LocalHost));
    std::unique_ptr<ServerProbe> probe = module->makeProbe();
    const SerialServer server{QStringLiteral("127.0.0.1"), probed.serverPort()};
    bool answered = false; // each answer is told once
    // QTRY_VERIFY evaluates its condition once more after the wait has succeeded; the flag keeps
    // the answer for that second look.
    QTRY_VERIFY(answered || (answered = probe->answers(server)));

    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    std::unique_ptr<ServerControl> control = module->makeControl();
    QList<int> events;
    QObject::connect(control.get(), &SerialControl::OnComm, control.get(), [&] { events << control->CommEvent(); });
    control->setServer(QStringLiteral("127.0.0.1"), listener.serverPort());
    // The threshold equals the three bytes sent below, so one receive event is expected.
    control->setRThreshold(3);
    QVERIFY(control->setPortOpen(true));
    QVERIFY(listener.waitForNewConnection(5000));
    QTcpSocket *far = listener.nextPendingConnection();
    far->write(QByteArray::fromHex("010203"));
    QTRY_COMPARE(events, QList<int>{SerialControl::EventReceive});
    QCOMPARE(control->Input(), QByteArray::fromHex("010203"));
    QVERIFY(control->setOutput(QByteArray::fromHex("0a0b")));
    QByteArray written;
    // readAll() empties the socket, so the pieces are gathered in written; the bytes may come in
    // more than one.
    QTRY_COMPARE(written += far->readAll(), QByteArray::fromHex("0a0b"));
}

void TestNetworkModule::missingSaysWhy()
{
    QTemporaryDir prefix;
    QString failure;
    QVERIFY(!LoadNetworkModule(prefix.filePath(QStringLiteral("bin")), &failure));
    QVERIFY2(failure.contains(QLatin1String(NetworkModuleName)), qPrintable(failure));
}

QTEST_MAIN(TestNetworkModule)
#include "tst_networkmodule.moc"
