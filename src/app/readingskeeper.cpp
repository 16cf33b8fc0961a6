/*
 * Passes each received frame on to an open log file and, if it yields a trend point, to the trend
 * chart, and saves the on-screen record on request. Menu actions start and stop these, and the
 * exchange's signal drives keep(). Trend points collect in m_trendPoints until the chart window is
 * first made, which takes them over; from then on they go straight to it. Failures end as messages
 * on the panel.
 */
#include "app/readingskeeper.h"

#include "app/fileerrortext.h"
#include "sensor/exchange.h"
#include "record/logline.h"
#include "app/mainmenu.h"
#include "sensor/panel.h"
#include "record/trendpoint.h"
#include "app/showinfront.h"
#include "app/trendmodule.h"
#include "app/uploadrecord.h"

#include <QAction>
#include <QSaveFile>
#include <QTimer>
#include <QWidget>

ReadingsKeeper::ReadingsKeeper(Exchange &exchange, MainMenu &menu, UploadRecord &record, Panel &panel,
                               QWidget *window)
    : QObject(window)
    , m_menu(menu)
    , m_record(record)
    , m_panel(panel)
    , m_chooser([window](const FileRequest &request) { return ChooseFileByDialog(window, request); })
{
    // Connected once for the keeper's lifetime: keep() itself decides whether a log or a chart
    // wants the frame.
    connect(&exchange, &Exchange::frameReceived, this, &ReadingsKeeper::keep);
    connect(menu.saveRecord(), &QAction::triggered, this, qOverload<>(&ReadingsKeeper::saveRecord));
    // triggered comes from the user's action, not from a setChecked() call, so updating the menu's
    // state elsewhere does not start or stop a log.
    connect(menu.logToFile(), &QAction::triggered, this, [this](bool checked) {
        if (checked)
            startLogging();
        else
            stopLogging();
    });
    connect(menu.stopLogging(), &QAction::triggered, this, &ReadingsKeeper::stopLogging);
    connect(menu.trendChart(), &QAction::triggered, this, &ReadingsKeeper::showTrendWindow);
}

ReadingsKeeper::~ReadingsKeeper() = default;

void ReadingsKeeper::setFileChooser(FileChooser chooser)
{
    m_chooser = std::move(chooser);
}

void ReadingsKeeper::startLogging()
{
    // Logging appends; a file that exists is continued, so there is nothing to confirm.
    const QString path = m_chooser({QStringLiteral("记录到文件"), SuggestedPath(QStringLiteral("kx4816n-"), QStringLiteral(".csv")),
                                    QStringLiteral("CSV 文件 (*.csv);;所有文件 (*)"), false});
    // The click has already toggled the menu entry, so a cancelled choice must set it back to what
    // the log is really doing. A log that was open stays open.
    if (path.isEmpty()) {
        m_menu.showLogging(m_log.isOpen() ? m_log.path() : QString());
        return;
    }
    startLogging(path);
}

void ReadingsKeeper::startLogging(const QString &path)
{
    // The menu is set from the log's own state after the attempt, not from the error code, so it
    // shows a path only while a file is open.
    const int error = m_log.open(path);
    m_menu.showLogging(m_log.isOpen() ? m_log.path() : QString());
    if (error != 0)
        m_panel.showMessage({QStringLiteral("无法打开记录文件 %1：%2").arg(path, FileErrorText(error)), {}, true});
}

void ReadingsKeeper::stopLogging()
{
    m_log.close();
    m_menu.showLogging({});
}

void ReadingsKeeper::saveRecord()
{
    const QString path = m_chooser({QStringLiteral("保存记录"), SuggestedPath(QStringLiteral("上传记录-"), QStringLiteral(".txt")),
                                    QStringLiteral("文本文件 (*.txt);;所有文件 (*)"), true});
    if (path.isEmpty())
        return;
    // QSaveFile writes to a temporary file and replaces the target only in commit(). If the open,
    // the UTF-8 byte order mark, the record or the commit fails, the chain stops there and a file
    // already at that path keeps its old content.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArrayLiteral("\xEF\xBB\xBF")) < 0 || !m_record.write(file)
        || !file.commit())
        m_panel.showMessage({QStringLiteral("无法保存记录到 %1：%2").arg(path, file.errorString()), {}, true});
}

QWidget &ReadingsKeeper::trendWindow()
{
    makeTrendWindow();
    Q_ASSERT(m_trend.window);
    return *m_trend.window;
}

void ReadingsKeeper::showTrendWindow()
{
    if (!makeTrendWindow())
        return;
    ShowInFront(*m_trend.window);
}

bool ReadingsKeeper::makeTrendWindow()
{
    if (m_trend.window)
        return true;
    // The lambda looks up m_chooser at each call, so a chooser set after the window was made is
    // used as well.
    m_trend = MakeTrendWindow([this](const FileRequest &request) { return m_chooser(request); },
                              [this](const Message &message) { m_panel.showMessage(message); });
    if (!m_trend.window) {
        m_panel.showMessage(TrendModuleMissing(m_trend.failure));
        return false;
    }
    // The waiting points are replayed oldest index first, before any new frame can be added, so
    // the chart gets them in order of arrival. Clearing the series afterwards frees it, since
    // keep() no longer appends once the window exists.
    for (int i = 0; i < m_trendPoints.size(); ++i)
        m_trend.add(m_trendPoints.at(i));
    m_trendPoints = TrendSeries();
    return true;
}

void ReadingsKeeper::keep(const ReceivedFrame &frame)
{
    // The log comes before the trend test: a frame that gives no trend point is still logged.
    if (m_log.isOpen())
        reportLogWrite(m_log.write(frame));
    const auto point = TrendPointOf(frame);
    if (!point)
        return;
    if (m_trend.window) {
        m_trend.add(*point);
        return;
    }
    m_trendPoints.append(*point);
}

void ReadingsKeeper::reportLogWrite(const LogWrite &written)
{
    switch (written.outcome) {
    case LogWrite::Written:
        return;
    case LogWrite::Recreated:
        reportLater({QStringLiteral("记录文件 %1 已被删除，已在原处重新创建，继续记录").arg(m_log.path())});
        return;
    case LogWrite::Replaced:
        reportLater({QStringLiteral("记录文件 %1 已被另一个文件替换，继续记录到这个文件").arg(m_log.path())});
        return;
    // The menu is cleared at once, while the message waits for the event loop.
    case LogWrite::Failed:
        m_menu.showLogging({});
        reportLater({QStringLiteral("写入记录文件 %1 失败，已停止记录：%2").arg(m_log.path(), FileErrorText(written.error)), {}, true});
        return;
    }
}

void ReadingsKeeper::reportLater(const Message &message)
{
    // The message is captured by value because the caller's temporary is gone when the timer
    // fires. With this as context, the call is dropped if the keeper is destroyed first.
    QTimer::singleShot(0, this, [this, message] { m_panel.showMessage(message); });
}
