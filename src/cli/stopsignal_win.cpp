#include "cli/stopsignal.h"

#include <QMetaObject>

#include <windows.h>

namespace {

StopSignal *g_watch = nullptr;

// Runs on a thread of the system's: the stop is queued to the event loop's.
BOOL WINAPI OnConsoleEvent(DWORD)
{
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

StopSignal::~StopSignal()
{
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    g_watch = nullptr;
}
