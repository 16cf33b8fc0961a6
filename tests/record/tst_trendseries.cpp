/*
 * Checks the series of timed readings behind a trend chart and the thinning of it for drawing. The
 * first tests cover the ring: which points stay, that they lie in time order even when some arrive
 * with earlier stamps, and that searching by time gives the same answer from any starting guess.
 * The last builds long series with Made, lets DecimatedViews pick points for a number of pixel
 * columns, and compares its choice with a plain scan over every point.
 */
#include "record/trenddecimation.h"
#include "record/trendseries.h"

#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

// Times of this size need double: a float here moves in steps of 128 s, far coarser than the 50 ms
// between points.
const double Start = 1798675200.0;
const double Step = 0.05;

// How a row's series is made: `count` points in order at 50 ms into a ring of
// `capacity`, a spike at point `spike` (none when negative), and before the last
// hundred `setBack` points stamped between older ones, as after the clock was set back.
struct Making
{
    int capacity;
    int count;
    int spike;
    int setBack;
};

TrendSeries Made(const Making &m)
{
    TrendSeries series(m.capacity);
    for (int i = 0; i < m.count; ++i) {
        // Runs at a single i. With 3000 points and 20 set back that is i = 2900, and the stamps
        // fall 0.02 s after points 2862, 2825 and so on down to 2159. Their moisture of 20 to 24
        // lies below the wave, so a view that lost them would miss a column's least value.
        for (int j = 0; i == m.count - 100 && j < m.setBack; ++j) {
            const int older = i - 1 - 37 * (j + 1);
            series.append({Start + older * Step + 0.02, 20.0 + j % 5, 3.0});
        }
        // The wave stays between 25 and 35.06, and the small ripple makes neighbouring points
        // differ.
        const double wave = 30.0 + 5.0 * std::sin(i / 500.0) + (i % 7) * 0.01;
        // An odd place gives a high spike, an even one a low spike. The voltage moves 0.6 the
        // opposite way, more than its own swing of 0.2, so the spike stands out in both
        // quantities.
        const double spike = i == m.spike ? ((i % 2) ? 60.0 : -60.0) : 0.0;
        series.append({Start + i * Step, wave + spike, 3.1 + 0.2 * std::cos(i / 700.0) - spike / 100});
    }
    return series;
}

// The column a time falls in, as the view divides the range.
int ColumnOf(double seconds, double from, double width, int columns)
{
    int c = std::clamp(int((seconds - from) / width), 0, columns - 1);
    while (c > 0 && seconds < from + width * c)
        --c;
    while (c + 1 < columns && seconds >= from + width * (c + 1))
        ++c;
    return c;
}

} // namespace

Q_DECLARE_METATYPE(QList<double>)

class TestTrendSeries : public QObject
{
    Q_OBJECT

private slots:
    void ringKeepsTheNewestInTimeOrder_data();
    void ringKeepsTheNewestInTimeOrder();
    void aGuessDoesNotChangeWhatIsFound();
    void viewKeepsEveryColumnsExtremes_data();
    void viewKeepsEveryColumnsExtremes();
};

void TestTrendSeries::ringKeepsTheNewestInTimeOrder_data()
{
    // Each point's moisture is its place in the order of arrival.
    QTest::addColumn<int>("capacity");
    QTest::addColumn<QList<double>>("seconds");
    QTest::addColumn<QList<double>>("keptInOrder");
    QTest::newRow("below capacity") << 4 << QList<double>{1, 2, 3} << QList<double>{0, 1, 2};
    QTest::newRow("full: the oldest go") << 3 << QList<double>{1, 2, 3, 4, 5} << QList<double>{2, 3, 4};
    QTest::newRow("set back while growing") << 5 << QList<double>{1, 2, 4, 3} << QList<double>{0, 1, 3, 2};
    // Before the last arrival the ring holds times 2, 4 and 5; time 2 goes, and time 3 takes its
    // place ahead of 4.
    QTest::newRow("set back when full: the oldest goes") << 3 << QList<double>{1, 2, 4, 5, 3} << QList<double>{4, 2, 3};
    // When the ring is full, a point older than all those held is itself the one to go.
    QTest::newRow("older than the day when full") << 3 << QList<double>{2, 3, 4, 1} << QList<double>{0, 1, 2};
    QTest::newRow("same time: after those held") << 4 << QList<double>{1, 3, 1} << QList<double>{0, 2, 1};
    QList<double> many, newest;
    for (int i = 0; i < 1000; ++i)
        many << 100 + i;
    for (int i = 1000 - 130; i < 1000; ++i)
        newest << i;
    QTest::newRow("turned many times, blocks and a part") << 130 << many << newest;
    // Arriving 990th, stamped 980.5 s after the first: the ring's oldest goes, the rest move up.
    many.insert(990, 100 + 980.5);
    QList<double> withSetBack;
    // Point 990 is stamped between 980 and 981. It and the ten after it push out 860 to 870, so
    // 871 is the oldest left.
    for (int i = 871; i <= 980; ++i)
        withSetBack << i;
    withSetBack << 990;
    for (int i = 981; i <= 1000; ++i)
        if (i != 990)
            withSetBack << i;
    QTest::newRow("set back in a turned ring") << 130 << many << withSetBack;
}

void TestTrendSeries::ringKeepsTheNewestInTimeOrder()
{
    QFETCH(int, capacity);
    QFETCH(QList<double>, seconds);
    QFETCH(QList<double>, keptInOrder);
    TrendSeries series(capacity);
    for (int i = 0; i < seconds.size(); ++i)
        series.append({seconds[i], double(i), 3.0});
    QCOMPARE(series.size(), keptInOrder.size());
    QList<double> kept;
    for (int i = 0; i < series.size(); ++i) {
        kept << series.at(i).moisture;
        // The moisture leads back to the point's place in the input, so this shows that times and
        // values were moved together.
        QCOMPARE(series.seconds(i), seconds[int(series.at(i).moisture)]);
    }
    QCOMPARE(kept, keptInOrder);
}

void TestTrendSeries::aGuessDoesNotChangeWhatIsFound()
{
    // Uneven times in a turned ring, with repeats, so a guess from the pace is often wrong.
    TrendSeries series(300);
    for (int i = 0; i < 1000; ++i)
        series.append({100.0 + i * i * 0.001 + (i % 3 == 0 ? 0 : 0.0005), 1.0, 1.0});
    const double first = series.seconds(0), last = series.seconds(series.size() - 1);
    for (double seconds = first - 1; seconds <= last + 1; seconds += (last - first) / 97) {
        const int found = series.firstFrom(seconds);
        // The guess is only a place to start and may lie outside the points: it is -1 when the
        // first point is the answer, and size() is tried as well.
        for (int guess : {0, 1, found - 1, found, found + 1, series.size() / 2, series.size() - 1, series.size()})
            QCOMPARE(series.firstFrom(seconds, guess), found);
    }
}

// Making's numbers are capacity, count, spike and setBack. Where count exceeds capacity the ring
// has turned: 5000 points into 1000 leave 4000 to 4999, so spikes at 4501 and 4200 are still held.
void TestTrendSeries::viewKeepsEveryColumnsExtremes_data()
{
    QTest::addColumn<Making>("making");
    // The range as fractions of the series' span, and the pixel columns; a
    // turned ring with few columns, so that whole blocks fall in a column.
    QTest::addColumn<double>("fromFraction");
    QTest::addColumn<double>("toFraction");
    QTest::addColumn<int>("columns");
    QTest::newRow("few points: all") << Making{1000, 100, -1, 0} << 0.0 << 1.0 << 800;
    QTest::newRow("dense, whole range") << Making{100000, 100000, -1, 0} << 0.0 << 1.0 << 800;
    QTest::newRow("high spike mid-block") << Making{100000, 100000, 12345, 0} << 0.0 << 1.0 << 800;
    QTest::newRow("low spike at a block's start") << Making{100000, 100000, 64 * 100, 0} << 0.0 << 1.0 << 800;
    QTest::newRow("spike at the first point") << Making{100000, 100000, 0, 0} << 0.0 << 1.0 << 300;
    QTest::newRow("spike at the last point") << Making{100000, 99999, 99998, 0} << 0.0 << 1.0 << 300;
    QTest::newRow("zoomed in, spike inside") << Making{100000, 100000, 30501, 0} << 0.3 << 0.31 << 100;
    QTest::newRow("range beyond both ends") << Making{20000, 20000, 7001, 0} << -0.5 << 1.5 << 500;
    // No point lies in the range, yet the neighbour on each side still has to be kept for the line
    // to cross it.
    QTest::newRow("range between two points") << Making{20000, 20000, -1, 0} << 0.5000001 << 0.5000002 << 500;
    QTest::newRow("range after the newest") << Making{20000, 20000, -1, 0} << 1.1 << 1.2 << 500;
    QTest::newRow("one column") << Making{20000, 20000, 15000, 0} << 0.0 << 1.0 << 1;
    QTest::newRow("turned ring") << Making{1000, 5000, -1, 0} << 0.0 << 1.0 << 5;
    QTest::newRow("turned ring, spike") << Making{1000, 5000, 4501, 0} << 0.0 << 1.0 << 3;
    QTest::newRow("turned ring, part of it") << Making{1000, 5000, 4200, 0} << 0.1 << 0.7 << 2;
    QTest::newRow("turned ring, clock set back") << Making{1000, 3000, 2990, 20} << 0.0 << 1.0 << 4;
    // The spike is in the ring when the clock goes back and gone by the end.
    QTest::newRow("turned ring, set back, spike gone") << Making{1000, 3000, 1950, 20} << 0.0 << 1.0 << 3;
    QTest::newRow("growing, clock set back") << Making{100000, 20000, 19000, 50} << 0.0 << 1.0 << 200;
}

// The two quantities are thinned separately, so each has its own kept points and is checked on its
// own.
void TestTrendSeries::viewKeepsEveryColumnsExtremes()
{
    QFETCH(Making, making);
    QFETCH(double, fromFraction);
    QFETCH(double, toFraction);
    QFETCH(int, columns);
    const TrendSeries series = Made(making);
    const double first = series.seconds(0);
    const double span = series.seconds(series.size() - 1) - first;
    const double from = first + span * fromFraction;
    const double to = first + span * toFraction;
    const double width = (to - from) / columns;
    const std::array<TrendView, 2> views = DecimatedViews(series, from, to, columns);
    for (TrendQuantity quantity : {TrendQuantity::Moisture, TrendQuantity::Voltage}) {
        const TrendView &view = views[size_t(quantity)];
        // No index may be equal to or greater than the next, so the kept ones rise without
        // repeats; the binary search below needs that order.
        QVERIFY(std::adjacent_find(view.kept.begin(), view.kept.end(), std::greater_equal<int>()) == view.kept.end());
        // Two for each column, its least and greatest, and four more: the first and last in range
        // and one neighbour beyond each end.
        QVERIFY(view.kept.size() <= size_t(2 * columns + 4));
        const auto kept = [&](int i) { return std::binary_search(view.kept.begin(), view.kept.end(), i); };

        // What the series holds, point by point, against what the view kept.
        int inRange = 0, firstIn = -1, lastIn = -1;
        // An index of -1 marks a column without points; such a column passes the checks below.
        std::vector<int> lowest(size_t(columns), -1), highest(size_t(columns), -1);
        std::vector<bool> lowestKept(size_t(columns), false), highestKept(size_t(columns), false);
        for (int i = 0; i < series.size(); ++i) {
            const double s = series.seconds(i);
            if (s < from || s > to)
                continue;
            ++inRange;
            lastIn = i;
            if (firstIn < 0)
                firstIn = i;
            const size_t c = size_t(ColumnOf(s, from, width, columns));
            const float v = series.value(i, quantity);
            if (lowest[c] < 0 || v < series.value(lowest[c], quantity))
                lowest[c] = i;
            if (highest[c] < 0 || v > series.value(highest[c], quantity))
                highest[c] = i;
        }
        for (int i : view.kept) {
            const double s = series.seconds(i);
            if (s < from || s > to)
                continue;
            const size_t c = size_t(ColumnOf(s, from, width, columns));
            // Values are compared, not indexes: where several points share a column's extreme,
            // keeping one of them is enough.
            lowestKept[c] = lowestKept[c] || series.value(i, quantity) == series.value(lowest[c], quantity);
            highestKept[c] = highestKept[c] || series.value(i, quantity) == series.value(highest[c], quantity);
        }
        for (size_t c = 0; c < size_t(columns); ++c) {
            QVERIFY2(lowest[c] < 0 || lowestKept[c], qPrintable(QStringLiteral("column %1's least").arg(c)));
            QVERIFY2(highest[c] < 0 || highestKept[c], qPrintable(QStringLiteral("column %1's greatest").arg(c)));
        }
        const double spikeSeconds = Start + making.spike * Step;
        if (making.spike >= 0 && spikeSeconds >= from && spikeSeconds <= to) {
            // Searching from half a step early avoids depending on exact equality. A set-back
            // point is stamped 0.03 s before the next regular one, so it cannot be found in the
            // spike's place.
            const int spike = series.firstFrom(spikeSeconds - Step / 2);
            // Without a spike the moisture is never more than about 10 from 30; with one it is at
            // least 54 away.
            QCOMPARE(std::abs(series.value(spike, TrendQuantity::Moisture) - 30.0f) > 50, true);
            QVERIFY(kept(spike));
        }
        // With no more than two points per column on average, nothing may be left out, however
        // unevenly they fall. An empty range leaves firstIn at -1 and the loop does not run.
        if (inRange <= 2 * columns) {
            for (int i = firstIn; i >= 0 && i <= lastIn; ++i)
                QVERIFY(kept(i));
        }

        QCOMPARE(view.any, inRange > 0);
        if (inRange > 0) {
            QVERIFY(kept(firstIn) && kept(lastIn));
            float low = series.value(firstIn, quantity), high = low;
            for (int i = firstIn; i <= lastIn; ++i) {
                low = std::min(low, series.value(i, quantity));
                high = std::max(high, series.value(i, quantity));
            }
            // The extremes cover the points in range only, not the neighbours kept beyond its
            // ends.
            QCOMPARE(view.lowest, low);
            QCOMPARE(view.highest, high);
        }
        // The line runs on to the edges: the nearest point beyond each end, and nothing further.
        const int before = series.firstFrom(from) - 1;
        const int after = series.firstAfter(to);
        // With nothing earlier, before is -1, and with nothing later, after is size(); neither may
        // appear among the kept indexes.
        QCOMPARE(kept(before), before >= 0);
        QCOMPARE(kept(after), after < series.size());
        QVERIFY(view.kept.empty() || (view.kept.front() >= before && view.kept.back() <= after));
    }
}

QTEST_GUILESS_MAIN(TestTrendSeries)
#include "tst_trendseries.moc"
