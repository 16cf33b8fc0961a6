#pragma once

#include "frameassembler.h"
#include "framelog.h"
#include "ptyline.h"
#include "simoptions.h"
#include "slaveengine.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <vector>

// Wires the sensors to their pty: requests in, replies out, the upload frames on
// a timer in mode 1, every frame to the log. The sensors' clock runs at the
// chosen factor of real time. Where several sensors answer one request their
// replies leave back to back as one burst: on a real line they would overlap
// and garble, and either way the master hears more than one reply.
class Simulator : public QObject
{
    Q_OBJECT

public:
    explicit Simulator(const SimOptions &options, QObject *parent = nullptr);

    bool Start(QString *error);
    QString SlavePath() const;
    // Each sensor's address as it holds it now, after any address change.
    QList<quint8> Addresses() const;

private:
    void OnReceived(const QByteArray &bytes);
    void OnUploadTick();
    void SyncClock();
    void Send(const QList<QByteArray> &frames);
    QByteArray Noise(int bytes);

    SimOptions m_options;
    std::vector<SlaveEngine> m_engines;
    FrameAssembler m_assembler;
    PtyLine m_line;
    FrameLog m_log;
    QElapsedTimer m_clock;
    QTimer m_uploadTimer;
    quint32 m_noiseSeed = 0x4816;
};
