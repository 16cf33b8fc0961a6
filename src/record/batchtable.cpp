/*
 * Turns a batch's rows into CSV text and back, and moves that text to and from disk. Writing
 * builds the whole text in memory before the file is touched; reading checks the header and the
 * ending, then parses line by line. One bad cell rejects the whole table, so a caller gets
 * complete rows or none. Both directions share the column names and result keys, so changing
 * either makes existing files unreadable.
 */
#include "record/batchtable.h"

#include "record/csv.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimeZone>

#include <array>
#include <utility>

namespace {

const QStringList Columns = {QStringLiteral("time"), QStringLiteral("utc_offset"), QStringLiteral("old_address"),
                             QStringLiteral("new_address"), QStringLiteral("result")};

// Searched in both directions, so a value and its key must each appear once. A result without an
// entry would be written as an empty cell, which ResultOfKey then rejects.
constexpr std::array<std::pair<ProvisionFailure, const char *>, 8> ResultKeys{{
    {ProvisionFailure::None, "verified"},
    {ProvisionFailure::NotFound, "not-found"},
    {ProvisionFailure::FindFailed, "find-failed"},
    {ProvisionFailure::ChangeRefused, "change-refused"},
    {ProvisionFailure::NotTaken, "not-taken"},
    {ProvisionFailure::Vanished, "vanished"},
    {ProvisionFailure::SettingsFailed, "settings-failed"},
    {ProvisionFailure::PortError, "line-failed"},
}};

std::optional<ProvisionFailure> ResultOfKey(const QString &key)
{
    for (const auto &[result, name] : ResultKeys)
        if (key == QLatin1String(name))
            return result;
    return std::nullopt;
}

// CsvTime and CsvZone read back: "2026-12-31 13:05:07.042" and "UTC+08:00".
std::optional<QDateTime> ReadTime(const QString &time, const QString &zone)
{
    static const QRegularExpression offset(QStringLiteral("^UTC([+-])([0-9]{2}):([0-9]{2})$"));
    const QRegularExpressionMatch match = offset.match(zone);
    const QDateTime local = QDateTime::fromString(time, QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    if (!match.hasMatch() || !local.isValid())
        return std::nullopt;
    // UTC-03:30 gives (3 * 60 + 30) * 60 = 12600 seconds, negated to -12600. The sign is captured
    // apart from the digits, so UTC-00:30 keeps it.
    const int seconds = (match.captured(2).toInt() * 60 + match.captured(3).toInt()) * 60;
    const QTimeZone zoneOf(match.captured(1) == QLatin1String("-") ? -seconds : seconds);
    // The date and time stay as written and are placed in the file's zone, not converted from the
    // reader's own.
    return QDateTime(local.date(), local.time(), zoneOf);
}

std::optional<int> ReadAddress(const QString &text, int low)
{
    bool ok = false;
    const int address = text.toInt(&ok);
    if (!ok || address < low || address > LastBatchAddress)
        return std::nullopt;
    return address;
}

std::optional<BatchRow> ReadRow(const QString &line)
{
    // A plain split matches what BatchTableText writes: none of its cells holds a comma or needs
    // quotes.
    const QStringList cells = line.split(QLatin1Char(','));
    if (cells.size() != Columns.size())
        return std::nullopt;
    const std::optional<QDateTime> time = ReadTime(cells.at(0), cells.at(1));
    // Old address 0 is written as an empty cell and read back from one; a literal 0 is refused.
    const std::optional<int> old = cells.at(2).isEmpty() ? 0 : ReadAddress(cells.at(2), 1);
    const std::optional<int> next = ReadAddress(cells.at(3), 1);
    const std::optional<ProvisionFailure> result = ResultOfKey(cells.at(4));
    if (!time || !old || !next || !result)
        return std::nullopt;
    return BatchRow{*time, *old, *next, *result};
}

} // namespace

QString ProvisionResultKey(ProvisionFailure result)
{
    for (const auto &[each, name] : ResultKeys)
        if (each == result)
            return QLatin1String(name);
    return {};
}

QByteArray BatchTableText(const QList<BatchRow> &rows)
{
    QString text = CsvStart(Columns);
    for (const BatchRow &row : rows)
        text += CsvLine({CsvTime(row.time), CsvZone(row.time), row.oldAddress ? QString::number(row.oldAddress) : QString(),
                         QString::number(row.newAddress), ProvisionResultKey(row.result)});
    return text.toUtf8();
}

std::optional<QList<BatchRow>> ParseBatchTable(const QByteArray &text)
{
    // A spreadsheet that saves the table again may leave the byte order mark out.
    static const QByteArray mark("\xEF\xBB\xBF");
    // A header and one row, each ending CR LF, split into three pieces: header, row and an empty
    // one. The checks below take off the first and the last, leaving the rows.
    QStringList lines = QString::fromUtf8(text.startsWith(mark) ? text.mid(mark.size()) : text).split(QStringLiteral("\r\n"));
    if (lines.isEmpty() || lines.takeFirst() != Columns.join(QLatin1Char(',')))
        return std::nullopt;
    // The table ends with a line end: an empty last piece.
    if (lines.isEmpty() || !lines.takeLast().isEmpty())
        return std::nullopt;
    QList<BatchRow> rows;
    for (const QString &line : std::as_const(lines)) {
        const std::optional<BatchRow> row = ReadRow(line);
        if (!row)
            return std::nullopt;
        rows << *row;
    }
    return rows;
}

BatchTableRead ReadBatchTable(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {std::nullopt, file.errorString()};
    return {ParseBatchTable(file.readAll()), {}};
}

QString WriteBatchTable(const QString &path, const QList<BatchRow> &rows)
{
    // QSaveFile writes to a temporary file that commit renames over path. Returning without a
    // commit discards it, so a former table stays as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(BatchTableText(rows)) < 0 || !file.commit())
        return file.errorString();
    return {};
}
