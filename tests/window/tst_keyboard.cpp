/*
 * Walks the shown window by keyboard and compares where focus goes with lists of control names.
 * Each test builds its own Rig and waits until the window is active, since keys reach no other
 * window. focus() picks the starting control, press() sends a key to whatever holds focus, and
 * walk() repeats Tab until the start comes round again, giving the names in the order met. The
 * later tests press keys on a button and a list and look at the fake port for the effect.
 */
#include "shownwindow.h"
#include "app/recordview.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

namespace {

// walk() puts its starting control first, so this list has to begin with Combo1, the control the
// tests focus before walking.
const QStringList Columns{
    "Combo1", "Combo2", "Combo3", "Combo4", "Combo5", "cmdCom", "Command1", "txtCommand", "txtState",
    "txtStationID", "txtFunID", "txtStartID", "txtDataLength",
    "txtSetID_0", "txtSetID_1", "cmdChangeID", "cmdReadAdd",
    "txtValue_0", "Command2", "txtValue_1", "txtValue_2", "txtValue_3", "cmdSet_0", "txtValue_4", "cmdSet_1",
    "txtValue_5", "cmdSet_2", "cmdOpenADJ", "txtTimerSet", "comDoOnce", "cmdOneM", "cmdStopOnce",
    "txtUp"};
// The first three names are the panel's first row, which the dragging test takes with mid(0, 3).
const QStringList CalibrationPanel{"txtValue_6", "cmdRead_0", "cmdSet_3", "txtValue_7", "cmdRead_1", "cmdSet_4",
                                   "Command3", "txtValue_8", "cmdSet_5", "txtValue_9", "cmdSet_6"};

struct Rig : ShownWindow
{
    Rig() { window.activateWindow(); } // keys go to the active window only

    // Gives null for a name that no child of the window has, and focus() uses the result directly,
    // so callers pass existing names.
    QWidget *find(const QString &name) { return window.findChild<QWidget *>(name); }

    // The control holding focus; a list's own edit field stands for the list.
    QString focused() const
    {
        QWidget *widget = QApplication::focusWidget();
        if (widget && qobject_cast<QComboBox *>(widget->parentWidget()))
            widget = widget->parentWidget();
        // With nothing focused this is an empty name, so a comparison fails with a readable text.
        return widget ? widget->objectName() : QString();
    }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    void focus(const QString &name)
    {
        find(name)->setFocus(Qt::TabFocusReason);
        // A failed QCOMPARE leaves this helper and not, by default, the calling test, which is
        // marked failed but runs on.
        QCOMPARE(focused(), name);
    }

    // Every control Tab (or Shift+Tab) reaches from the focused one until it comes back.
    QStringList walk(Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        const QString start = focused();
        QStringList visited{start};
        // The cap ends a walk that never meets its start again, say in a ring that leaves the
        // start out; the 201 names then fail the comparison.
        for (int step = 0; step < 200; ++step) {
            press(Qt::Key_Tab, modifiers);
            if (focused() == start)
                return visited;
            visited << focused();
        }
        return visited;
    }
};

QStringList Reversed(QStringList names)
{
    // A B C D becomes A D C B, the order Shift+Tab gives from A. The list must not be empty, since
    // the reversal begins at the second name.
    std::reverse(names.begin() + 1, names.end()); // from the same start, the other way round
    return names;
}

} // namespace

class TestKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void tabVisitsColumnByColumn();
    void expandedPanelJoinsTheChain();
    void panelInViewByDraggingJoinsTheChain();
    void keysPressTheFocusedButton_data();
    void keysPressTheFocusedButton();
    void arrowKeysChooseTheBaudRate();
};

void TestKeyboard::initTestCase()
{
    Rig rig;
    // When this fails in initTestCase(), QtTest runs none of the tests, so a desktop that cannot
    // activate windows gives one failure and not a row of them.
    QVERIFY(QTest::qWaitForWindowActive(&rig.window));
}

void TestKeyboard::tabVisitsColumnByColumn()
{
    Rig rig;
    QVERIFY(QTest::qWaitForWindowActive(&rig.window));
    rig.focus("Combo1");
    QCOMPARE(rig.walk(), Columns);
    // The walk above ended back on Combo1, so this one starts there without a new focus().
    QCOMPARE(rig.walk(Qt::ShiftModifier), Reversed(Columns));
    // The multi-line boxes passed Tab on rather than taking it in.
    for (const char *memo : {"txtCommand", "txtState"})
        QVERIFY2(!rig.window.findChild<QPlainTextEdit *>(memo)->toPlainText().contains(QLatin1Char('\t')), memo);
    QVERIFY(!rig.window.findChild<RecordView *>("txtUp")->plainText().contains(QLatin1Char('\t')));
}

void TestKeyboard::expandedPanelJoinsTheChain()
{
    Rig rig;
    QVERIFY(QTest::qWaitForWindowActive(&rig.window));
    auto *toggle = static_cast<QPushButton *>(rig.find("cmdOpenADJ"));
    rig.focus("cmdOpenADJ");
    rig.press(Qt::Key_Space);
    QCOMPARE(toggle->text(), QStringLiteral("收回"));

    rig.focus("Combo1");
    QCOMPARE(rig.walk(), Columns + CalibrationPanel);

    rig.focus("cmdOpenADJ");
    // Space opened the panel and Return folds it, so both keys are tried on the same button.
    rig.press(Qt::Key_Return);
    QCOMPARE(toggle->text(), QStringLiteral("校正"));
    rig.focus("Combo1");
    QCOMPARE(rig.walk(), Columns);
}

// Out of view is where the window ends, however it came to end there.
void TestKeyboard::panelInViewByDraggingJoinsTheChain()
{
    Rig rig;
    QVERIFY(QTest::qWaitForWindowActive(&rig.window));
    // The operator drags the lower border down to show the panel's first row, not its second.
    rig.window.resize(rig.window.width(), rig.window.height() + 55);
    rig.focus("Combo1");
    QCOMPARE(rig.walk(), Columns + CalibrationPanel.mid(0, 3));
    rig.window.resize(rig.window.width(), rig.window.height() - 55);
    // The controls reached a moment ago must leave the chain again once the border has moved back
    // over them.
    QCOMPARE(rig.walk(), Columns);
}

void TestKeyboard::keysPressTheFocusedButton_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Return") << int(Qt::Key_Return);
    QTest::newRow("Enter") << int(Qt::Key_Enter);
    QTest::newRow("Space") << int(Qt::Key_Space);
}

void TestKeyboard::keysPressTheFocusedButton()
{
    QFETCH(int, key);
    Rig rig;
    QVERIFY(QTest::qWaitForWindowActive(&rig.window));
    rig.focus("comDoOnce");
    rig.press(Qt::Key(key));
    QCOMPARE(rig.port->written.size(), 1);
    // A Modbus read of six registers from register 0 at address 1, with the CRC's low byte first.
    QCOMPARE(rig.port->written.last().toHex(' ').toUpper(), QByteArray("01 03 00 00 00 06 C5 C8"));
    QCOMPARE(rig.window.frontLamp(), Lamp::ImgYellow);
}

void TestKeyboard::arrowKeysChooseTheBaudRate()
{
    Rig rig;
    QVERIFY(QTest::qWaitForWindowActive(&rig.window));
    rig.focus("Combo2");
    rig.press(Qt::Key_Down);
    QCOMPARE(static_cast<QComboBox *>(rig.find("Combo2"))->currentText(), QStringLiteral("19200"));
    // The arrow key has to change the port's settings as well as the list's text, and leave the
    // port open.
    QCOMPARE(rig.port->Settings(), QStringLiteral("19200,N,8,1"));
    QVERIFY(rig.port->PortOpen());
}

QTEST_MAIN(TestKeyboard)
#include "tst_keyboard.moc"
