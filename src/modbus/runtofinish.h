#pragma once

#include <QEventLoop>
#include <QObject>

// Starts an operation that reports once through its finished signal and runs a
// local event loop until it has. exec()/quit() rather than turning
// processEvents until a flag is set: on Windows processEvents goes on to wait
// for the next message after a signal delivered from a timer, and would block.
template<typename Operation, typename Result, typename Start>
Result RunToFinish(Operation &operation, void (Operation::*finished)(const Result &), Start start)
{
    Result result;
    QEventLoop loop;
    const QMetaObject::Connection done = QObject::connect(&operation, finished, &loop, [&](const Result &r) {
        result = r;
        loop.quit();
    });
    start();
    loop.exec();
    QObject::disconnect(done);
    return result;
}
