#pragma once

#include "app/filechooser.h"
#include "sensor/panel.h"
#include "record/trendpoint.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QVector>
#include <QWidget>

#include <functional>

class QCPGraph;
class QCustomPlot;
class QLabel;

// The second window 趋势图: moisture and voltage against time, a day's points
// per series. Points are gathered as frames arrive and drawn together, at most
// every RedrawMilliseconds and never more than a third of the thread's time,
// so a fast line or a long history never holds up the exchange. The time axis
// follows the newest reading until the operator pans or zooms (mouse: drag,
// wheel; keys: arrows, +/-); Home follows again; Ctrl+E exports. The value axes fit what is shown.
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

    // Points held per series, drawn or gathered.
    int pointCount() const;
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
    void takeGathered();
    void fitAxes();
    void panBy(double fraction);
    void zoomBy(double factor);
    void showReadoutAt(double seconds);

    FileChooser m_chooser;
    MessageShower m_messages;
    QCustomPlot *m_plot = nullptr;
    QCPGraph *m_moisture = nullptr;
    QCPGraph *m_voltage = nullptr;
    QLabel *m_readout = nullptr;
    QVector<double> m_keys, m_moistureValues, m_voltageValues;
    QTimer m_redrawTimer;
    qint64 m_lastRedrawNs = 0;
    bool m_following = true;
    bool m_fitting = false;
};
