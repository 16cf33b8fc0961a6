#pragma once

#include "sensor/polltimer.h"
#include "sensor/registermap.h"
#include "sensor/replyregisters.h"

#include <QObject>

#include <optional>

class Exchange;
class Panel;

// Live values: one read, polling at an interval, listening in active upload
// mode, and the decoder that puts the live values into the boxes.
class LiveReadings : public QObject
{
    Q_OBJECT

public:
    LiveReadings(Exchange &exchange, Panel &panel, QObject *parent = nullptr);

    PollTimer &Timer2() { return m_timer2; }

    void comDoOnce_Click();
    void cmdOneM_Click();
    void cmdStopOnce_Click();
    void Timer2_Timer();
    void Command2_Click();

private:
    enum class OnRefusal { KeepPolling, StopPolling };

    void singleRead(OnRefusal onRefusal);
    void decode(const QByteArray &received);

    Exchange &m_exchange;
    Panel &m_panel;
    PollTimer m_timer2;
};

// The first box the decoder writes, from the text of txtStartID at decoding time.
int LiveBoxOffset(const QString &startText);

ValueWrites DecodeLiveValues(const QByteArray &received, int offset);

// "#0.00" of value / divisor, a half hundredth going away from zero, decided on
// the integer so that no binary fraction tips it.
QString FormatHundredths(qint32 value, qint32 divisor);

// The message of the first Modbus settings box that a single read refuses.
std::optional<QString> ReadRefusal(const Panel &panel);

// The message that refuses a polling interval text.
std::optional<QString> IntervalRefusal(const QString &intervalText);
