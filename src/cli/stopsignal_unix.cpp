/*
 * Brings SIGINT and SIGTERM into the Qt event loop through a pipe: the handler stores the number
 * and writes a byte, and the notifier on the read end empties the pipe and emits caught. Pipe and
 * number belong to the process, so only one StopSignal can exist at a time.
 */
#include "cli/stopsignal.h"

#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// A handler may only set a flag and write(); the byte wakes the event loop through the pipe.
int g_pipe[2] = {-1, -1};
volatile std::sig_atomic_t g_caught = 0;

void OnSignal(int number)
{
    g_caught = number;
    const char byte = 1;
    const ssize_t written = ::write(g_pipe[1], &byte, 1);
    (void)written;
}

} // namespace

StopSignal::StopSignal(QObject *parent)
    : QObject(parent)
{
    // Non-blocking at both ends: the handler cannot hang on a full pipe, and the read loop below
    // ends once the pipe is empty. Without a pipe, no handler is installed.
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this] {
        char bytes[16];
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        emit caught();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
}

int StopSignal::caughtSignal()
{
    return g_caught;
}

// The default actions return before the pipe closes, so that a late signal does not write to a
// closed descriptor.
StopSignal::~StopSignal()
{
    ::signal(SIGINT, SIG_DFL);
    ::signal(SIGTERM, SIG_DFL);
    ::close(g_pipe[0]);
    ::close(g_pipe[1]);
}
