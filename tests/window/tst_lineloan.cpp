#include "fakepanel.h"
#include "fakeserialcontrol.h"
#include "app/lineloan.h"

#include <QWidget>
#include <QtTest>

// The hold the finder, 批量编址 and 多传感器 take on the session's line, on a
// port without a line and a bare widget for the main window's form.
namespace {

struct Rig
{
    FakeSerialControl *port = new FakeSerialControl;
    FakePanel panel;
    ToolSession session{std::unique_ptr<SerialControl>(port), panel};
    QWidget form;

    Rig()
    {
        port->setSettings(QStringLiteral("9600,N,8,1"));
        port->setPortOpen(true);
        session.liveReadings().Timer2().setEnabled(true);
    }
    // The line out, the form grey and the main window's polling off; or all back.
    bool lent() { return session.lineLent() && !form.isEnabled() && !polling(); }
    bool back() { return !session.lineLent() && form.isEnabled() && polling(); }
    bool polling() { return session.liveReadings().Timer2().isEnabled(); }
};

} // namespace

Q_DECLARE_METATYPE(ToolSession::LineUser)

class TestLineLoan : public QObject
{
    Q_OBJECT

private slots:
    void goesBackWithItsWindow();
    void aSecondBorrowerIsRefused_data();
    void aSecondBorrowerIsRefused();
};

// A window that goes while it holds the line, say the main window closing over
// a search, leaves neither the form grey nor the main window's polling off.
void TestLineLoan::goesBackWithItsWindow()
{
    Rig rig;
    {
        LineLoan loan(rig.session, rig.form, ToolSession::LineUser::Finder);
        QCOMPARE(loan.take(), std::nullopt);
        QVERIFY(rig.lent());
        rig.port->setSettings(QStringLiteral("2400,N,8,1"));
    }
    QVERIFY(rig.back());
    QVERIFY(rig.port->PortOpen());
    QCOMPARE(rig.port->Settings(), QStringLiteral("9600,N,8,1"));
}

void TestLineLoan::aSecondBorrowerIsRefused_data()
{
    QTest::addColumn<ToolSession::LineUser>("holder");
    QTest::addColumn<ToolSession::LineUser>("second");
    QTest::addColumn<QString>("refusal");
    QTest::newRow("finder holds") << ToolSession::LineUser::Finder << ToolSession::LineUser::Provisioning
                                  << QStringLiteral("串口正在被“查找传感器”使用，请等它结束后再开始。");
    QTest::newRow("fleet holds") << ToolSession::LineUser::Fleet << ToolSession::LineUser::Finder
                                 << QStringLiteral("串口正在被“多传感器”使用，请等它结束后再开始。");
    QTest::newRow("provisioning holds") << ToolSession::LineUser::Provisioning << ToolSession::LineUser::Fleet
                                        << QStringLiteral("串口正在被“批量编址”使用，请等它结束后再开始。");
}

// Refused, it holds nothing: giving back or going wakes nothing the holder has.
void TestLineLoan::aSecondBorrowerIsRefused()
{
    QFETCH(ToolSession::LineUser, holder);
    QFETCH(ToolSession::LineUser, second);
    QFETCH(QString, refusal);
    Rig rig;
    LineLoan held(rig.session, rig.form, holder);
    QCOMPARE(held.take(), std::nullopt);
    {
        LineLoan refused(rig.session, rig.form, second);
        QCOMPARE(refused.take(), std::optional<QString>(refusal));
        QVERIFY(!refused.isTaken());
        refused.giveBack();
        QVERIFY(rig.lent());
    }
    QVERIFY(rig.lent());
    QCOMPARE(rig.session.lineUser(), holder);
    held.giveBack();
    QVERIFY(rig.back());
}

QTEST_MAIN(TestLineLoan)
#include "tst_lineloan.moc"
