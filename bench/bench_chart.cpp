// Prints what a trend chart of two series (moisture, voltage) on an 800 x 500
// plot with a date-time axis costs, at 1k, 100k and a day at 50 ms (1.728M)
// points each: the program's TrendWindow beside bare QCustomPlot (and Qt Charts)
// in one run. Load, add and redraw as the median and range of several runs;
// bytes per point as the growth of a fresh process's resident memory; and the
// latency of a pan or zoom while the chart follows a point every 50 ms.
// Figures only; no pass/fail.
#include "app/paintingpool.h"
#include "app/trendwindow.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QElapsedTimer>
#include <QFile>
#include <QLineSeries>
#include <QProcess>
#include <QTimer>
#include <QValueAxis>
#include <qcustomplot.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <vector>

namespace {

// Feeds synthetic moisture and voltage values, computed from a point's index, to each chart
// library, so all of them draw the same data. With --memory-growth the program loads one chart and
// prints a byte count; without it, it prints three tables, starting itself again for the memory
// one. Timings travel as Figures from a function per library to PrintRuns, which reduces them
// through SpreadOf. For latency, a Following wraps either chart, so that one event loop in
// GestureLatencies drives both. Point indexes must keep rising over a chart's life, because the
// time key is derived from them.
const QSize ChartSize(800, 500);
const double Start = 1798675200.0; // seconds since the epoch, a day's start
// Seconds between points: 1,728,000 points times 0.05 s make 86,400 s, one day.
const double Step = 0.05;
const int Runs = 5;

// A slow wave between 25 and 35 with a small sawtooth on top: i % 7 adds 0 to 0.06, so
// neighbouring points differ and the line is not smooth.
double Moisture(int i) { return 30.0 + 5.0 * std::sin(i / 5000.0) + (i % 7) * 0.01; }
// Stays within 2.9 to 3.3, the range that QtCharts() gives its volts axis.
double Voltage(int i) { return 3.1 + 0.2 * std::cos(i / 7000.0); }

// Works from nanoseconds to keep the fraction: 1,500,000 ns gives 1.5, where whole milliseconds
// would lose the half.
double Ms(const QElapsedTimer &timer) { return double(timer.nsecsElapsed()) / 1e6; }

// The median and the range of some figures.
struct Spread
{
    double median = 0, low = 0, high = 0;
};

// Sorts its own copy, so the caller's order stays as it was. It needs at least one value. With an
// even count it takes the upper of the two middle ones: 1, 2, 3, 4 gives index 2, which is 3.
Spread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return {values[values.size() / 2], values.front(), values.back()};
}

// Times each call of the work separately, and needs at least one run. What the work changes
// carries over to the next run, so a chart that gains a point per call is slightly larger each
// time.
double Median(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    QElapsedTimer timer;
    for (int r = 0; r < runs; ++r) {
        timer.start();
        work();
        times.push_back(Ms(timer));
    }
    return SpreadOf(times).median;
}

// All three are in milliseconds; PrintRuns turns add into microseconds.
struct Figures
{
    double load = 0;   // all points in one go
    double add = 0;    // one more point, per point
    double redraw = 0; // fit the axes and draw the chart
};

// Must run before Load and AddPoint, which address the graphs by index: 0 is moisture, 1 is
// voltage.
void SetUp(QCustomPlot &plot)
{
    plot.resize(ChartSize);
    plot.addGraph(plot.xAxis, plot.yAxis);
    // Voltage gets the right-hand axis, because values near 3 would be flattened on a scale that
    // also fits values near 30.
    plot.addGraph(plot.xAxis, plot.yAxis2);
    // QCustomPlot hides this axis until told otherwise.
    plot.yAxis2->setVisible(true);
    // This ticker reads keys as seconds since the epoch, so Start and Step go in unconverted.
    plot.xAxis->setTicker(QSharedPointer<QCPAxisTickerDateTime>::create());
}

void Load(QCustomPlot &plot, int points)
{
    QVector<double> keys(points), m(points), v(points);
    for (int i = 0; i < points; ++i) {
        keys[i] = Start + i * Step;
        m[i] = Moisture(i);
        v[i] = Voltage(i);
    }
    // The last argument promises that the keys are already in ascending order, which spares a
    // sort. It holds because the keys grow with i.
    plot.graph(0)->setData(keys, m, true);
    plot.graph(1)->setData(keys, v, true);
}

// The index must be past those already in the plot: a key at the end is a plain append, while an
// earlier one would have to be inserted.
void AddPoint(QCustomPlot &plot, int i)
{
    plot.graph(0)->addData(Start + i * Step, Moisture(i));
    plot.graph(1)->addData(Start + i * Step, Voltage(i));
}

// Load and add are timed before the plot is shown, so no painting is mixed into them.
Figures CustomPlot(int points)
{
    QCustomPlot plot;
    SetUp(plot);
    Figures f;
    QElapsedTimer timer;
    timer.start();
    Load(plot, points);
    f.load = Ms(timer);
    // Carries on after the loaded indexes 0 to points - 1, through the adds and then the redraws.
    int next = points;
    const int adds = 1000;
    timer.start();
    for (int i = 0; i < adds; ++i)
        AddPoint(plot, next++);
    f.add = Ms(timer) / adds;
    plot.show();
    // Lets the first showing and its paint finish before redraws are timed.
    QApplication::processEvents();
    // A new point before each fit means that no run redraws unchanged data.
    f.redraw = Median(9, [&] {
        AddPoint(plot, next++);
        plot.rescaleAxes();
        plot.replot();
    });
    return f;
}

Figures QtCharts(int points)
{
    auto *chart = new QChart;
    auto *moisture = new QLineSeries;
    auto *voltage = new QLineSeries;
    // Series and axes have to belong to the chart before attachAxis can join them, hence this
    // order. The chart then owns them.
    chart->addSeries(moisture);
    chart->addSeries(voltage);
    auto *time = new QDateTimeAxis;
    auto *percent = new QValueAxis;
    auto *volts = new QValueAxis;
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(percent, Qt::AlignLeft);
    chart->addAxis(volts, Qt::AlignRight);
    moisture->attachAxis(time);
    moisture->attachAxis(percent);
    voltage->attachAxis(time);
    voltage->attachAxis(volts);
    // The view takes ownership of the chart, so nothing here is deleted by hand.
    QChartView view(chart);
    view.resize(ChartSize);
    Figures f;
    QElapsedTimer timer;
    // Filling the point lists is part of the load figure, as it is in Load().
    timer.start();
    QList<QPointF> m(points), v(points);
    for (int i = 0; i < points; ++i) {
        // QDateTimeAxis counts in milliseconds since the epoch, so the seconds are multiplied by
        // 1000.
        const double ms = (Start + i * Step) * 1000.0;
        m[i] = {ms, Moisture(i)};
        v[i] = {ms, Voltage(i)};
    }
    // Replacing the whole list notifies the chart once instead of once per point.
    moisture->replace(m);
    voltage->replace(v);
    f.load = Ms(timer);
    int next = points;
    // The largest size adds 20 points and the smaller two add 200; the division below keeps the
    // figures comparable per point.
    const int adds = points > 100000 ? 20 : 200;
    timer.start();
    for (int i = 0; i < adds; ++i, ++next) {
        moisture->append((Start + next * Step) * 1000.0, Moisture(next));
        voltage->append((Start + next * Step) * 1000.0, Voltage(next));
    }
    f.add = Ms(timer) / adds;
    // The axes get fixed ranges outside the timed parts, so unlike the other two charts, this
    // redraw figure contains no fitting.
    time->setRange(QDateTime::fromMSecsSinceEpoch(qint64(Start * 1000)),
                   QDateTime::fromMSecsSinceEpoch(qint64((Start + next * Step) * 1000)));
    percent->setRange(25, 35);
    volts->setRange(2.9, 3.3);
    view.show();
    QApplication::processEvents();
    // Qt Charts draws in the view's paint; a grab is that paint.
    f.redraw = Median(3, [&] { view.grab(); });
    return f;
}

TrendPoint PointAt(int i) { return {Start + i * Step, Moisture(i), Voltage(i)}; }

// Both callbacks return at once, so a run never waits for an answer. The window is shown and its
// events handled before it is returned, which keeps that work out of the callers' timings.
std::unique_ptr<TrendWindow> NewWindow()
{
    auto window = std::make_unique<TrendWindow>([](const FileRequest &) { return QString(); }, [](const Message &) {});
    window->resize(ChartSize);
    window->show();
    QApplication::processEvents();
    return window;
}

// The program's own chart window: a point's add goes into the day's ring, the
// redraw takes the view of the range shown, fits the axes and replots.
Figures OurWindow(int points)
{
    const auto window = NewWindow();
    Figures f;
    QElapsedTimer timer;
    timer.start();
    // Points go in one at a time, and the load figure also includes the redraw that follows.
    for (int i = 0; i < points; ++i)
        window->add(PointAt(i));
    window->redraw();
    f.load = Ms(timer);
    int next = points;
    const int adds = 1000;
    timer.start();
    for (int i = 0; i < adds; ++i)
        window->add(PointAt(next++));
    f.add = Ms(timer) / adds;
    f.redraw = Median(9, [&] {
        window->add(PointAt(next++));
        window->redraw();
    });
    return f;
}

// Several runs of one library at one size, each on a fresh chart.
void PrintRuns(const char *library, int points, int runs, const std::function<Figures(int)> &run)
{
    std::vector<double> load, add, redraw;
    for (int r = 0; r < runs; ++r) {
        const Figures f = run(points);
        load.push_back(f.load);
        // Milliseconds to microseconds: 0.002 ms per point is printed as 2.000.
        add.push_back(f.add * 1000.0);
        redraw.push_back(f.redraw);
    }
    const Spread l = SpreadOf(load), a = SpreadOf(add), d = SpreadOf(redraw);
    std::printf("%-12s %9d  %8.1f [%6.1f-%6.1f]  %8.3f [%6.3f-%7.3f]  %7.2f [%6.2f-%6.2f]\n", library, points, l.median, l.low,
                l.high, a.median, a.low, a.high, d.median, d.low, d.high);
    // Piped output is held back in a buffer; flushing makes a finished row appear while the next
    // one runs.
    std::fflush(stdout);
}

// The second field of statm is the resident size in pages, so 5,000 pages of 4,096 bytes give
// 20,480,000. It returns 0 if the file can't be opened or has too few fields.
long ResidentBytes()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = statm.readAll().split(' ');
    return fields.size() > 1 ? fields[1].toLong() * sysconf(_SC_PAGESIZE) : 0;
}

// In a process of its own, so that nothing freed earlier is reused: the growth
// of resident memory from loading the points.
long GrowthBytes(const QString &library, int points)
{
    if (library == QLatin1String("ours")) {
        const auto window = NewWindow();
        // The starting level is read after the window is up, so the widgets themselves are not
        // charged to the points.
        const long before = ResidentBytes();
        for (int i = 0; i < points; ++i)
            window->add(PointAt(i));
        window->redraw();
        // Painting still queued by the redraw is done before the second reading and so counts as
        // growth.
        QApplication::processEvents();
        return ResidentBytes() - before;
    }
    QCustomPlot plot;
    SetUp(plot);
    plot.show();
    QApplication::processEvents();
    const long before = ResidentBytes();
    Load(plot, points);
    plot.rescaleAxes();
    plot.replot();
    QApplication::processEvents();
    return ResidentBytes() - before;
}

// Passes three arguments, which with the program's name make the four that main() checks for. It
// waits without a time limit, since a large load may outlast QProcess's default of 30 s. Output
// that is no number becomes 0.
long GrowthApart(const char *library, int points)
{
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--memory-growth"), QString::fromLatin1(library), QString::number(points)});
    child.waitForFinished(-1);
    return child.readAllStandardOutput().trimmed().toLong();
}

// A chart that follows a point every 50 ms, and the operator's gestures on it:
// a wheel turn or a press and drag, posted at random moments, each timed from
// its posting to the end of the replot that shows it. The chart follows again
// after each.
struct Following
{
    // Not owned; the plot must outlive the call to GestureLatencies.
    QCustomPlot *plot;
    std::function<void(int)> addPoint;
    std::function<void()> followAgain;
};

// Two timers share one event loop: one feeds points, the other posts a gesture. The replot that
// shows a gesture records its latency and schedules the next, so at most one is under way. The
// count must be at least 1, because the loop ends when the number recorded equals it.
std::vector<double> GestureLatencies(const Following &chart, int firstPoint, int gestures)
{
    std::vector<double> latencies;
    int next = firstPoint;
    QTimer feed;
    QObject::connect(&feed, &QTimer::timeout, [&] { chart.addPoint(next++); });
    feed.start(50);

    // A fixed seed repeats the same delays for both charts.
    std::mt19937 random(4816);
    QElapsedTimer clock;
    clock.start();
    // Negative means that no gesture is waiting for its replot.
    qint64 postedAt = -1;
    bool reached = false;
    QTimer gesture;
    gesture.setSingleShot(true);
    // A delay of 20 to 60 ms lets gestures fall at varying moments within the feed's 50 ms period.
    const auto scheduleGesture = [&] { gesture.start(std::uniform_int_distribution<int>(20, 60)(random)); };
    QObject::connect(&gesture, &QTimer::timeout, [&] {
        QCustomPlot *plot = chart.plot;
        const QPointF centre = plot->axisRect()->rect().center();
        const QPointF global = plot->mapToGlobal(centre);
        // Cleared before posting, so a replot caused by the feed before delivery is not taken for
        // the gesture's. The time it takes still counts towards the latency.
        reached = false;
        postedAt = clock.nsecsElapsed();
        // The number recorded so far picks the kind: 0 gives a drag, 1 a wheel turn, 2 a drag
        // again. Posted events belong to Qt, which deletes them after delivery.
        if (latencies.size() % 2) {
            QCoreApplication::postEvent(plot, new QWheelEvent(centre, global, QPoint(), QPoint(0, 120), Qt::NoButton,
                                                              Qt::NoModifier, Qt::NoScrollPhase, false));
        } else {
            const QPointF to = centre + QPointF(40, 0);
            QCoreApplication::postEvent(plot, new QMouseEvent(QEvent::MouseButtonPress, centre, global, Qt::LeftButton,
                                                              Qt::LeftButton, Qt::NoModifier));
            // A move is caused by no button but has the left one held down; without that state it
            // would not be a drag.
            QCoreApplication::postEvent(plot, new QMouseEvent(QEvent::MouseMove, to, plot->mapToGlobal(to), Qt::NoButton,
                                                              Qt::LeftButton, Qt::NoModifier));
            QCoreApplication::postEvent(plot, new QMouseEvent(QEvent::MouseButtonRelease, to, plot->mapToGlobal(to),
                                                              Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        }
    });
    // The gesture has reached the plot once its wheel or move is delivered.
    struct Watch : QObject
    {
        bool *reached;
        bool eventFilter(QObject *, QEvent *event) override
        {
            // The filter runs before the plot handles the event, so a replot made inside the
            // handler already finds the flag set. Press and release are ignored, as the move is
            // what shifts the range.
            if (event->type() == QEvent::Wheel || event->type() == QEvent::MouseMove)
                *reached = true;
            // False passes the event on to the plot; true would swallow the gesture.
            return false;
        }
    } watch;
    watch.reached = &reached;
    chart.plot->installEventFilter(&watch);
    QEventLoop loop;
    const auto connection = QObject::connect(chart.plot, &QCustomPlot::afterReplot, [&] {
        if (postedAt < 0 || !reached)
            return;
        latencies.push_back(double(clock.nsecsElapsed() - postedAt) / 1e6);
        // Later replots, such as the one on release, must not record this gesture twice.
        postedAt = -1;
        chart.followAgain();
        if (int(latencies.size()) == gestures)
            loop.quit();
        else
            scheduleGesture();
    });
    // The first gesture is started by hand; the rest come from the replot handler.
    scheduleGesture();
    loop.exec();
    // The plot outlives this function, while the handler and the filter refer to its local
    // variables, so both are detached.
    QObject::disconnect(connection);
    chart.plot->removeEventFilter(&watch);
    return latencies;
}

void PrintLatencies(const char *library, int points, std::vector<double> latencies)
{
    std::sort(latencies.begin(), latencies.end());
    // Picks by position in the sorted list: with 400 values, 0.5, 0.9 and 0.99 give indexes 200,
    // 360 and 396. The cap keeps a q of 1 inside the list, which must not be empty.
    const auto at = [&](double q) { return latencies[std::min(latencies.size() - 1, size_t(q * double(latencies.size())))]; };
    std::printf("%-12s %9d  %7.2f %7.2f %7.2f %7.2f  (%zu gestures)\n", library, points, at(0.5), at(0.9), at(0.99),
                latencies.back(), latencies.size());
    std::fflush(stdout);
}

void CustomPlotLatencies(int points, int gestures)
{
    QCustomPlot plot;
    SetUp(plot);
    plot.setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    plot.axisRect()->setRangeDrag(Qt::Horizontal);
    plot.axisRect()->setRangeZoom(Qt::Horizontal);
    plot.setNoAntialiasingOnDrag(true);
    Load(plot, points);
    plot.show();
    QApplication::processEvents();
    // As a program on QCustomPlot alone would: fit and replot at each point while following.
    bool following = true;
    // rangeChanged fires for a fit and for a gesture alike; this flag tells them apart, so only a
    // gesture stops the following.
    bool fitting = false;
    QObject::connect(plot.xAxis, qOverload<const QCPRange &>(&QCPAxis::rangeChanged), [&] {
        if (!fitting)
            following = false;
    });
    const Following chart{&plot,
                          [&](int i) {
                              AddPoint(plot, i);
                              // After a gesture, points are still stored but the view is left
                              // alone until followAgain.
                              if (!following)
                                  return;
                              fitting = true;
                              plot.rescaleAxes();
                              fitting = false;
                              plot.replot();
                          },
                          [&] { following = true; }};
    PrintLatencies("QCustomPlot", points, GestureLatencies(chart, points, gestures));
}

void OurLatencies(int points, int gestures)
{
    const auto window = NewWindow();
    for (int i = 0; i < points; ++i)
        window->add(PointAt(i));
    window->redraw();
    // The window stays owned by this function; the lambdas copy the bare pointer.
    TrendWindow *w = window.get();
    const Following chart{w->plot(), [w](int i) { w->add(PointAt(i)); }, [w] { w->follow(); }};
    PrintLatencies("TrendWindow", points, GestureLatencies(chart, points, gestures));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    ConfinePaintingPool();
    const QStringList arguments = QCoreApplication::arguments();
    // The child prints the number and nothing else, because the parent parses its whole output.
    if (arguments.size() == 4 && arguments[1] == QLatin1String("--memory-growth")) {
        std::printf("%ld\n", GrowthBytes(arguments[2], arguments[3].toInt()));
        return 0;
    }
    const int sizes[] = {1000, 100000, 1728000};
    std::printf("median [range] of %d runs (Qt Charts 3); redraw: fit the axes and replot\n", Runs);
    std::printf("%-12s %9s  %24s  %25s  %23s\n", "library", "points", "load ms", "add us/pt", "redraw ms");
    for (int points : sizes) {
        PrintRuns("QCustomPlot", points, Runs, CustomPlot);
        PrintRuns("Qt Charts", points, 3, QtCharts);
        PrintRuns("TrendWindow", points, Runs, OurWindow);
    }
    std::printf("\nresident memory growth from loading, both series, a fresh process each\n");
    std::printf("%-12s %9s  %10s %8s\n", "library", "points", "KiB", "B/point");
    for (int points : sizes) {
        // The first name is the argument that GrowthBytes compares, the second the label in the
        // table.
        for (const auto &[library, name] : {std::pair("qcp", "QCustomPlot"), std::pair("ours", "TrendWindow")}) {
            const long growth = GrowthApart(library, points);
            // One point here means a moisture and a voltage value together: 1,024,000 bytes at
            // 1,000 points print as 1000 KiB and 1024.0 B/point.
            std::printf("%-12s %9d  %10.0f %8.1f\n", name, points, double(growth) / 1024, double(growth) / points);
            std::fflush(stdout);
        }
    }
    // Gives 200 drags and 200 wheel turns, and leaves three values above the p99 figure.
    const int gestures = 400;
    std::printf("\npan/zoom latency while following a point every 50 ms: posted press+drag or wheel to replot done, ms\n");
    std::printf("%-12s %9s  %7s %7s %7s %7s\n", "library", "points", "p50", "p90", "p99", "max");
    for (int points : sizes) {
        CustomPlotLatencies(points, gestures);
        OurLatencies(points, gestures);
    }
    return 0;
}
