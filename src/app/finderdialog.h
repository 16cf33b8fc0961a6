#pragma once

#include "app/lineloan.h"
#include "sensor/sensorfinder.h"

#include <QDialog>

class BusScanPanel;
class FrmMain;
class QLabel;
class QProgressBar;
class QPushButton;

// 查找传感器: a small non-modal dialog that looks for the sensor at every rate of
// the baud list (Combo2) on the window's port, with progress and a cancel
// button, and offers to use the rate and address it finds. While it searches it
// owns the port: the exchange hears nothing, polling pauses, the form waits;
// afterwards the port is as it was, unless the find is put to use. Its 扫描总线
// part lists every sensor of a line with several, on the same terms.
class FinderDialog : public QDialog
{
    Q_OBJECT

public:
    explicit FinderDialog(FrmMain &window);
    ~FinderDialog() override;

    // Time-outs of each try; the tests make them short.
    void setPolicy(const TransactionPolicy &policy);
    void startSearch();
    void cancelSearch();
    // Combo2, txtSetID(0) and txtStationID as if the operator set them; the port reopened at the rate.
    void useFound();

    bool isSearching() const { return m_finder.isRunning(); }
    QString statusText() const;
    BusScanPanel &scanPanel() { return *m_scanPanel; }

private:
    void onTrying(int baud, int index, int count);
    void onFinished(const FinderResult &result);
    void onScanning(bool on);
    bool takePort();
    QList<int> comboRates() const;
    QString rateList() const;
    QString portNamed() const;

    FrmMain &m_window;
    SensorFinder m_finder;
    FinderResult m_result;
    QLabel *m_status;
    QProgressBar *m_progress;
    QPushButton *m_cancel;
    QPushButton *m_use;
    QPushButton *m_again;
    BusScanPanel *m_scanPanel;
    LineLoan m_loan;
};
