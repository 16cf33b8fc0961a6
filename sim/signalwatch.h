#pragma once

#include <QObject>

// Turns SIGINT and SIGTERM into a Qt signal through a self-pipe, so that the
// clean-up runs in the event loop and not inside a signal handler.
class SignalWatch : public QObject
{
    Q_OBJECT

public:
    explicit SignalWatch(QObject *parent = nullptr);
    ~SignalWatch() override;

signals:
    void Caught();

private:
    void Drain();
};
