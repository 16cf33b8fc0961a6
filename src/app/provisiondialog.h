#pragma once

#include "app/filechooser.h"
#include "app/lineloan.h"
#include "sensor/provisioning.h"
#include "sensor/provisioningbatch.h"

#include <QDialog>

class FrmMain;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

// 批量编址: a non-modal dialog that gives a batch of new sensors their addresses
// one after another on the window's port. The technician connects one sensor
// alone and presses 下一只传感器; each sensor tried is a row of the table, and
// 保存表格 writes the table as CSV, which 打开表格 takes up again. While the
// dialog is open it owns the line: the exchange hears nothing, polling pauses,
// the form waits; on closing the port is as it was.
class ProvisionDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ProvisionDialog(FrmMain &window);
    ~ProvisionDialog() override;

    // Time-outs of each request; the tests make them short.
    void setPolicy(const TransactionPolicy &policy) { m_provisioning.setPolicy(policy); }
    void setFileChooser(FileChooser chooser) { m_chooseFile = std::move(chooser); }
    // Borrows the line and shows the dialog.
    void present();

    void nextSensor();
    void saveTable();
    void openTable();
    void chooseProfile();

    bool isRunning() const { return m_provisioning.isRunning(); }
    QString statusText() const;
    const ProvisioningBatch &batch() const { return m_batch; }

private:
    void onStep(ProvisionStep step);
    void onFinished(const ProvisionOutcome &outcome);
    void showRows();
    void showNext();
    void updateButtons();
    bool takeLine();

    FrmMain &m_window;
    Provisioning m_provisioning;
    ProvisioningBatch m_batch;
    FileChooser m_chooseFile;
    QString m_profileFile;
    QSpinBox *m_first;
    QLabel *m_nextLabel;
    QLabel *m_profileLabel;
    QLabel *m_status;
    QTableWidget *m_table;
    QPushButton *m_next;
    QPushButton *m_profile;
    QPushButton *m_noProfile;
    QPushButton *m_open;
    QPushButton *m_save;
    LineLoan m_loan;
};

// The Chinese word of the table's 结果 column.
QString ProvisionResultWord(ProvisionFailure result);

// 工具 → 批量编址….
void AddProvisioning(FrmMain &window);
