/*
 * Builds the menu bar's four menus once, in the constructor, and keeps the actions so that the
 * window can connect them. Two things change after that. The tools menu stays hidden until
 * addToolAction puts an entry in it, and the two logging entries take their state from
 * showLogging, which the constructor calls once so that they start as not logging.
 */
#include "app/mainmenu.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>

namespace {

QAction *AddAction(QMenu *menu, const QString &text, const char *objectName, QKeySequence shortcut = {})
{
    // The menu owns the action, so the kept pointers stay good as long as the menu does.
    QAction *action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(objectName));
    action->setShortcut(shortcut);
    return action;
}

} // namespace

MainMenu::MainMenu(QMenuBar *bar)
    : QObject(bar)
{
    QMenu *file = bar->addMenu(QStringLiteral("文件(&F)"));
    file->setObjectName(QStringLiteral("menuFile"));
    m_saveRecord = AddAction(file, QStringLiteral("保存记录(&S)…"), "actSaveRecord", QKeySequence(Qt::CTRL | Qt::Key_S));
    file->addSeparator();
    // Made without a text, since showLogging words it at the end of the constructor and again at
    // each change.
    m_logToFile = AddAction(file, {}, "actLogToFile", QKeySequence(Qt::CTRL | Qt::Key_L));
    m_logToFile->setCheckable(true);
    m_stopLogging = AddAction(file, QStringLiteral("停止记录(&E)"), "actStopLogging");
    file->addSeparator();
    m_openProfile = AddAction(file, QStringLiteral("打开设置方案(&O)…"), "actOpenProfile", QKeySequence(Qt::CTRL | Qt::Key_O));
    m_saveProfile = AddAction(file, QStringLiteral("保存设置方案(&P)…"), "actSaveProfile");
    m_restoreSession = AddAction(file, QStringLiteral("恢复上次设置(&R)"), "actRestoreSession");
    file->addSeparator();
    m_quit = AddAction(file, QStringLiteral("退出(&X)"), "actQuit", QKeySequence(Qt::CTRL | Qt::Key_Q));

    m_tools = bar->addMenu(QStringLiteral("工具(&T)"));
    m_tools->setObjectName(QStringLiteral("menuTools"));
    // Empty until a tool arrives: a menu with nothing in it only puzzles.
    m_tools->menuAction()->setVisible(false);

    QMenu *view = bar->addMenu(QStringLiteral("查看(&V)"));
    view->setObjectName(QStringLiteral("menuView"));
    m_trendChart = AddAction(view, QStringLiteral("趋势图(&T)"), "actTrendChart", QKeySequence(Qt::CTRL | Qt::Key_T));
    m_fleetWindow = AddAction(view, QStringLiteral("多传感器(&M)…"), "actFleetWindow");

    QMenu *help = bar->addMenu(QStringLiteral("帮助(&H)"));
    help->setObjectName(QStringLiteral("menuHelp"));
    m_manual = AddAction(help, QStringLiteral("使用说明(&M)"), "actManual", QKeySequence::HelpContents);
    m_about = AddAction(help, QStringLiteral("关于(&A)"), "actAbout");

    showLogging({});
}

void MainMenu::addToolAction(QAction *action)
{
    m_tools->addAction(action);
    m_tools->menuAction()->setVisible(true);
}

void MainMenu::showLogging(const QString &fileName)
{
    const bool logging = !fileName.isEmpty();
    // setChecked emits toggled on a change but not triggered, so a slot on triggered does not run
    // from here.
    m_logToFile->setChecked(logging);
    // An "&" of the file's name is shown, not taken as the item's key.
    QString shown = QFileInfo(fileName).fileName();
    // A file "a&b.csv" becomes "a&&b.csv", which the menu draws as "a&b.csv".
    shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
    m_logToFile->setText(logging ? QStringLiteral("记录到 %1(&L)").arg(shown) : QStringLiteral("记录到文件(&L)…"));
    m_logToFile->setStatusTip(fileName);
    m_logToFile->setToolTip(fileName);
    m_stopLogging->setEnabled(logging);
}
