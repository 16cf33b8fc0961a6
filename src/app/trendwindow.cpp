#include "app/trendwindow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>
#include <qcustomplot.h>

#include <algorithm>

namespace {

const QColor MoistureColour(0, 102, 204);
const QColor VoltageColour(204, 51, 0);

QString ReadoutText(double seconds, double moisture, double voltage)
{
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0 + 0.5));
    return QStringLiteral("%1    土壤水分 %2 %    电压 %3 V")
        .arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), QString::number(moisture, 'f', 2),
             QString::number(voltage, 'f', 2));
}

} // namespace

TrendWindow::TrendWindow(FileChooser chooser, MessageShower messages, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_chooser(std::move(chooser))
    , m_messages(std::move(messages))
{
    setObjectName(QStringLiteral("frmTrend"));
    setWindowTitle(QStringLiteral("趋势图"));
    // Closing the main window ends the program, this one open or not.
    setAttribute(Qt::WA_QuitOnClose, false);
    resize(900, 520);

    m_plot = new QCustomPlot(this);
    m_plot->setObjectName(QStringLiteral("trendPlot"));
    m_plot->setAccessibleName(QStringLiteral("趋势图"));
    m_plot->setFocusPolicy(Qt::NoFocus);
    m_plot->setNoAntialiasingOnDrag(true);
    auto ticker = QSharedPointer<QCPAxisTickerDateTime>::create();
    ticker->setDateTimeFormat(QStringLiteral("HH:mm:ss\nyyyy-MM-dd"));
    m_plot->xAxis->setTicker(ticker);
    m_plot->xAxis->setLabel(QStringLiteral("时间"));
    m_plot->yAxis->setLabel(QStringLiteral("土壤水分 (%)"));
    m_plot->yAxis2->setLabel(QStringLiteral("电压 (V)"));
    m_plot->yAxis2->setVisible(true);
    m_plot->yAxis->setLabelColor(MoistureColour);
    m_plot->yAxis2->setLabelColor(VoltageColour);
    m_moisture = m_plot->addGraph(m_plot->xAxis, m_plot->yAxis);
    m_moisture->setName(QStringLiteral("土壤水分 (%)"));
    m_moisture->setPen(QPen(MoistureColour));
    m_voltage = m_plot->addGraph(m_plot->xAxis, m_plot->yAxis2);
    m_voltage->setName(QStringLiteral("电压 (V)"));
    m_voltage->setPen(QPen(VoltageColour));
    m_plot->legend->setVisible(true);
    // Drag and wheel act on time; the value axes fit what is shown.
    m_plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    m_plot->axisRect()->setRangeDrag(Qt::Horizontal);
    m_plot->axisRect()->setRangeZoom(Qt::Horizontal);
    connect(m_plot->xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this, [this] {
        if (m_fitting)
            return;
        m_following = false;
        scheduleRedraw();
    });
    connect(m_plot, &QCustomPlot::mouseMove, this,
            [this](QMouseEvent *event) { showReadoutAt(m_plot->xAxis->pixelToCoord(event->position().x())); });

    m_readout = new QLabel(this);
    m_readout->setObjectName(QStringLiteral("trendReadout"));
    auto *followButton = new QPushButton(QStringLiteral("跟随最新"), this);
    followButton->setObjectName(QStringLiteral("cmdFollow"));
    connect(followButton, &QPushButton::clicked, this, &TrendWindow::follow);
    auto *exportButton = new QPushButton(QStringLiteral("导出PNG…"), this);
    exportButton->setObjectName(QStringLiteral("cmdExportPng"));
    connect(exportButton, &QPushButton::clicked, this, &TrendWindow::exportPng);

    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_readout, 1);
    bottom->addWidget(followButton);
    bottom->addWidget(exportButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_plot, 1);
    layout->addLayout(bottom);

    const auto onKeys = [this](std::initializer_list<QKeySequence> keys, auto handler) {
        for (const QKeySequence &key : keys) {
            auto *shortcut = new QShortcut(key, this);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, handler);
        }
    };
    onKeys({QKeySequence(Qt::Key_Left)}, [this] { panBy(-0.1); });
    onKeys({QKeySequence(Qt::Key_Right)}, [this] { panBy(0.1); });
    onKeys({QKeySequence(Qt::Key_Up), QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)}, [this] { zoomBy(0.8); });
    onKeys({QKeySequence(Qt::Key_Down), QKeySequence(Qt::Key_Minus)}, [this] { zoomBy(1.25); });
    onKeys({QKeySequence(Qt::Key_Home)}, [this] { follow(); });
    onKeys({QKeySequence(Qt::CTRL | Qt::Key_E)}, [this] { exportPng(); });

    m_redrawTimer.setSingleShot(true);
    connect(&m_redrawTimer, &QTimer::timeout, this, &TrendWindow::redraw);
}

void TrendWindow::add(const TrendPoint &point)
{
    m_keys.append(point.seconds);
    m_moistureValues.append(point.moisture);
    m_voltageValues.append(point.voltage);
    scheduleRedraw();
}

void TrendWindow::redraw()
{
    m_redrawTimer.stop();
    takeGathered();
    if (!isVisible())
        return;
    QElapsedTimer timer;
    timer.start();
    fitAxes();
    m_plot->replot();
    m_lastRedrawNs = timer.nsecsElapsed();
}

int TrendWindow::pointCount() const
{
    return m_moisture->dataCount() + int(m_keys.size());
}

void TrendWindow::follow()
{
    m_following = true;
    scheduleRedraw();
}

QString TrendWindow::readout() const
{
    return m_readout->text();
}

void TrendWindow::exportPng()
{
    const QString path = m_chooser({QStringLiteral("导出PNG"), SuggestedPath(QStringLiteral("趋势图-"), QStringLiteral(".png")),
                                    QStringLiteral("PNG 图片 (*.png)"), true});
    if (path.isEmpty())
        return;
    if (!savePng(path))
        m_messages({QStringLiteral("无法保存图片 %1").arg(path), {}, true});
}

bool TrendWindow::savePng(const QString &path)
{
    takeGathered();
    fitAxes();
    return m_plot->savePng(path, std::max(m_plot->width(), 1), std::max(m_plot->height(), 1));
}

void TrendWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scheduleRedraw();
}

void TrendWindow::scheduleRedraw()
{
    if (m_redrawTimer.isActive())
        return;
    // Drawing may take at most a third of the thread, however long the history grows.
    const int drawn = int(m_lastRedrawNs / 1000000);
    m_redrawTimer.start(std::max(RedrawMilliseconds, 2 * drawn));
}

void TrendWindow::takeGathered()
{
    if (m_keys.isEmpty())
        return;
    // Sorted unless the system clock was set back between two frames.
    const bool sorted = std::is_sorted(m_keys.cbegin(), m_keys.cend());
    m_moisture->addData(m_keys, m_moistureValues, sorted);
    m_voltage->addData(m_keys, m_voltageValues, sorted);
    m_keys.clear();
    m_moistureValues.clear();
    m_voltageValues.clear();
    // The oldest go first; the data's front is kept as spare room, so this costs no copy.
    const int excess = m_moisture->dataCount() - TrendCapacity;
    if (excess > 0) {
        const double firstKept = (m_moisture->data()->constBegin() + excess)->key;
        m_moisture->data()->removeBefore(firstKept);
        m_voltage->data()->removeBefore(firstKept);
    }
}

void TrendWindow::fitAxes()
{
    if (m_moisture->dataCount() == 0)
        return;
    m_fitting = true;
    if (m_following) {
        bool found = false;
        QCPRange keys = m_moisture->getKeyRange(found);
        if (keys.size() <= 0)
            keys = QCPRange(keys.lower - 30, keys.upper + 30);
        m_plot->xAxis->setRange(keys);
    }
    const QCPRange shown = m_plot->xAxis->range();
    for (QCPGraph *graph : {m_moisture, m_voltage}) {
        bool found = false;
        const QCPRange values = graph->getValueRange(found, QCP::sdBoth, shown);
        if (found)
            graph->valueAxis()->setRange(values.size() > 0 ? QCPRange(values.lower - values.size() * 0.05,
                                                                       values.upper + values.size() * 0.05)
                                                            : QCPRange(values.lower - 1, values.upper + 1));
    }
    m_fitting = false;
}

void TrendWindow::panBy(double fraction)
{
    m_plot->xAxis->moveRange(m_plot->xAxis->range().size() * fraction);
}

void TrendWindow::zoomBy(double factor)
{
    m_plot->xAxis->scaleRange(factor, m_plot->xAxis->range().center());
}

void TrendWindow::showReadoutAt(double seconds)
{
    if (m_moisture->dataCount() == 0)
        return;
    const auto data = m_moisture->data();
    auto at = data->findBegin(seconds, false);
    if (at == data->constEnd())
        at = data->constEnd() - 1;
    // The nearer of the two points around the cursor.
    if (at != data->constBegin() && std::abs((at - 1)->key - seconds) < std::abs(at->key - seconds))
        --at;
    const int index = int(at - data->constBegin());
    m_readout->setText(ReadoutText(at->key, at->value, (m_voltage->data()->constBegin() + index)->value));
}
