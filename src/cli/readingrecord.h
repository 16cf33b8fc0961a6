#pragma once

#include "cli/recordwriter.h"
#include "modbus/transaction.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// How a poll of watch ended, in words a script matches: ok, or no-answer,
// bad-crc, cut-short, exception-NN (the code, two digits), foreign-reply (a
// sound frame of another address, function or count, a differing echo, an
// upload or an unrequested frame), noise, late-reply, line-failed.
QString ReadingStatus(const TransactionResult &result);

// One poll as watch records it: time (UTC), utc_offset (the local time's,
// +08:00), address, moisture, voltage, range, mode, status. The values are
// empty unless the status is ok.
Record ReadingRecord(const QDateTime &when, quint8 address, const TransactionResult &result);

QStringList ReadingKeys();
