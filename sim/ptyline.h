#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QSocketNotifier;

// The simulator's end of a pseudo-terminal. The tool opens the slave side as
// its serial port; what it writes arrives here, and replies go back either at
// once or paced at 10 bits per byte, as an 8N1 line would carry them.
class PtyLine : public QObject
{
    Q_OBJECT

public:
    explicit PtyLine(QObject *parent = nullptr);
    ~PtyLine() override;

    bool Open(QString *error);
    QString SlavePath() const;

    // 0: no pacing. Negative: pace at whatever rate the tool set on the line.
    void SetPaceBaud(int baud);
    // Each byte its own write, at the paced rate, or at the line's rate when not paced.
    void SetBytewise(bool on);
    void Send(const QByteArray &bytes);
    // Unpaced, in writes of `piece` bytes, each as soon as the line has room: none dropped.
    void Flood(const QByteArray &bytes, int piece);
    // The baud rate the tool set on its side of the line.
    int ToolBaud() const;

signals:
    void Received(const QByteArray &bytes);

private:
    void ReadAvailable();
    void WritePaced();
    void WriteNow(const QByteArray &bytes);
    void WriteFlood();
    int LineBaud() const;

    int m_master = -1;
    // Held open so that the master never sees a hang-up while the tool has the port closed.
    int m_slave = -1;
    QString m_slavePath;
    QSocketNotifier *m_notifier = nullptr;
    int m_paceBaud = 0;
    bool m_bytewise = false;
    QByteArray m_outgoing;
    qint64 m_burstSent = 0;
    QElapsedTimer m_burstClock;
    QTimer m_paceTimer;
    QSocketNotifier *m_writable = nullptr;
    QByteArray m_flood;
    int m_floodPiece = 0;
};
