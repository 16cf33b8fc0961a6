/*
 * Appends a time-stamped text line for each non-empty run of bytes, and does nothing while no file
 * is open.
 */
#include "framelog.h"

#include "modbus/requestframe.h"

#include <QDateTime>

bool FrameLog::Open(const QString &path, QString *error)
{
    m_file.setFileName(path);
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        *error = QStringLiteral("cannot open log %1: %2").arg(path, m_file.errorString());
        return false;
    }
    return true;
}

void FrameLog::Write(const char *direction, const QByteArray &bytes)
{
    // Simulator calls this whether or not a log was asked for, and with an empty run when nothing
    // was dropped.
    if (!m_file.isOpen() || bytes.isEmpty())
        return;
    const QString line = QDateTime::currentDateTime().toString(Qt::ISODateWithMs) + QLatin1Char(' ')
        + QLatin1String(direction) + ReceivedHex(bytes) + QLatin1Char('\n');
    m_file.write(line.toUtf8());
    m_file.flush();
}
