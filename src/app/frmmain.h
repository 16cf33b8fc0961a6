#pragma once

#include "app/filechooser.h"
#include "app/messageseam.h"
#include "app/seriallink.h"
#include "sensor/panel.h"
#include "session/toolsession.h"

#include <QElapsedTimer>
#include <QMainWindow>
#include <QTimer>

#include <array>
#include <bitset>
#include <memory>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class FinderDialog;
class ProvisionDialog;
class FleetWindow;
class HelpWindow;
class MainMenu;
class NetworkPorts;
class ReadingsKeeper;
class SettingsKeeper;
class UploadRecord;
class QPushButton;
class SerialControl;

// The one window: the fixed form as its central widget (the client area, below
// the menu bar), the handlers' view of it, and the wiring of every control's
// event to its handler.
class FrmMain : public QMainWindow, public Panel
{
    Q_OBJECT

public:
    explicit FrmMain(std::unique_ptr<SerialControl> port, QWidget *parent = nullptr);
    ~FrmMain() override;

    // Start-up: the window's Load event, before it is first shown.
    void Form_Load();
    void cmdOpenADJ_Click();

    // Tests put a recorder here; no test ever shows a real box.
    void setMessageShower(MessageSeam::Shower shower);
    void setFileChooser(FileChooser chooser);

    ToolSession &session() { return m_session; }
    Exchange &exchange() { return m_session.exchange(); }
    SerialLink &serialLink() { return *m_serialLink; }
    LiveReadings &liveReadings() { return m_session.liveReadings(); }
    SerialControl &port() { return m_session.port(); }
    MainMenu &mainMenu() { return *m_menu; }
    UploadRecord &uploadRecord() { return *m_record; }
    ReadingsKeeper &readingsKeeper() { return *m_keeper; }
    NetworkPorts &networkPorts() { return *m_networkPorts; }
    // The central widget holding the fixed form; controls' places are in its coordinates.
    QWidget *client() const { return m_client; }

    // 查找传感器…: opens the finder, non-modal, and starts a search.
    FinderDialog &showFinder();
    // 批量编址…: opens the provisioning dialog, non-modal, on the window's line.
    ProvisionDialog &showProvisioning();
    // The finder, if it was ever opened: its bus scan's table.
    FinderDialog *finder() const { return m_finder.get(); }
    // 查看 → 多传感器….
    FleetWindow &showFleet();
    FleetWindow *fleet() const { return m_fleet.get(); }
    // F1 and 帮助 → 使用说明.
    HelpWindow &showManual();

    // The lamp image in front, or about to be at the next display pass.
    Lamp frontLamp() const;
    // Writes what the receive path changed to the controls now rather than at the next pass.
    void showPending();

    QString text(Box box) const override;
    void setText(Box box, const QString &text) override;
    QString value(int index) const override;
    void setValue(int index, const QString &text) override;
    void setValueBlack(int index) override;
    void appendRecord(const QString &text) override;
    void clearRecord() override;
    QString counter(Counter counter) const override;
    void setCounter(Counter counter, const QString &caption) override;
    void bringToFront(Lamp lamp) override;
    void showMessage(const Message &message) override;

    std::array<QLineEdit *, 16> txtValue{};
    std::array<QPushButton *, 11> cmdSet{};
    std::array<QPushButton *, 4> cmdRead{};
    std::array<QLineEdit *, 2> txtSetID{};

    // The receive path's writes to the lamps, counters, values and the two memos are
    // gathered and reach the controls together, in one display pass: at most one per
    // DisplayPeriodMs (an operator reads no faster), and while a request awaits its
    // reply (the yellow lamp) not before the reply or HoldForReplyMs, so that a poll
    // costs one pass and a burst of upload frames one pass per period. A write that
    // leaves a control as it is calls for no pass.
    static constexpr int DisplayPeriodMs = 40;
    static constexpr int HoldForReplyMs = 50;
    // The counters change at every request and reply, faster than they can be read: they
    // join any pass that draws something else (a value, a memo, a lamp, the record) and by
    // themselves draw at most once per CounterPeriodMs, with the record's draw.
    static constexpr int CounterPeriodMs = 250;

protected:
    // The last session's settings are kept as the window closes.
    void closeEvent(QCloseEvent *event) override;

private:
    struct PendingDisplay
    {
        std::array<std::optional<QString>, 2> memos; // txtCommand, txtState: the only boxes it writes
        std::array<std::optional<QString>, 16> values;
        std::array<std::optional<QString>, 2> counters;
        std::optional<Lamp> lamp;
    };
    void displayPass();
    // Each returns whether it changed a control.
    bool showWrites();
    bool showCounters();
    void scheduleDisplay();
    std::optional<int> displayDelay() const;
    int paceDelay() const;
    int counterDelay() const;
    Lamp shownFrontLamp() const;

    template<typename T>
    T *control(const char *name) const;
    QWidget *box(Box box) const;
    QLabel *counterLabel(Counter counter) const;
    QLabel *lampImage(Lamp lamp) const;
    void setOuterHeight(int twips);
    int menuBarHeight(int windowWidth) const;
    void wireControls();
    void wireMenu();
    void wireFinder();
    void wireReconnect();
    void recordLinkEvent(const QString &word);

    // Looked up once: the receive path writes them at every event.
    std::array<QWidget *, std::size_t(Box::txtSetID_1) + 1> m_boxes{};
    std::array<QLabel *, 2> m_counters{};
    std::array<QLabel *, 3> m_lamps{};
    std::bitset<16> m_blackValues;
    QWidget *m_client = nullptr;
    MainMenu *m_menu = nullptr;
    UploadRecord *m_record = nullptr;
    ReadingsKeeper *m_keeper = nullptr;
    SettingsKeeper *m_settings = nullptr;
    NetworkPorts *m_networkPorts = nullptr;

    PendingDisplay m_pending;
    QTimer m_displayTimer;
    QElapsedTimer m_sinceDisplay;
    QElapsedTimer m_sinceCounters;
    bool m_heldForReply = false;

    MessageSeam m_messages;
    ToolSession m_session;
    std::unique_ptr<SerialLink> m_serialLink;
    std::unique_ptr<HelpWindow> m_help;
    // Last: it gives the line back to the session when it goes, before the session goes.
    std::unique_ptr<FinderDialog> m_finder;
    std::unique_ptr<ProvisionDialog> m_provision;
    // After the finder, for the same reason, and gone before it: it reads the finder's scan.
    std::unique_ptr<FleetWindow> m_fleet;
};

// The title of boxes that give none of their own.
QString ApplicationTitle();
