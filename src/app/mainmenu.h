#pragma once

#include <QObject>
#include <QString>

class QAction;
class QMenu;
class QMenuBar;

// The menu bar above the client area: the functions that have no place in the
// fixed form. The window connects the actions; other parts add theirs to 工具.
class MainMenu : public QObject
{
    Q_OBJECT

public:
    explicit MainMenu(QMenuBar *bar);

    QAction *saveRecord() const { return m_saveRecord; }
    // Checked while logging, naming the file; unchecking it stops the logging.
    QAction *logToFile() const { return m_logToFile; }
    QAction *stopLogging() const { return m_stopLogging; }
    QAction *openProfile() const { return m_openProfile; }
    QAction *saveProfile() const { return m_saveProfile; }
    QAction *restoreSession() const { return m_restoreSession; }
    QAction *quit() const { return m_quit; }
    QAction *trendChart() const { return m_trendChart; }
    QAction *fleetWindow() const { return m_fleetWindow; }
    QAction *about() const { return m_about; }
    QAction *manual() const { return m_manual; }

    QMenu *toolsMenu() const { return m_tools; }
    void addToolAction(QAction *action);

    // Empty: not logging.
    void showLogging(const QString &fileName);

private:
    QMenu *m_tools = nullptr;
    QAction *m_saveRecord = nullptr;
    QAction *m_logToFile = nullptr;
    QAction *m_stopLogging = nullptr;
    QAction *m_openProfile = nullptr;
    QAction *m_saveProfile = nullptr;
    QAction *m_restoreSession = nullptr;
    QAction *m_quit = nullptr;
    QAction *m_trendChart = nullptr;
    QAction *m_fleetWindow = nullptr;
    QAction *m_about = nullptr;
    QAction *m_manual = nullptr;
};
