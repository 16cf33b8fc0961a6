// Prints what a trend chart costs with Qt Charts and with QCustomPlot, side by
// side in one run: adding one point, and redrawing an 800 x 500 chart of two
// series (moisture, voltage) at 1k, 100k and a day at 50 ms (1.728M) points
// each; and the program's TrendWindow (on QCustomPlot) doing the same.
// Figures only; no pass/fail.
#include "app/trendwindow.h"

#include <QApplication>
#include <QChart>
#include <QChartView>
#include <QDateTimeAxis>
#include <QElapsedTimer>
#include <QLineSeries>
#include <QValueAxis>
#include <qcustomplot.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

const QSize ChartSize(800, 500);
const double Start = 1798675200.0; // seconds since the epoch, a day's start
const double Step = 0.05;

double Moisture(int i) { return 30.0 + 5.0 * std::sin(i / 5000.0) + (i % 7) * 0.01; }
double Voltage(int i) { return 3.1 + 0.2 * std::cos(i / 7000.0); }

// Median of a few runs, in milliseconds.
double Median(int runs, const std::function<void()> &work)
{
    std::vector<double> times;
    QElapsedTimer timer;
    for (int r = 0; r < runs; ++r) {
        timer.start();
        work();
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

struct Figures
{
    double load = 0;   // all points in one go
    double add = 0;    // one more point, per point
    double redraw = 0; // one full paint of the chart
};

Figures CustomPlot(int points)
{
    QCustomPlot plot;
    plot.resize(ChartSize);
    QCPGraph *moisture = plot.addGraph(plot.xAxis, plot.yAxis);
    QCPGraph *voltage = plot.addGraph(plot.xAxis, plot.yAxis2);
    plot.yAxis2->setVisible(true);
    plot.xAxis->setTicker(QSharedPointer<QCPAxisTickerDateTime>::create());
    Figures f;
    QElapsedTimer timer;
    timer.start();
    QVector<double> keys(points), m(points), v(points);
    for (int i = 0; i < points; ++i) {
        keys[i] = Start + i * Step;
        m[i] = Moisture(i);
        v[i] = Voltage(i);
    }
    moisture->setData(keys, m, true);
    voltage->setData(keys, v, true);
    f.load = double(timer.nsecsElapsed()) / 1e6;
    int next = points;
    const int adds = 1000;
    timer.start();
    for (int i = 0; i < adds; ++i, ++next) {
        moisture->addData(Start + next * Step, Moisture(next));
        voltage->addData(Start + next * Step, Voltage(next));
    }
    f.add = double(timer.nsecsElapsed()) / 1e6 / adds;
    plot.rescaleAxes();
    plot.show();
    QApplication::processEvents();
    f.redraw = Median(5, [&] {
        plot.rescaleAxes();
        plot.replot(QCustomPlot::rpImmediateRefresh);
        plot.grab();
    });
    return f;
}

Figures QtCharts(int points)
{
    auto *chart = new QChart;
    auto *moisture = new QLineSeries;
    auto *voltage = new QLineSeries;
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
    QChartView view(chart);
    view.resize(ChartSize);
    Figures f;
    QElapsedTimer timer;
    timer.start();
    QList<QPointF> m(points), v(points);
    for (int i = 0; i < points; ++i) {
        const double ms = (Start + i * Step) * 1000.0;
        m[i] = {ms, Moisture(i)};
        v[i] = {ms, Voltage(i)};
    }
    moisture->replace(m);
    voltage->replace(v);
    f.load = double(timer.nsecsElapsed()) / 1e6;
    int next = points;
    const int adds = points > 100000 ? 20 : 200;
    timer.start();
    for (int i = 0; i < adds; ++i, ++next) {
        moisture->append((Start + next * Step) * 1000.0, Moisture(next));
        voltage->append((Start + next * Step) * 1000.0, Voltage(next));
    }
    f.add = double(timer.nsecsElapsed()) / 1e6 / adds;
    time->setRange(QDateTime::fromMSecsSinceEpoch(qint64(Start * 1000)),
                   QDateTime::fromMSecsSinceEpoch(qint64((Start + next * Step) * 1000)));
    percent->setRange(25, 35);
    volts->setRange(2.9, 3.3);
    view.show();
    QApplication::processEvents();
    f.redraw = Median(3, [&] { view.grab(); });
    return f;
}

// The program's own chart window: a point's add is queued, the redraw takes the
// queue, trims to a day, fits the axes and replots.
Figures OurWindow(int points)
{
    TrendWindow window([](const FileRequest &) { return QString(); }, [](const Message &) {});
    window.resize(ChartSize);
    window.show();
    QApplication::processEvents();
    Figures f;
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < points; ++i)
        window.add({Start + i * Step, Moisture(i), Voltage(i)});
    window.redraw();
    f.load = double(timer.nsecsElapsed()) / 1e6;
    int next = points;
    const int adds = 1000;
    timer.start();
    for (int i = 0; i < adds; ++i, ++next)
        window.add({Start + next * Step, Moisture(next), Voltage(next)});
    f.add = double(timer.nsecsElapsed()) / 1e6 / adds;
    f.redraw = Median(5, [&] {
        window.add({Start + next * Step, Moisture(next), Voltage(next)});
        ++next;
        window.redraw();
    });
    return f;
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    std::printf("%-12s %9s  %12s %12s %12s\n", "library", "points", "load ms", "add ms/pt", "redraw ms");
    for (int points : {1000, 100000, 1728000}) {
        const Figures qcp = CustomPlot(points);
        std::printf("%-12s %9d  %12.1f %12.4f %12.1f\n", "QCustomPlot", points, qcp.load, qcp.add, qcp.redraw);
        std::fflush(stdout);
        const Figures charts = QtCharts(points);
        std::printf("%-12s %9d  %12.1f %12.4f %12.1f\n", "Qt Charts", points, charts.load, charts.add, charts.redraw);
        std::fflush(stdout);
        const Figures ours = OurWindow(points);
        std::printf("%-12s %9d  %12.1f %12.4f %12.1f\n", "TrendWindow", points, ours.load, ours.add, ours.redraw);
        std::fflush(stdout);
    }
    return 0;
}
