#pragma once

#include "modbus/transaction.h"
#include "sensor/settingswrite.h"

#include <QList>
#include <QObject>
#include <QTimer>

class SerialControl;
struct Reception;

// The steps of giving one new sensor, alone on the line, its address.
enum class ProvisionStep {
    Find,     // the address read at 250: which address the sensor has
    Change,   // the new address, sent to the sensor's own
    Verify,   // the address read at the new address
    CheckOld, // no answer there: is it still at its own?
    Settings, // the profile's stores at the new address, read back and compared
};

// How one sensor ended; anything but None leaves it uncounted.
enum class ProvisionFailure {
    None,          // verified at the new address, and the settings too where given
    NotFound,      // nothing answered at 250
    FindFailed,    // a bad or exception reply at 250: several sensors, or a bad line
    ChangeRefused, // the sensor refused the change with an exception reply
    NotTaken,      // no answer at the new address; the sensor still answers at its own
    Vanished,      // no answer at the new address nor at its own: unplugged, or gone mute
    SettingsFailed,
    PortError,     // the port does not open, or the line failed
};

struct ProvisionOutcome
{
    ProvisionFailure failure = ProvisionFailure::None;
    ProvisionStep step = ProvisionStep::Find; // the step it ended at
    int oldAddress = 0;                       // 0: not found
    int newAddress = 0;
    TransactionResult transaction;            // of the step that failed
    SettingsWriteResult settings;             // SettingsFailed
};

// Finds the one sensor on the line (a second reply to 250, or a garbled one,
// means more than one is connected), gives it an address at its own address
// and verifies it there; a change whose reply is missing may still have been
// taken, so the new address is asked before the old one. Settings, when given,
// are stored and verified after. One request at a time on the line's engine;
// opens the port if it is closed, as after a sensor is swapped on a pty.
class Provisioning : public QObject
{
    Q_OBJECT

public:
    Provisioning(SerialControl &port, RequestEngine &engine, QObject *parent = nullptr);

    void setPolicy(const TransactionPolicy &policy);
    // Empty: the address only.
    void setSettings(const QList<StoreItem> &stores) { m_stores = stores; }
    // finished comes later, from the event loop, never inside this call.
    void start(quint8 newAddress);
    void cancel();
    bool isRunning() const { return m_running; }

signals:
    void stepStarted(ProvisionStep step);
    void finished(const ProvisionOutcome &outcome);

private:
    void begin();
    void enter(ProvisionStep step);
    void onTransaction(const TransactionResult &result);
    void onSettings(const SettingsWriteResult &result);
    void afterFind(const TransactionResult &result);
    void onJudged(const Reception &reception);
    void settled();
    void afterChange(const TransactionResult &result);
    void afterVerify(const TransactionResult &result);
    void fail(ProvisionFailure failure, const TransactionResult &result);
    void finish(ProvisionFailure failure);

    SerialControl &m_port;
    Transaction m_transaction;
    SettingsWrite m_settings;
    QList<StoreItem> m_stores;
    QTimer m_firstStep;
    QTimer m_settle;
    bool m_finding = false;
    Verdict m_second = Verdict::NoAnswer;
    ProvisionOutcome m_outcome;
    TransactionResult m_verify;
    bool m_running = false;
};

ProvisionOutcome RunProvisioning(Provisioning &provisioning, quint8 newAddress);
