/*
 * Checks that texts supplied by Qt itself, a message box button and a line edit's context menu,
 * come out in Chinese once LoadQtChinese() has run.
 */
#include "app/qttranslations.h"

#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

// Built and read, never shown: no test waits on a modal box.
class TestQtTranslations : public QObject
{
    Q_OBJECT

private slots:
    void qtsOwnTextsReadInChinese();
};

void TestQtTranslations::qtsOwnTextsReadInChinese()
{
    // Has to come first: the widgets below take their texts when they are built.
    QVERIFY(LoadQtChinese());
    QMessageBox box(QMessageBox::Warning, QStringLiteral("出错提示"), QStringLiteral("串口已打开或被占用！"), QMessageBox::Ok);
    QCOMPARE(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));

    QLineEdit edit;
    // The caller owns this menu, hence the unique_ptr.
    std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList entries;
    for (const QAction *action : menu->actions())
        entries << action->text().section(QLatin1Char('\t'), 0, 0); // without the shortcut
    QVERIFY2(entries.contains(QStringLiteral("复制(&C)")), qPrintable(entries.join(QLatin1Char(' '))));
    QVERIFY2(entries.contains(QStringLiteral("粘贴(&P)")), qPrintable(entries.join(QLatin1Char(' '))));
}

QTEST_MAIN(TestQtTranslations)
#include "tst_qttranslations.moc"
