#pragma once

#include <QObject>

// SIGTERM and SIGINT (on Windows Ctrl+C, Ctrl+Break and the console's close)
// as a Qt signal in the event loop, so that the program stops between two
// steps instead of inside one (stopsignal_unix.cpp, stopsignal_win.cpp).
class StopSignal : public QObject
{
    Q_OBJECT

public:
    explicit StopSignal(QObject *parent = nullptr);
    ~StopSignal() override;

    // The signal caught since the first StopSignal, 0 if none: for a loop that
    // runs no event loop. Windows' console events count as SIGINT.
    static int caughtSignal();

signals:
    void caught();
};
