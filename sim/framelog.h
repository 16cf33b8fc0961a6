#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// One line per frame: local time to the millisecond, direction, hex bytes.
// Flushed per line, so the log is complete however the simulator ends.
class FrameLog
{
public:
    bool Open(const QString &path, QString *error);
    // direction: "IN ", "OUT" or "BAD" (bytes dropped while seeking a frame).
    void Write(const char *direction, const QByteArray &bytes);

private:
    QFile m_file;
};
