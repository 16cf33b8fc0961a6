#pragma once

#include "cli/recordwriter.h"
#include "modbus/transaction.h"
#include "record/readingline.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

// One poll as watch records it, in the columns of ReadingColumns(): the
// values are empty unless the status is ok.
Record ReadingRecord(const QDateTime &when, quint8 address, const TransactionResult &result);
