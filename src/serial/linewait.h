#pragma once

#include <QtGlobal>

// A line its user waits on itself, with a time-out, instead of through an
// event loop: what the request engine needs to drive a request to its end in
// one call (RequestEngine::setLine).
class LineWait
{
public:
    enum Wait { Readable, TimedOut, Failed };

    // Failed: the device hung up or vanished; the port is closed now.
    virtual Wait waitReadable(qint64 timeoutUs) = 0;
    // Up to size of the bytes waiting now, without waiting; 0 when none.
    virtual qsizetype readWaiting(char *into, qsizetype size) = 0;

protected:
    ~LineWait() = default;
};
