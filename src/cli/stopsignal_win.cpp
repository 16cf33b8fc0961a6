#include "cli/stopsignal.h"

#include <QMetaObject>

#include <windows.h>

#include <atomic>
#include <csignal>

namespace {

StopSignal *g_watch = nullptr;
std::atomic<int> g_caught{0};

// Runs on a thread of the system's: the stop is queued to the event loop's.
BOOL WINAPI OnConsoleEvent(DWORD)
{
    g_caught = SIGINT;
    QMetaObject::invokeMethod(g_watch, &StopSignal::caught, Qt::QueuedConnection);
    return TRUE;
}

} // namespace

StopSignal::StopSignal(QObject *parent)
    : QObject(parent)
{
    g_watch = this;
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

int StopSignal::caughtSignal()
{
    return g_caught;
}

StopSignal::~StopSignal()
{
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    g_watch = nullptr;
}
