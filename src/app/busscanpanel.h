#pragma once

#include "sensor/busscan.h"

#include <QGroupBox>

class FrmMain;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSpinBox;
class QTableWidget;

// 扫描总线, the finder dialog's part for a line with several sensors: the rate
// (or all of Combo2's), the address range and how long to go on, progress with
// the time left, 停止, and a table of what answered, conflicts marked. A chosen
// sensor's address goes to txtStationID and its rate to Combo2, through the
// list's own handler; nothing else of the window changes. The dialog lends it
// the line: scanning says when it needs it and when it is done.
class BusScanPanel : public QGroupBox
{
    Q_OBJECT

public:
    BusScanPanel(FrmMain &window, QWidget *parent = nullptr);

    // 0: the time-out of each rate; the tests give a longer one for a loaded machine.
    void setTimeoutMs(int ms);
    void startScan();
    void stopScan();
    // txtStationID and Combo2 from the table's row, as if the operator had set them.
    void useRow(int row);
    void setStartAllowed(bool allowed);

    bool isScanning() const { return m_scan.isRunning(); }
    // What the last scan found, in the table's order.
    const QList<ScanEntry> &entries() const { return m_rows; }
    QString statusText() const;

signals:
    void scanning(bool on);

private:
    void onProgress(const ScanProgress &progress);
    void onEntry(const ScanEntry &entry);
    void onFinished(const ScanResult &result);
    void updateButtons();
    int rowOf(const ScanEntry &entry) const;
    QList<int> chosenRates() const;

    FrmMain &m_window;
    BusScan m_scan;
    QList<ScanEntry> m_rows;
    int m_timeoutMs = 0;
    bool m_startAllowed = true;
    QComboBox *m_rate;
    QSpinBox *m_from;
    QSpinBox *m_to;
    QSpinBox *m_minutes;
    QPushButton *m_start;
    QPushButton *m_stop;
    QPushButton *m_use;
    QProgressBar *m_progress;
    QLabel *m_status;
    QTableWidget *m_table;
};

// "1 分 05 秒", "12 秒": the time left of a scan.
QString TimeLeftText(qint64 ms);
