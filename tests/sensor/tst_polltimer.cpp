/*
 * Checks that a PollTimer ticks when it is enabled and has a non-zero interval, and stays still
 * when either is lacking. Most checks ask isTicking for the outcome; the first and last watch the
 * Timer signal through a spy while events are processed.
 */
#include "sensor/polltimer.h"

#include <QSignalSpy>
#include <QtTest>

class TestPollTimer : public QObject
{
    Q_OBJECT

private slots:
    void opensOnWithIntervalZeroAndNeverTicks();
    void ticksOnlyWhenOnWithInterval_data();
    void ticksOnlyWhenOnWithInterval();
    void ticksAtItsInterval();
};

void TestPollTimer::opensOnWithIntervalZeroAndNeverTicks()
{
    PollTimer timer;
    QSignalSpy ticks(&timer, &PollTimer::Timer);
    QVERIFY(timer.isEnabled());
    QCOMPARE(timer.interval(), 0);
    timer.setEnabled(true);
    // A zero-interval QTimer would fire at every pass of the event loop.
    for (int pass = 0; pass < 5; ++pass)
        QCoreApplication::processEvents();
    QCOMPARE(ticks.count(), 0);
    QVERIFY(!timer.isTicking());
}

void TestPollTimer::ticksOnlyWhenOnWithInterval_data()
{
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("interval");
    QTest::addColumn<bool>("ticking");
    QTest::newRow("on, 50 ms") << true << 50 << true;
    QTest::newRow("on, 0 ms") << true << 0 << false;
    QTest::newRow("off, 50 ms") << false << 50 << false;
}

void TestPollTimer::ticksOnlyWhenOnWithInterval()
{
    QFETCH(bool, enabled);
    QFETCH(int, interval);
    QFETCH(bool, ticking);
    PollTimer timer;
    // Starts from the opposite enabled state and another interval, so both setters below make a
    // real change. The "off" row thus has to stop a running timer.
    timer.setInterval(1000);
    timer.setEnabled(!enabled);
    timer.setInterval(interval);
    timer.setEnabled(enabled);
    QCOMPARE(timer.isTicking(), ticking);
    QCOMPARE(timer.interval(), interval);
    QCOMPARE(timer.isEnabled(), enabled);
}

void TestPollTimer::ticksAtItsInterval()
{
    PollTimer timer;
    QSignalSpy ticks(&timer, &PollTimer::Timer);
    timer.setInterval(1);
    // Returns at the first tick; the 5000 ms are only the limit for a slow machine.
    QVERIFY(ticks.wait(5000));
}

QTEST_GUILESS_MAIN(TestPollTimer)
#include "tst_polltimer.moc"
