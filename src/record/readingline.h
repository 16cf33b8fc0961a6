#pragma once

#include "modbus/transaction.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// One poll of a listed sensor as data, in the one form kx4816n-cli watch and
// the window's 多传感器 log share, so that either can go on with a file the
// other began.

// How a poll ended, in words a script matches: ok, or no-answer, bad-crc,
// cut-short, exception-NN (the code, two digits), foreign-reply (a sound frame
// of another address, function or count, a differing echo, an upload or an
// unrequested frame), noise, late-reply, line-failed.
QString ReadingStatus(const TransactionResult &result);

// Moisture, voltage, range coefficient and mode as the boxes show them; all
// empty unless the poll was answered.
QStringList ReadingValues(const TransactionResult &result);

// The local time's offset from UTC as ISO 8601 writes it: +08:00.
QString UtcOffsetText(int seconds);

// time (UTC), utc_offset, address, moisture, voltage, range, mode, status.
QStringList ReadingColumns();

// The poll as a CSV line under ReadingColumns(), ending CR LF.
QString ReadingCsvLine(const QDateTime &when, quint8 address, const TransactionResult &result);
