/*
 * Checks what a screen reader is told about the real window: the names and descriptions of
 * counters, buttons and input boxes, and which link-state lamp is visible. Each run of a test
 * builds its own Rig, a loaded and shown window on a fake port, so counters and lamps start
 * afresh. The tests click buttons and push a reply into that port, then look widgets up by object
 * name and ask Qt's accessibility interfaces for their texts. Where the display catches up later
 * than the data, the checks poll instead of comparing once.
 */
#include "shownwindow.h"

#include <QAccessible>
#include <QPushButton>
#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

namespace {

struct Rig : ShownWindow
{
    QAccessibleInterface *reader(const char *name)
    {
        QWidget *widget = window.findChild<QWidget *>(QString::fromLatin1(name));
        Q_ASSERT(widget);
        return QAccessible::queryAccessibleInterface(widget);
    }
    QString name(const char *control) { return reader(control)->text(QAccessible::Name); }

    // Plays one whole exchange. The click has to come first: the fake port drops bytes while it is
    // closed, and it reports received bytes only when a receive threshold above zero is set and
    // reached.
    void read()
    {
        window.findChild<QPushButton *>(QStringLiteral("comDoOnce"))->click();
        // The reply is 17 bytes: address 01, function 03, byte count 0C for six 16-bit words (the
        // first, 0D05, is 3333), then two CRC bytes. Pushed in whole, it raises OnComm at most
        // once.
        port->receive(QByteArray::fromHex("01030C0D050C1C03E80001000A01680237"));
    }
};

// The lamps a screen reader can see, each with what it says.
QStringList VisibleLamps(Rig &rig)
{
    // The lamps are asked in a fixed order and hidden ones add nothing, so a result with one entry
    // also proves that the other two are hidden.
    QStringList lamps;
    for (const char *lamp : {"imgNotConnected", "ImgYellow", "imgConnected"}) {
        QAccessibleInterface *reader = rig.reader(lamp);
        if (!reader->state().invisible)
            lamps << reader->text(QAccessible::Name) + QLatin1Char('|') + reader->text(QAccessible::Description);
    }
    return lamps;
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void namesFollowTheCaptions();
    void boxesAreNamedByTheirLabels_data();
    void boxesAreNamedByTheirLabels();
    void lampSaysTheLinkState();
};

void TestAccessibility::namesFollowTheCaptions()
{
    Rig rig;
    QCOMPARE(rig.name("lblErrCounter"), QStringLiteral("成功接收计数 0"));
    QCOMPARE(rig.name("lblCounter"), QStringLiteral("循环计数 0"));
    QCOMPARE(rig.name("cmdOpenADJ"), QStringLiteral("校正"));
    QCOMPARE(rig.name("Label1_1"), QStringLiteral("成功接收/循环 计数"));
    // Eight "设置" and two "读" would sound alike: their names say their rows.
    QCOMPARE(rig.name("cmdSet_0"), QStringLiteral("设置 模式设置"));
    QCOMPARE(rig.name("cmdSet_3"), QStringLiteral("设置 1 水分电压低值"));
    QCOMPARE(rig.name("cmdRead_1"), QStringLiteral("读 2 水分电压高值"));
    QCOMPARE(rig.reader("cmdSet_0")->text(QAccessible::Description), QStringLiteral("设置模式设置"));

    for (int read = 0; read < 3; ++read)
        rig.read();
    // The counters take their captions at the window's next display pass.
    QTRY_COMPARE(rig.name("lblErrCounter"), QStringLiteral("成功接收计数 3"));
    QTRY_COMPARE(rig.name("lblCounter"), QStringLiteral("循环计数 3"));

    rig.window.findChild<QPushButton *>(QStringLiteral("cmdOpenADJ"))->click();
    // Compared without polling: the caption, and the name with it, must have changed by the time
    // click() returns.
    QCOMPARE(rig.name("cmdOpenADJ"), QStringLiteral("收回"));
    rig.window.findChild<QPushButton *>(QStringLiteral("cmdOpenADJ"))->click();
    QCOMPARE(rig.name("cmdOpenADJ"), QStringLiteral("校正"));
}

void TestAccessibility::boxesAreNamedByTheirLabels_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("name");
    QTest::newRow("Combo2, through the label relation, its name being its text on Linux") << "Combo2" << "波特率";
    QTest::newRow("Combo1") << "Combo1" << "串口号";
    QTest::newRow("Combo3") << "Combo3" << "校验位";
    QTest::newRow("txtCommand") << "txtCommand" << "串口发送数据";
    QTest::newRow("txtFunID, without the caption's blanks") << "txtFunID" << "功能码";
    QTest::newRow("txtSetID_1") << "txtSetID_1" << "新设备地址";
    QTest::newRow("txtValue_2") << "txtValue_2" << "量程系数";
    QTest::newRow("txtTimerSet") << "txtTimerSet" << "定时时长(ms)";
    QTest::newRow("txtUp") << "txtUp" << "上传记录";
}

void TestAccessibility::boxesAreNamedByTheirLabels()
{
    QFETCH(QString, box);
    QFETCH(QString, name);
    Rig rig;
    QAccessibleInterface *reader = rig.reader(qPrintable(box));
    // Only combo boxes go on past this branch; any other box must carry its label's text as its
    // own name, exactly.
    if (reader->role() != QAccessible::ComboBox) {
        QCOMPARE(reader->text(QAccessible::Name), name);
        return;
    }
    QStringList labels; // its label and its frame
    for (const auto &relation : reader->relations(QAccessible::Label))
        labels << relation.first->text(QAccessible::Name);
    QVERIFY2(labels.contains(name), qPrintable(labels.join(QLatin1Char(' '))));
    // A reader that lands in the list's edit field hears the same.
    const auto *combo = rig.window.findChild<QComboBox *>(box);
    // lineEdit() is null for a combo box that is not editable, so this line relies on the listed
    // combos staying editable.
    QCOMPARE(QAccessible::queryAccessibleInterface(combo->lineEdit())->text(QAccessible::Name), name);
}

void TestAccessibility::lampSaysTheLinkState()
{
    Rig rig;
    QCOMPARE(VisibleLamps(rig), QStringList{"未连接|数据采集通讯状态指示：未连接"});
    QCOMPARE(rig.window.findChild<QWidget *>(QStringLiteral("imgNotConnected"))->toolTip(),
             QStringLiteral("数据采集通讯状态指示：未连接"));

    // The yellow lamp shows once a reply has been awaited for a while; the green one at the next display pass.
    rig.window.findChild<QPushButton *>(QStringLiteral("comDoOnce"))->click();
    // The reply is held back until this has passed; pushed in sooner, it could end the wait before
    // the yellow lamp ever showed.
    QTRY_COMPARE(VisibleLamps(rig), QStringList{"等待应答|数据采集通讯状态指示：等待应答"});
    rig.port->receive(QByteArray::fromHex("01030C0D050C1C03E80001000A01680237"));
    QTRY_COMPARE(VisibleLamps(rig), QStringList{"已连接|数据采集通讯状态指示：已连接"});
    QCOMPARE(rig.reader("imgConnected")->role(), QAccessible::Graphic);
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
