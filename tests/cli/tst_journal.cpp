/*
 * Drives a Journal through open, append and acknowledge on a real file and checks both the entries
 * it holds and what lies on disk. init() gives each test its own folder, so the file is absent
 * until the test or the journal makes it. Where a restart is meant, the first Journal lives in an
 * inner block and is destroyed before the second opens the same path; the lock test relies on the
 * opposite, with both alive at once.
 */
#include "cli/journal.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

// The journal on a real file in a temporary folder, reopened as a restarted
// collector reopens it.
class TestJournal : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void acknowledgedEntriesStayOutAfterAReopen();
    void aLineCutShortIsLeftOut();
    void aForeignFileIsRefused();
    void theBoundDropsTheOldest();
    void aSecondCollectorIsLockedOut();
    void deadLinesAreRewrittenAway();

private:
    static QList<quint64> numbers(const Journal &journal);
    QString m_path;
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestJournal::init()
{
    // Assigning the new folder destroys the one of the test before, together with its files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_path = m_dir->filePath(QStringLiteral("readings.journal"));
}

QList<quint64> TestJournal::numbers(const Journal &journal)
{
    QList<quint64> found;
    for (const auto &entry : journal.entries())
        found << entry.first;
    return found;
}

void TestJournal::acknowledgedEntriesStayOutAfterAReopen()
{
    QString error;
    {
        Journal journal(m_path, 10);
        QVERIFY2(journal.open(&error), qPrintable(error));
        for (const char *payload : {"{\"a\":1}", "{\"a\":2}", "{\"a\":3}"})
            QVERIFY2(journal.append(3, payload, &error), qPrintable(error));
        QVERIFY(journal.acknowledge(2, &error));
        // The other entries keep their numbers when 2 goes, so a gap stays: {1, 3}, not {1, 2}.
        QCOMPARE(numbers(journal), QList<quint64>({1, 3}));
    }
    Journal reopened(m_path, 10);
    QVERIFY2(reopened.open(&error), qPrintable(error));
    QCOMPARE(numbers(reopened), QList<quint64>({1, 3}));
    QCOMPARE(reopened.entries().at(3).payload, QByteArray("{\"a\":3}"));
    QCOMPARE(reopened.entries().at(3).address, quint8(3));
    QVERIFY(reopened.append(5, "{}", &error));
    // Numbering goes on after the highest one read back: 4 follows 3, and the freed 2 is not given
    // out again.
    QCOMPARE(numbers(reopened), QList<quint64>({1, 3, 4}));
    QCOMPARE(reopened.unreadLines(), 0);
}

void TestJournal::aLineCutShortIsLeftOut()
{
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Entry 2 stops inside its payload with no line feed, as an interrupted write would leave it.
    // It must cost only itself: entry 1 loads and one line counts as unread.
    file.write("kx4816n-cli watch journal 1\n+1 3 {\"a\":1}\n+2 3 {\"a\"");
    file.close();
    Journal journal(m_path, 10);
    QString error;
    QVERIFY2(journal.open(&error), qPrintable(error));
    QCOMPARE(numbers(journal), QList<quint64>({1}));
    QCOMPARE(journal.unreadLines(), 1);
}

void TestJournal::aForeignFileIsRefused()
{
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("time,address\n1,2\n");
    file.close();
    Journal journal(m_path, 10);
    QString error;
    QVERIFY(!journal.open(&error));
    QVERIFY2(error.contains("is not a journal of kx4816n-cli watch"), qPrintable(error));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The refusal must leave the file's bytes as they were.
    QCOMPARE(file.readAll(), QByteArray("time,address\n1,2\n"));
}

void TestJournal::theBoundDropsTheOldest()
{
    QString error;
    {
        Journal journal(m_path, 2);
        QVERIFY(journal.open(&error));
        for (quint8 address : {1, 2, 3})
            QVERIFY(journal.append(address, "{}", &error));
        // Three appends under a bound of 2 push out entry 1, the one from address 1.
        QCOMPARE(numbers(journal), QList<quint64>({2, 3}));
        QCOMPARE(journal.droppedCount(), 1);
        QCOMPARE(journal.lastDropped().address, quint8(1));
    }
    Journal reopened(m_path, 2);
    QVERIFY(reopened.open(&error));
    QCOMPARE(numbers(reopened), QList<quint64>({2, 3}));
}

void TestJournal::aSecondCollectorIsLockedOut()
{
    Journal first(m_path, 10);
    QString error;
    QVERIFY(first.open(&error));
    Journal second(m_path, 10);
    QVERIFY(!second.open(&error));
    QVERIFY2(error.contains("is in use by another collector"), qPrintable(error));
}

void TestJournal::deadLinesAreRewrittenAway()
{
    Journal journal(m_path, 10);
    QString error;
    QVERIFY(journal.open(&error));
    for (int i = 0; i < 3000; ++i) {
        QVERIFY(journal.append(1, "{}", &error));
        // Each round empties the journal again, so begin() is the entry just appended.
        QVERIFY(journal.acknowledge(journal.entries().begin()->first, &error));
    }
    QVERIFY(journal.append(1, "{\"last\":1}", &error));
    QFile file(m_path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Without rewriting, 3000 rounds and the last append would leave 6001 lines below the header.
    QVERIFY2(lines.size() < 2 * 1100, qPrintable(QString::number(lines.size())));
    QVERIFY(lines.contains("+3001 1 {\"last\":1}"));
}

QTEST_GUILESS_MAIN(TestJournal)
#include "tst_journal.moc"
