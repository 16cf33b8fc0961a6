#pragma once

#include <QCoreApplication>
#include <QEventLoop>
#include <QObject>

// Starts an operation that reports once through its finished signal and turns the
// event loop until it has. Turns rather than a QEventLoop: its quit() would cost a
// wake-up of the dispatcher per operation.
template<typename Operation, typename Result, typename Start>
Result RunToFinish(Operation &operation, void (Operation::*finished)(const Result &), Start start)
{
    Result result;
    bool over = false;
    const QMetaObject::Connection done = QObject::connect(&operation, finished, [&](const Result &r) {
        result = r;
        over = true;
    });
    start();
    while (!over)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QObject::disconnect(done);
    return result;
}
