/*
 * Keeps the readings in m_series and draws them as two curves over one time axis, moisture on the
 * left value axis and voltage on the right. New points and the follow button only start a
 * single-shot timer; redraw then lets showRange choose the time range, thin the points to the
 * plot's width and fit the value axes, and replots. A drag, wheel turn or key moves the time axis,
 * whose rangeChanged signal also runs showRange and ends the following. m_fitting tells such moves
 * from the ones showRange makes itself.
 */
#include "app/trendwindow.h"

#include "record/trenddecimation.h"

#include <QCoreApplication>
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
    // The cast cuts off fractions, so the added half rounds to the nearest millisecond: 12.3456 s
    // becomes 12346.1 and then 12346.
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000.0 + 0.5));
    return QStringLiteral("%1    土壤水分 %2 %    电压 %3 V")
        .arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")), QString::number(moisture, 'f', 2),
             QString::number(voltage, 'f', 2));
}

// QCustomPlot leaves the replot of a range drag to the event loop's next pass
// (a queued call); it is made before the mouse event returns, so that a drag is
// drawn at once however busy the loop is.
class TrendPlot : public QCustomPlot
{
public:
    using QCustomPlot::QCustomPlot;

protected:
    void mouseMoveEvent(QMouseEvent *event) override
    {
        QCustomPlot::mouseMoveEvent(event);
        // Only this plot's own queued calls are run; events for other objects wait for the loop.
        // The base handler must come first, as it is what queues the replot.
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    }
};

// A single point sits mid-axis, a minute wide.
QCPRange Around(double seconds) { return QCPRange(seconds - 30, seconds + 30); }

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

    m_plot = new TrendPlot(this);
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
    // Both graphs share xAxis, so one time range serves them, and each has its own value axis,
    // which showRange reaches through valueAxis().
    m_moisture = m_plot->addGraph(m_plot->xAxis, m_plot->yAxis);
    m_moisture->setName(QStringLiteral("土壤水分 (%)"));
    m_moisture->setPen(QPen(MoistureColour));
    m_voltage = m_plot->addGraph(m_plot->xAxis, m_plot->yAxis2);
    m_voltage->setName(QStringLiteral("电压 (V)"));
    m_voltage->setPen(QPen(VoltageColour));
    m_plot->legend->setVisible(true);
    // Drag and wheel act on time; the value axes fit what is shown. The plot
    // replots the moved range itself, within the event, with what showRange gave it.
    m_plot->setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    m_plot->axisRect()->setRangeDrag(Qt::Horizontal);
    m_plot->axisRect()->setRangeZoom(Qt::Horizontal);
    connect(m_plot->xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), this, [this] {
        // showRange sets this axis too and so sends the same signal. Without this test, each
        // redraw that follows the newest point would switch following off and call showRange from
        // within itself.
        if (m_fitting)
            return;
        m_following = false;
        showRange();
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

    // The context lets the keys work whichever child of this window has the focus, without taking
    // them from other windows.
    const auto onKeys = [this](std::initializer_list<QKeySequence> keys, auto handler) {
        for (const QKeySequence &key : keys) {
            auto *shortcut = new QShortcut(key, this);
            shortcut->setContext(Qt::WidgetWithChildrenShortcut);
            connect(shortcut, &QShortcut::activated, this, handler);
        }
    };
    onKeys({QKeySequence(Qt::Key_Left)}, [this] { panBy(-0.1); });
    onKeys({QKeySequence(Qt::Key_Right)}, [this] { panBy(0.1); });
    // 0.8 and 1.25 are reciprocals, so a step in and a step out cancel: 100 s shown become 80 s
    // and then 100 s again.
    onKeys({QKeySequence(Qt::Key_Up), QKeySequence(Qt::Key_Plus), QKeySequence(Qt::Key_Equal)}, [this] { zoomBy(0.8); });
    onKeys({QKeySequence(Qt::Key_Down), QKeySequence(Qt::Key_Minus)}, [this] { zoomBy(1.25); });
    onKeys({QKeySequence(Qt::Key_Home)}, [this] { follow(); });
    onKeys({QKeySequence(Qt::CTRL | Qt::Key_E)}, [this] { exportPng(); });

    m_redrawTimer.setSingleShot(true);
    connect(&m_redrawTimer, &QTimer::timeout, this, &TrendWindow::redraw);
}

void TrendWindow::add(const TrendPoint &point)
{
    // showRange takes the first and last points as the limits of time, so points are expected in
    // time order.
    m_series.append(point);
    scheduleRedraw();
}

void TrendWindow::redraw()
{
    // A direct call also does the work of a redraw still waiting, so the timer is stopped. A
    // hidden window draws nothing; showEvent schedules the redraw that catches up.
    m_redrawTimer.stop();
    if (!isVisible())
        return;
    QElapsedTimer timer;
    timer.start();
    showRange();
    m_plot->replot();
    // Covers the thinning as well as the drawing; scheduleRedraw sets the next pause by it.
    m_lastRedrawNs = timer.nsecsElapsed();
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
    // Brings in points whose redraw is still waiting on the timer, or that came while the window
    // was hidden. The size is kept to at least one pixel each way.
    showRange();
    return m_plot->savePng(path, std::max(m_plot->width(), 1), std::max(m_plot->height(), 1));
}

void TrendWindow::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    scheduleRedraw();
}

void TrendWindow::scheduleRedraw()
{
    // A redraw already waiting will show this point too, so a burst of points costs one redraw.
    // Restarting the timer instead could put the drawing off for as long as points keep coming.
    if (m_redrawTimer.isActive())
        return;
    // Drawing may take at most a third of the thread, however long the history grows.
    const int drawn = int(m_lastRedrawNs / 1000000);
    // After a redraw of 90 ms the pause is at least 180 ms, so drawing takes 90 ms of every 270.
    // RedrawMilliseconds is the shortest pause.
    m_redrawTimer.start(std::max(RedrawMilliseconds, 2 * drawn));
}

void TrendWindow::showRange()
{
    if (m_series.empty())
        return;
    // Set before the first setRange and cleared at the end, so that the rangeChanged handler
    // ignores the changes made in between. A return added between the two would leave the
    // operator's drags ignored.
    m_fitting = true;
    if (m_following) {
        const double first = m_series.seconds(0);
        const double last = m_series.seconds(m_series.size() - 1);
        // A single point, or several with the same time, has no width to show and goes through
        // Around.
        m_plot->xAxis->setRange(last > first ? QCPRange(first, last) : Around(first));
    }
    const QCPRange shown = m_plot->xAxis->range();
    // The axis rectangle has no width until the plot is first laid out; the widget's width stands
    // in for it, and one column is the least.
    const int laidOut = m_plot->axisRect()->width();
    const int columns = std::max(laidOut > 0 ? laidOut : m_plot->width(), 1);
    const std::array<TrendView, 2> views = DecimatedViews(m_series, shown.lower, shown.upper, columns);
    QVector<QCPGraphData> drawn;
    for (const auto &[graph, quantity] : {std::pair(m_moisture, TrendQuantity::Moisture), std::pair(m_voltage, TrendQuantity::Voltage)}) {
        // The quantity's number is the index into views, so Moisture and Voltage must stay 0 and 1
        // in one order or the other.
        const TrendView &view = views[size_t(quantity)];
        drawn.resize(qsizetype(view.kept.size()));
        for (size_t k = 0; k < view.kept.size(); ++k)
            drawn[qsizetype(k)] = QCPGraphData(m_series.seconds(view.kept[k]), double(m_series.value(view.kept[k], quantity)));
        // True says the data is sorted by time already, which spares a sort and requires kept to
        // be in time order. The graph holds its own value of the vector, so filling drawn again
        // for the voltage leaves the moisture curve alone.
        graph->data()->set(drawn, true);
        if (view.any) {
            // A twentieth of the span is left free at each end: values from 20 to 30 give an axis
            // from 19.5 to 30.5. A flat curve at 25 gets 24 to 26, since a range without width
            // cannot be drawn. With nothing in view, the axis keeps its last range.
            const QCPRange values(view.lowest, view.highest);
            graph->valueAxis()->setRange(values.size() > 0 ? QCPRange(values.lower - values.size() * 0.05,
                                                                       values.upper + values.size() * 0.05)
                                                            : QCPRange(values.lower - 1, values.upper + 1));
        }
    }
    m_fitting = false;
}

void TrendWindow::panBy(double fraction)
{
    // Moving the axis runs the rangeChanged handler, which ends the following and refits the
    // curves, so the replot after it draws the finished state. With 600 s shown, -0.1 goes back 60
    // s.
    m_plot->xAxis->moveRange(m_plot->xAxis->range().size() * fraction);
    m_plot->replot();
}

void TrendWindow::zoomBy(double factor)
{
    // The middle of the shown time stays in place; the handler runs here as it does in panBy.
    m_plot->xAxis->scaleRange(factor, m_plot->xAxis->range().center());
    m_plot->replot();
}

void TrendWindow::showReadoutAt(double seconds)
{
    if (m_series.empty())
        return;
    // A cursor beyond the last point is held to that point, which needs the series not to be
    // empty. With points at 10 s and 20 s and the cursor at 13 s, this finds 20 s, and the step
    // below goes back to 10 s because 3 is less than 7. At equal distance the later point stays.
    int at = std::min(m_series.firstFrom(seconds), m_series.size() - 1);
    // The nearer of the two points around the cursor.
    if (at > 0 && std::abs(m_series.seconds(at - 1) - seconds) < std::abs(m_series.seconds(at) - seconds))
        --at;
    const TrendPoint point = m_series.at(at);
    m_readout->setText(ReadoutText(point.seconds, point.moisture, point.voltage));
}
