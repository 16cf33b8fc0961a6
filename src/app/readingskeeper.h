#pragma once

#include "app/filechooser.h"
#include "record/logfile.h"

#include <QObject>

#include <memory>

class Exchange;
class MainMenu;
class Panel;
class TrendWindow;
class UploadRecord;
class QWidget;
struct Message;
struct ReceivedFrame;

// Where the received readings go besides the boxes: the log file, the trend
// chart, and the on-screen record saved to a file; driven from the menu bar.
// A failing file stops only itself, with one message; the exchange and the
// record carry on.
class ReadingsKeeper : public QObject
{
    Q_OBJECT

public:
    ReadingsKeeper(Exchange &exchange, MainMenu &menu, UploadRecord &record, Panel &panel, QWidget *window);
    ~ReadingsKeeper() override;

    void setFileChooser(FileChooser chooser);

    // Asks for a file and logs to it from the next frame on.
    void startLogging();
    void startLogging(const QString &path);
    void stopLogging();
    const LogFile &logFile() const { return m_log; }

    // Asks for a file and writes the record as it stands there.
    void saveRecord();

    TrendWindow &trendWindow() { return *m_trend; }
    void showTrendWindow();

private:
    void keep(const ReceivedFrame &frame);
    // One message for each time the log went on in a new file or stopped.
    void reportLogWrite(const LogWrite &written);
    // Shown once the frame's handler has returned: a modal box must not run inside it.
    void reportLater(const Message &message);

    MainMenu &m_menu;
    UploadRecord &m_record;
    Panel &m_panel;
    FileChooser m_chooser;
    LogFile m_log;
    // A window of its own, outside the main window's tree of controls.
    std::unique_ptr<TrendWindow> m_trend;
};
