#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QProcess>
#include <QStringList>

#include <memory>

#ifdef Q_OS_LINUX
#include <sys/prctl.h>

#include <csignal>
#endif

// Starts a helper process the test talks to (a peer, a pty pair) and waits up
// to `patience` ms for its word on `channel` that it serves; the other channel
// goes to the test's own output. The helper dies with the test, should the
// test crash, instead of holding the ptys. Hands what the helper said by then
// to `said`, if given; true once the marker came.
inline bool StartProcess(std::unique_ptr<QProcess> &process, const QString &program, const QStringList &arguments,
                         QProcess::ProcessChannel channel, const QByteArray &marker, int patience,
                         QByteArray *said = nullptr)
{
    process = std::make_unique<QProcess>();
    process->setProcessChannelMode(channel == QProcess::StandardOutput ? QProcess::ForwardedErrorChannel
                                                                       : QProcess::ForwardedOutputChannel);
    process->setReadChannel(channel);
#ifdef Q_OS_LINUX
    process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
#endif
    process->start(program, arguments);
    QByteArray words;
    const QDeadlineTimer deadline(patience);
    while (!words.contains(marker) && process->waitForReadyRead(int(deadline.remainingTime())))
        words += process->readAll();
    if (said)
        *said = words;
    return words.contains(marker);
}
