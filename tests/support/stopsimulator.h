#pragma once

#include "stopprocess.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>

// Ends a kx4816n-sim the test started and gives the addresses its sensors had
// at the end, as it says on going ("12", "3,5"); empty if it did not say.
inline QString StopSimulator(QProcess &sim, int patience)
{
    StopProcess(sim, patience);
    const QString said = QString::fromUtf8(sim.readAllStandardOutput());
    return QRegularExpression(QStringLiteral("stopped at addresses ([0-9,]+)")).match(said).captured(1);
}
