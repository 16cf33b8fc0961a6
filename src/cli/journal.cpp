/*
 * Keeps the unacknowledged readings in a map ordered by number, with a text file of + and - lines
 * behind it. open() must succeed first: it takes the lock, loads the old lines and rewrites the
 * file, which leaves it open for appending. From then on append() and acknowledge() add one line
 * per event, and rewrite() starts the file afresh from the map when dead lines pile up.
 */
#include "cli/journal.h"

#include "cli/disksync.h"

#include <QFileInfo>
#include <QList>
#include <QSaveFile>

#include <algorithm>

namespace {

const QByteArray Header = QByteArrayLiteral("kx4816n-cli watch journal 1");

// Below this, dead lines cost less than rewriting the file.
constexpr qint64 FewDeadLines = 1024;

// The payload goes last and unescaped, so it may hold spaces but no line break.
QByteArray EntryLine(const JournalEntry &entry)
{
    return '+' + QByteArray::number(entry.number) + ' ' + QByteArray::number(entry.address) + ' ' + entry.payload
        + '\n';
}

// Zero is refused too, since numbering starts at 1.
std::optional<quint64> Number(const QByteArray &text)
{
    bool ok = false;
    const quint64 n = text.toULongLong(&ok);
    return ok && n > 0 ? std::optional<quint64>(n) : std::nullopt;
}

// In "+12 5 {}" the spaces stand at 3 and 5, so the number is "12", the address "5" and the
// payload all that follows, further spaces included.
std::optional<JournalEntry> ReadEntry(const QByteArray &line)
{
    const qsizetype numberEnd = line.indexOf(' ');
    const qsizetype addressEnd = line.indexOf(' ', numberEnd + 1);
    if (numberEnd < 0 || addressEnd < 0)
        return std::nullopt;
    const std::optional<quint64> number = Number(line.mid(1, numberEnd - 1));
    bool ok = false;
    const uint address = line.mid(numberEnd + 1, addressEnd - numberEnd - 1).toUInt(&ok);
    if (!number || !ok || address < 1 || address > 255)
        return std::nullopt;
    return JournalEntry{*number, quint8(address), line.mid(addressEnd + 1)};
}

} // namespace

Journal::Journal(const QString &path, int maxEntries)
    : m_path(path)
    , m_maxEntries(maxEntries)
    , m_file(path)
{
}

bool Journal::open(QString *error)
{
    m_lock = std::make_unique<QLockFile>(m_path + QStringLiteral(".lock"));
    // Stale only when its owner is gone, however old: a collector runs for months.
    m_lock->setStaleLockTime(0);
    if (!m_lock->tryLock(0)) {
        qint64 pid = 0;
        QString host;
        QString program;
        if (m_lock->error() == QLockFile::LockFailedError && m_lock->getLockInfo(&pid, &host, &program))
            *error = QStringLiteral("journal %1 is in use by another collector (%2, process %3 on %4)")
                         .arg(m_path, program)
                         .arg(pid)
                         .arg(host);
        else
            *error = QStringLiteral("journal %1: cannot make its lock file %1.lock").arg(m_path);
        return false;
    }
    // Loading comes first because rewrite() writes only what the map holds; when load() fails, the
    // file is left untouched.
    return load(error) && rewrite(error);
}

bool Journal::load(QString *error)
{
    if (!m_file.exists())
        return true;
    if (!m_file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("journal %1: %2").arg(m_path, m_file.errorString());
        return false;
    }
    QList<QByteArray> lines = m_file.readAll().split('\n');
    m_file.close();
    // After the last whole line comes an empty piece; anything else is a line a crash cut short.
    if (!lines.takeLast().isEmpty())
        ++m_unreadLines;
    // A zero-byte file passes as a new journal; one that holds only a cut-short line fails the
    // header check next.
    if (lines.isEmpty() && m_unreadLines == 0)
        return true;
    if (lines.value(0) != Header) {
        *error = QStringLiteral("%1 is not a journal of kx4816n-cli watch; give another --journal").arg(m_path);
        return false;
    }
    quint64 highest = 0;
    for (const QByteArray &line : lines.mid(1)) {
        const std::optional<JournalEntry> entry = line.startsWith('+') ? ReadEntry(line) : std::nullopt;
        const std::optional<quint64> gone = line.startsWith('-') ? Number(line.mid(1)) : std::nullopt;
        if (entry)
            m_entries[entry->number] = *entry;
        else if (gone)
            m_entries.erase(*gone);
        else
            ++m_unreadLines;
        // Entries already gone count as well: after +7 and -7 the next number is 8, not 7.
        highest = std::max({highest, entry ? entry->number : 0, gone.value_or(0)});
    }
    m_nextNumber = highest + 1;
    return true;
}

bool Journal::rewrite(QString *error)
{
    QSaveFile out(m_path);
    bool written = out.open(QIODevice::WriteOnly) && out.write(Header + '\n') == Header.size() + 1;
    for (auto it = m_entries.cbegin(); written && it != m_entries.cend(); ++it) {
        const QByteArray line = EntryLine(it->second);
        written = out.write(line) == line.size();
    }
    // Windows replaces no file that is open. commit() syncs the new file before it
    // takes the name; the folder holds the name.
    m_file.close();
    // Until commit() takes the name, the old journal stays in place, so a failed write loses none
    // of its entries.
    const bool replaced = written && out.commit() && SyncFolder(QFileInfo(m_path).absolutePath());
    if (!replaced)
        *error = QStringLiteral("journal %1: %2").arg(m_path, out.errorString());
    else
        m_deadLines = 0;
    // Opened for appending even when the replacing failed, so that recording can go on; the result
    // still reports the failure.
    return openForAppend(error) && replaced;
}

bool Journal::openForAppend(QString *error)
{
    // Unbuffered, so an unsynced "-" line reaches the system at once and outlives a crash of the
    // program.
    if (m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        return true;
    *error = QStringLiteral("journal %1: %2").arg(m_path, m_file.errorString());
    return false;
}

bool Journal::append(quint8 address, const QByteArray &payload, QString *error)
{
    if (qsizetype(m_entries.size()) >= m_maxEntries) {
        // The map's first entry is the oldest. It is copied before markGone() erases it.
        m_lastDropped = m_entries.begin()->second;
        ++m_dropped;
        markGone(m_lastDropped.number);
    }
    const JournalEntry entry{m_nextNumber++, address, payload};
    const QByteArray line = EntryLine(entry);
    if (m_file.write(line) != line.size() || !SyncToDisk(m_file)) {
        *error = QStringLiteral("journal %1: %2").arg(m_path, m_file.errorString());
        return false;
    }
    // Only a synced reading enters the map, which is where the publisher takes its readings from.
    m_entries[entry.number] = entry;
    return true;
}

bool Journal::acknowledge(quint64 number, QString *error)
{
    // An entry dropped for the bound may still be acknowledged later; that counts as success.
    if (m_entries.count(number) == 0)
        return true;
    markGone(number);
    // With 20 entries left the 1025th dead line brings a rewrite, with 5000 left the 5001st.
    return m_deadLines <= std::max<qint64>(FewDeadLines, qint64(m_entries.size())) || rewrite(error);
}

void Journal::markGone(quint64 number)
{
    m_entries.erase(number);
    m_file.write('-' + QByteArray::number(number) + '\n');
    ++m_deadLines;
}
