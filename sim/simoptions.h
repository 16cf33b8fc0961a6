#pragma once

#include "slaveengine.h"

#include <QList>
#include <QString>
#include <QStringList>

// How the frames that leave the sensor go onto the line.
enum class LineFault {
    None,
    Noise,    // a few noise bytes right behind each frame
    Split,    // each frame in two halves, a gap between them
    Bytewise, // each byte written on its own, at the baud rate
};

struct SimOptions
{
    int comNumber = 1;
    bool link = true;
    // One simulated sensor per entry, all on the one line; an address given twice is two sensors.
    QList<quint8> addresses{1};
    quint16 mode = 0;
    // 0: no pacing; negative: at the rate the tool set on the line.
    int paceBaud = 0;
    // 0: any rate; else bytes sent at another rate reach the sensor as noise, unanswered.
    int ownBaud = 0;
    bool sleeping = false;
    double clockFactor = 1.0;
    int uploadIntervalMs = 2000;
    QString logPath;
    SlaveEngine::Fault fault = SlaveEngine::Fault::None;
    LineFault lineFault = LineFault::None;
    int splitGapMs = 20;
    // Bytes of noise written at once, in 4 KiB writes as fast as the line takes them,
    // noiseBurstAfterMs after the start; 0: none.
    int noiseBurstBytes = 0;
    int noiseBurstAfterMs = 2000;
    // The reply fault only for requests whose first register is one of these; empty: all.
    QList<int> faultRegisters;
};

// Parses the command line; --help and --version print and exit here.
// Returns false with a message for a value out of range.
bool ParseOptions(const QStringList &arguments, SimOptions *options, QString *error);
