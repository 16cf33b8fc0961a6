#pragma once

#include "sensor/provisioningbatch.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

// A provisioning batch's table as a file: the program's CSV form with the
// columns time, utc_offset, old_address, new_address, result. The result is a
// key, the same for the window and kx4816n-cli ("verified", "not-taken", ...),
// so that either can take a batch up again from the other's file.

QString ProvisionResultKey(ProvisionFailure result);

QByteArray BatchTableText(const QList<BatchRow> &rows);
// The rows, or none when the text is not such a table.
std::optional<QList<BatchRow>> ParseBatchTable(const QByteArray &text);

struct BatchTableRead
{
    std::optional<QList<BatchRow>> rows;
    QString failure; // the system's words when the file does not read; empty: it is no batch table
};

BatchTableRead ReadBatchTable(const QString &path);
// The whole file or none of it; returns why it failed, or an empty text.
QString WriteBatchTable(const QString &path, const QList<BatchRow> &rows);
