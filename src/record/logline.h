#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

struct ReceivedFrame;

// The log file's text: comma-separated, one line per received frame, CR LF ends.

// What a new log file starts with: a UTF-8 byte order mark, so a spreadsheet on a
// Chinese Windows reads it as UTF-8 rather than in the local code page.
QByteArray LogFileStart();
QString LogHeader();
// Moisture, voltage and range only for frames that brought them.
QString LogLine(const ReceivedFrame &frame);

// ISO 8601 local time with milliseconds and the offset from UTC: 2026-12-31T13:05:07.042+08:00.
QString LogTimeStamp(const QDateTime &when);

// A field as a spreadsheet reads it back: quoted when it holds a comma, quote or line end.
QString CsvField(const QString &text);
