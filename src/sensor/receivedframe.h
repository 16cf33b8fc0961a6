#pragma once

#include "sensor/livereading.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <optional>

// One received frame as those who keep the readings (log file, chart) see it,
// handed on by the exchange after the frame's record line.
struct ReceivedFrame
{
    QDateTime when;
    QByteArray bytes;  // the frame's bytes as they came off the line
    qint16 kind = 0;   // the RequestKind it was decoded under
    bool good = true;  // a good reply to its request, or an upload frame
    QString verdict;   // empty when good; else what the record line says instead of values
    // The live values, when the frame brought them into txtValue(0) to txtValue(2).
    std::optional<LiveReading> reading;
};
