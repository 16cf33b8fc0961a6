#pragma once

#include "app/filechooser.h"
#include "sensor/panel.h"
#include "record/trendseries.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QCPGraph;
class QCustomPlot;
class QLabel;

// The second window 趋势图: moisture and voltage against time, a day's points
// per series. Points are kept as frames arrive and drawn together, at most
// every RedrawMilliseconds and never more than a third of the thread's time,
// so a fast line or a long history never holds up the exchange; what is drawn
// is a few points per pixel column of the range shown (TrendView), so a redraw
// costs the same at a day's points as at a hundred. The time axis follows the
// newest reading until the operator pans or zooms (mouse: drag, wheel; keys:
// arrows, +/-), which is drawn at once, not at the next tick; Home follows
// again; Ctrl+E exports. The value axes fit what is shown.
class TrendWindow : public QWidget
{
    Q_OBJECT

public:
    static constexpr int RedrawMilliseconds = 40;

    using MessageShower = std::function<void(const Message &)>;

    TrendWindow(FileChooser chooser, MessageShower messages, QWidget *parent = nullptr);

    void add(const TrendPoint &point);
    // Draws what was gathered now rather than at the next tick.
    void redraw();

    // Points held per series, drawn or not yet.
    int pointCount() const { return m_series.size(); }
    const TrendSeries &series() const { return m_series; }
    bool following() const { return m_following; }
    void follow();
    QString readout() const;

    // Offers a file and writes the picture there as PNG.
    void exportPng();
    bool savePng(const QString &path);

    QCustomPlot *plot() const { return m_plot; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void scheduleRedraw();
    // Follows the newest if so asked; gives the graphs what the range shows and fits the value axes to it.
    void showRange();
    void panBy(double fraction);
    void zoomBy(double factor);
    void showReadoutAt(double seconds);

    FileChooser m_chooser;
    MessageShower m_messages;
    QCustomPlot *m_plot = nullptr;
    QCPGraph *m_moisture = nullptr;
    QCPGraph *m_voltage = nullptr;
    QLabel *m_readout = nullptr;
    TrendSeries m_series;
    QTimer m_redrawTimer;
    qint64 m_lastRedrawNs = 0;
    bool m_following = true;
    bool m_fitting = false;
};
