#pragma once

#include "app/filechooser.h"
#include "app/trendwindowfactory.h"
#include "record/logfile.h"
#include "record/trendpoint.h"
#include "record/trendseries.h"

#include <QObject>


class Exchange;
class MainMenu;
class Panel;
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

    // Made on first use, with the readings that came before it.
    // The TrendWindow, made now if need be.
    QWidget &trendWindow();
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
    // False, having said why, when the trend window cannot be made.
    bool makeTrendWindow();

    // A window of its own, outside the main window's tree of controls; until it is made,
    // its points wait here, as many as it keeps.
    MadeTrendWindow m_trend;
    TrendSeries m_trendPoints;
};
