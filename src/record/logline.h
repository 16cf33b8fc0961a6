#pragma once

#include <QByteArray>
#include <QString>

struct ReceivedFrame;

// The log file's text, in the program's CSV form (record/csv.h): one line per
// received frame, the time's offset from UTC in the last column, so that the
// columns before it keep the places they had in files written without it.

// What a new log file starts with: the byte order mark and the header.
QByteArray LogFileStart();
// Moisture, voltage and range only for frames that brought them.
QString LogLine(const ReceivedFrame &frame);
