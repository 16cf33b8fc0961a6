#pragma once

#include <QByteArray>
#include <QFile>
#include <QLockFile>
#include <QString>
#include <QtGlobal>

#include <map>
#include <memory>

struct JournalEntry
{
    quint64 number = 0;  // in the order the readings were taken, never reused in one file
    quint8 address = 0;
    QByteArray payload;  // one line of JSON
};

// The readings that the broker has not acknowledged yet, on disk: appended and
// synced before a reading counts as recorded, taken out when its PUBACK
// arrives, kept across a crash and a restart. Text lines, one per event:
//
//   kx4816n-cli watch journal 1      the first line
//   +NUMBER ADDRESS PAYLOAD          a reading
//   -NUMBER                          acknowledged (or dropped)
//
// A "-" line is not synced: lost in a crash, it makes the reading go out once
// more, never not at all. Opening rewrites the file with what is left, and so
// does an acknowledgement once dead lines outnumber the living.
class Journal
{
public:
    Journal(const QString &path, int maxEntries);

    // Locks the file against a second collector, reads what a previous run
    // left. False with the reason in error.
    bool open(QString *error);
    // Appends and syncs; beyond the bound, drops the oldest entry first.
    bool append(quint8 address, const QByteArray &payload, QString *error);
    // False when the file could not be rewritten; the entry is out all the same.
    bool acknowledge(quint64 number, QString *error);

    const std::map<quint64, JournalEntry> &entries() const { return m_entries; }
    // Dropped for the bound so far in this run, the last of them.
    qint64 droppedCount() const { return m_dropped; }
    const JournalEntry &lastDropped() const { return m_lastDropped; }
    // Lines of the file's text it could not read when opened.
    int unreadLines() const { return m_unreadLines; }
    const QString &path() const { return m_path; }

private:
    bool load(QString *error);
    bool rewrite(QString *error);
    bool openForAppend(QString *error);
    void markGone(quint64 number);

    QString m_path;
    int m_maxEntries;
    std::unique_ptr<QLockFile> m_lock;
    QFile m_file;
    std::map<quint64, JournalEntry> m_entries;
    quint64 m_nextNumber = 1;
    qint64 m_deadLines = 0;
    qint64 m_dropped = 0;
    JournalEntry m_lastDropped;
    int m_unreadLines = 0;
};
