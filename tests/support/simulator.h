#pragma once

#include "startprocess.h"
#include "stopprocess.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <memory>

// kx4816n-sim for the tests that add_qt_test gives SIMULATOR (SIM_BINARY).

// Starts it on a pseudo-terminal linked as COM<com> (0: linked as none) and
// gives that pseudo-terminal, as its first line names it; empty if it did not
// say so within `patience` ms.
inline QString StartSimulator(std::unique_ptr<QProcess> &sim, int com, const QStringList &arguments, int patience)
{
    const QStringList link = com > 0 ? QStringList{QStringLiteral("--com"), QString::number(com)}
                                     : QStringList{QStringLiteral("--no-link")};
    const QString linked = com > 0 ? QStringLiteral("linked as COM%1").arg(com) : QStringLiteral("not linked");
    QByteArray said;
    if (!StartProcess(sim, QStringLiteral(SIM_BINARY), link + arguments, QProcess::StandardOutput, linked.toUtf8(),
                      patience, &said))
        return {};
    return QRegularExpression(QStringLiteral("kx4816n-sim: (\\S+) ") + linked).match(QString::fromUtf8(said)).captured(1);
}

// Ends it and gives the addresses its sensors had at the end, as it says on
// going ("12", "3,5"); empty if it did not say.
inline QString StopSimulator(QProcess &sim, int patience)
{
    StopProcess(sim, patience);
    const QString said = QString::fromUtf8(sim.readAllStandardOutput());
    return QRegularExpression(QStringLiteral("stopped at addresses ([0-9,]+)")).match(said).captured(1);
}
