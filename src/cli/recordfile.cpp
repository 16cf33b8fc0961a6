/*
 * Appends records to a file, with failures explained in *error. open() must succeed before
 * write(); for CSV it first compares the header already in the file.
 */
#include "cli/recordfile.h"

#include "cli/disksync.h"

// The writer uses the stream and the stream the file, so the members must stay declared in that
// order.
RecordFile::RecordFile(OutputFormat format)
    : m_format(format)
    , m_stream(&m_file)
    , m_writer(m_stream, format)
{
}

bool RecordFile::open(const QString &path, const QString &csvHeader, QString *error)
{
    m_file.setFileName(path);
    if (m_format == OutputFormat::Csv && !headerFits(csvHeader, error))
        return false;
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        *error = QStringLiteral("%1: %2").arg(path, m_file.errorString());
        return false;
    }
    // Keeps a second header out of a file that holds lines already.
    if (m_file.size() > 0)
        m_writer.setHeaderWritten();
    return true;
}

bool RecordFile::headerFits(const QString &csvHeader, QString *error)
{
    if (!m_file.exists() || m_file.size() == 0)
        return true;
    if (!m_file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("%1: %2").arg(m_file.fileName(), m_file.errorString());
        return false;
    }
    QString first = QString::fromUtf8(m_file.readLine()).trimmed();
    if (first.startsWith(QChar(0xFEFF)))
        first.remove(0, 1);
    // open() opens the same QFile again for appending, which needs it closed.
    m_file.close();
    if (first == csvHeader)
        return true;
    *error = QStringLiteral("%1 holds other columns (%2); give another --csv file").arg(m_file.fileName(), first);
    return false;
}

bool RecordFile::write(const Record &record, QString *error)
{
    m_writer.write(record);
    // QTextStream keeps an error status until it is reset, so one failed write fails later ones
    // too.
    if (m_stream.status() == QTextStream::Ok && SyncToDisk(m_file))
        return true;
    *error = QStringLiteral("%1: %2").arg(m_file.fileName(), m_file.errorString());
    return false;
}
