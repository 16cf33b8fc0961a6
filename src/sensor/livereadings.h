#pragma once

#include "sensor/livereading.h"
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

// The text of live box (0 to 5) for a register's value, into out, which holds
// at least LiveTextSize characters; returns its length. DecodeLiveValues's texts.
constexpr int LiveTextSize = 16;
int LiveTextInto(int box, qint32 value, char *out);

// Whether a request reads the live block from its first register.
bool ReadsLiveBlock(const RequestFrame &request);

// The reading a frame of the live block puts into txtValue(0) to txtValue(2),
// when txtStartID lets the decoder start there.
std::optional<LiveReading> ShownLiveReading(const QByteArray &frame, const QString &startText);

// The message of the first Modbus settings box that a single read refuses.
std::optional<QString> ReadRefusal(const Panel &panel);

// The message that refuses a polling interval text.
std::optional<QString> IntervalRefusal(const QString &intervalText);
