#pragma once

#include <QProcess>

// Ends a helper process the test started: SIGTERM, so that it cleans up after
// itself (links, ptys), and SIGKILL only if it does not end in time.
inline void StopProcess(QProcess &process, int patience)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(patience))
        process.kill();
    process.waitForFinished(patience);
}
