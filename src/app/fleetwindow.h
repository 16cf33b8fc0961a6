#pragma once

#include "app/filechooser.h"
#include "app/lineloan.h"
#include "app/trendwindowfactory.h"
#include "record/fleetlog.h"
#include "record/trendpoint.h"
#include "record/trendseries.h"
#include "sensor/fleetpoller.h"

#include <QWidget>

#include <map>
#include <memory>

class FrmMain;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;

// 多传感器: a second window that polls a list of sensors on the main window's
// line in turn, a round each interval, and shows each one's last values, when
// it last answered and how its last poll ended. While it polls it has the line
// (the main window's polling is off, its form waits); stopping or closing gives
// the line back as it was. Each row opens a trend chart of that sensor; the
// polls go to one log file or one per sensor, in kx4816n-cli watch's CSV form.
// The list and choices are kept when it closes and come back on request.
class FleetWindow : public QWidget
{
    Q_OBJECT

public:
    explicit FleetWindow(FrmMain &window);
    ~FleetWindow() override;

    void setFileChooser(FileChooser chooser);
    // The poll's tries; the tests give a loaded machine longer.
    void setPolicy(const TransactionPolicy &policy);

    // The address box's list ("3,5,7-12") joins the table; a wrong text is named.
    void addAddresses();
    void removeSelected();
    // The sensors the finder's last bus scan found at the line's rate.
    void addScanned();
    void startPolling();
    void stopPolling();
    bool isPolling() const { return m_poller.isRunning(); }

    // Asks for a file and logs every poll from now on.
    void startLogging();
    void startLogging(const QString &path);
    void stopLogging();
    const FleetLog &log() const { return m_log; }

    // Empty when the chart's module cannot be loaded, which is said.
    QWidget *showTrend(quint8 address);

    // The list, interval and log choice of when it last closed.
    void saveChoices() const;
    void restoreChoices();

    const FleetPoller &poller() const { return m_poller; }
    QString statusText() const;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void buildControls();
    void wireControls();
    void setAddresses(const QList<quint8> &addresses);
    void onPolled(const FleetSensor &sensor);
    void showRow(int row, const FleetSensor &sensor);
    void logPoll(const FleetSensor &sensor);
    void keepTrendPoint(quint8 address, const TrendPoint &point);
    void showLine();
    void updateControls();
    void showRowMenu(const QPoint &at);
    std::optional<quint8> addressOfRow(int row) const;
    void say(const QString &text, bool warning = true);

    FrmMain &m_window;
    FleetPoller m_poller;
    FleetLog m_log;
    FileChooser m_chooser;
    LineLoan m_loan;
    std::map<quint8, MadeTrendWindow> m_trends;
    // A sensor's readings until its chart is first opened, which then holds them.
    std::map<quint8, TrendSeries> m_history;

    QLabel *m_line = nullptr;
    QLineEdit *m_addresses = nullptr;
    QLineEdit *m_interval = nullptr;
    QPushButton *m_add = nullptr;
    QPushButton *m_remove = nullptr;
    QPushButton *m_scanned = nullptr;
    QPushButton *m_restore = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_stop = nullptr;
    QRadioButton *m_oneFile = nullptr;
    QRadioButton *m_perSensor = nullptr;
    QPushButton *m_logStart = nullptr;
    QPushButton *m_logStop = nullptr;
    QLabel *m_logState = nullptr;
    QTableWidget *m_table = nullptr;
    QLabel *m_status = nullptr;
};

// The 状态 column: 正常, or what the judge found, as the main window words it.
QString FleetStatusText(const TransactionResult &result);
