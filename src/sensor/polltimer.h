#pragma once

#include <QObject>
#include <QTimer>

// Timer2, the polling timer: on or off, with an interval in milliseconds.
// Unlike a QTimer, interval 0 means no ticks at all, even while it is on.
class PollTimer : public QObject
{
    Q_OBJECT

public:
    explicit PollTimer(QObject *parent = nullptr);

    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled);
    int interval() const { return m_interval; }
    void setInterval(int milliseconds);

    // Whether ticks are on their way, which needs both on and a non-zero interval.
    bool isTicking() const { return m_timer.isActive(); }

signals:
    void Timer();

private:
    void follow();

    QTimer m_timer;
    bool m_enabled = true;
    int m_interval = 0;
};
