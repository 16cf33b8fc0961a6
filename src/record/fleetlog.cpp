/*
 * Routes each poll result to a log file kept in a map by key: 0 for the shared file, otherwise the
 * address. open drops earlier state and opens files up front; write gets its file through fileFor,
 * which opens one where needed. A non-empty m_path counts as open, so the close after a failure
 * ends logging until the next open.
 */
#include "record/fleetlog.h"

#include "record/csv.h"
#include "record/readingline.h"

#include <QDir>
#include <QFileInfo>

int FleetLog::open(const QString &path, Split split, const QList<quint8> &addresses, QString *failedPath)
{
    close();
    m_path = path;
    m_split = split;
    const QList<quint8> opened = split == Split::OneFile ? QList<quint8>{0} : addresses;
    for (const quint8 address : opened) {
        LogFile *file = nullptr;
        if (const int error = fileFor(address, &file)) {
            *failedPath = file->path();
            // This destroys the file, so its path is copied out first.
            close();
            return error;
        }
    }
    return 0;
}

FleetLog::Written FleetLog::write(const QDateTime &when, quint8 address, const TransactionResult &result)
{
    if (!isOpen())
        return {};
    LogFile *file = nullptr;
    Written written;
    const int error = fileFor(address, &file);
    written.path = file->path();
    written.write = error == 0 ? file->writeLine(ReadingCsvLine(when, address, result)) : LogWrite{LogWrite::Failed, error};
    if (written.write.outcome == LogWrite::Failed)
        close();
    return written;
}

void FleetLog::close()
{
    m_files.clear();
    m_path.clear();
}

int FleetLog::fileFor(quint8 address, LogFile **file)
{
    std::unique_ptr<LogFile> &slot = m_files[keyOf(address)];
    if (slot && slot->isOpen()) {
        *file = slot.get();
        return 0;
    }
    // *file is set even when opening fails, so that callers can name the path that failed.
    slot = std::make_unique<LogFile>(CsvStart(ReadingColumns()).toUtf8());
    *file = slot.get();
    return slot->open(m_split == Split::OneFile ? m_path : SensorLogPath(m_path, address));
}

QString SensorLogPath(const QString &path, quint8 address)
{
    const QFileInfo file(path);
    // Just the last suffix is split off: a.b.csv and address 3 give a.b-3.csv, and readings gives
    // readings-3.
    const QString suffix = file.suffix().isEmpty() ? QString() : QLatin1Char('.') + file.suffix();
    return QDir(file.path()).filePath(QStringLiteral("%1-%2%3").arg(file.completeBaseName()).arg(address).arg(suffix));
}
