#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The program's one CSV form, for the log file and kx4816n-cli's csv output:
// UTF-8 behind a byte order mark, so that a spreadsheet on a Chinese Windows
// does not read it in the local code page; CR LF line ends; a time as local
// 2026-12-31 13:05:07.042, which LibreOffice Calc and Excel take as a
// date-time, with its offset from UTC in a column of its own.

// The byte order mark and the header line.
QString CsvStart(const QStringList &names);
// The cells, each quoted where needed, joined by commas, ending CR LF.
QString CsvLine(const QStringList &cells);
// A field as a spreadsheet reads it back: quoted when it holds a comma, quote or line end.
QString CsvField(const QString &text);

// The local time with milliseconds: 2026-12-31 13:05:07.042.
QString CsvTime(const QDateTime &when);
// Its offset from UTC: UTC+08:00; text that no spreadsheet mistakes for a time of day.
QString CsvZone(const QDateTime &when);
