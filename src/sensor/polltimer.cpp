/*
 * Runs the wrapped QTimer only while enabled with a positive interval; a setter call that leaves
 * it running starts the interval afresh.
 */
#include "sensor/polltimer.h"

PollTimer::PollTimer(QObject *parent)
    : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &PollTimer::Timer);
}

void PollTimer::setEnabled(bool enabled)
{
    m_enabled = enabled;
    follow();
}

void PollTimer::setInterval(int milliseconds)
{
    m_interval = milliseconds;
    follow();
}

void PollTimer::follow()
{
    if (m_enabled && m_interval > 0)
        m_timer.start(m_interval);
    else
        m_timer.stop();
}
