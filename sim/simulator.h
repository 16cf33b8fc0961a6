#pragma once

#include "frameassembler.h"
#include "framelog.h"
#include "ptyline.h"
#include "simoptions.h"
#include "slaveengine.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// Wires the sensor to its pty: requests in, replies out, the upload frame on its
// own timer in mode 1, every frame to the log. The sensor's clock runs at the
// chosen factor of real time.
class Simulator : public QObject
{
    Q_OBJECT

public:
    explicit Simulator(const SimOptions &options, QObject *parent = nullptr);

    bool Start(QString *error);
    QString SlavePath() const;

private:
    void OnReceived(const QByteArray &bytes);
    void OnUploadTick();
    void SyncClock();
    void Send(const QByteArray &frame);
    QByteArray Noise(int bytes);

    SimOptions m_options;
    SlaveEngine m_engine;
    FrameAssembler m_assembler;
    PtyLine m_line;
    FrameLog m_log;
    QElapsedTimer m_clock;
    QTimer m_uploadTimer;
    quint32 m_noiseSeed = 0x4816;
};
