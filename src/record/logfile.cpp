/*
 * Appends log lines to a file, checking before each line that the path still leads to the open
 * file and opening it afresh when it does not. writeLine runs followPath, then writeText, which
 * appends the bytes and tells the DiskSync thread that there is something to sync. The caller's
 * thread does the writing and waits for the disk when the file is closed. A failed write closes
 * the file.
 */
#include "record/logfile.h"

#include "record/appendfile.h"
#include "record/logline.h"
#include "sensor/receivedframe.h"

#include <QFile>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>

// Forces what was written to a descriptor onto the disk, off the caller's
// thread: one fdatasync covers every line written before it started.
class DiskSync : public QThread
{
public:
    explicit DiskSync(int descriptor)
        : m_descriptor(descriptor)
    {
        start();
    }

    // The thread must end before the members are destroyed, since run uses them. Stopping still
    // gives one last sync.
    ~DiskSync()
    {
        {
            const QMutexLocker lock(&m_mutex);
            m_stopping = true;
        }
        m_wake.wakeOne();
        wait();
    }

    void written()
    {
        {
            const QMutexLocker lock(&m_mutex);
            m_dirty = true;
        }
        m_wake.wakeOne();
    }

private:
    void run() override
    {
        QMutexLocker lock(&m_mutex);
        for (;;) {
            while (!m_dirty && !m_stopping)
                m_wake.wait(&m_mutex);
            const bool last = m_stopping;
            // Cleared before the sync, and the lock is released during it: a line written
            // meanwhile sets the flag again and gets another pass, without its writer waiting for
            // the disk. Three lines arriving during one sync share the next.
            m_dirty = false;
            lock.unlock();
            AppendFile::Sync(m_descriptor);
            lock.relock();
            if (last)
                return;
        }
    }

    const int m_descriptor;
    QMutex m_mutex;
    QWaitCondition m_wake;
    bool m_dirty = false;
    bool m_stopping = false;
};

namespace {

bool EndsInLineBreak(const QString &path)
{
    QFile file(path);
    // An empty or unreadable file counts as ended, so open adds no line break to it.
    if (!file.open(QIODevice::ReadOnly) || !file.seek(file.size() - 1))
        return true;
    char last = 0;
    return !file.getChar(&last) || last == '\n';
}

} // namespace

LogFile::LogFile()
    : LogFile(LogFileStart())
{
}

LogFile::LogFile(QByteArray start)
    : m_start(std::move(start))
{
}

LogFile::~LogFile()
{
    close();
}

int LogFile::open(const QString &path)
{
    close();
    m_path = path;
    int error = 0;
    m_descriptor = AppendFile::Open(path, &error);
    if (m_descriptor < 0)
        return error;
    m_sync = std::make_unique<DiskSync>(m_descriptor);
    if (AppendFile::Size(m_descriptor) == 0)
        return writeText(m_start);
    // A line cut short (the power went) is ended, so the next one starts on a line of its own.
    return EndsInLineBreak(path) ? 0 : writeText(QByteArrayLiteral("\r\n"));
}

LogWrite LogFile::write(const ReceivedFrame &frame)
{
    return writeLine(LogLine(frame));
}

LogWrite LogFile::writeLine(const QString &line)
{
    if (!isOpen())
        return {};
    LogWrite result = followPath();
    if (result.error == 0)
        result.error = writeText(line.toUtf8());
    // Failed takes the place of Recreated or Replaced when the new file could not be opened or
    // written.
    if (result.error != 0)
        result.outcome = LogWrite::Failed;
    return result;
}

LogWrite LogFile::followPath()
{
    switch (AppendFile::WhatPathHolds(m_path, m_descriptor)) {
    case AppendFile::PathHolds::TheOpenFile:
        break;
    case AppendFile::PathHolds::Nothing:
        return {LogWrite::Recreated, open(QString(m_path))};
    case AppendFile::PathHolds::AnotherFile:
        return {LogWrite::Replaced, open(QString(m_path))};
    }
    return {};
}

void LogFile::close()
{
    // The thread is joined first: it syncs through m_descriptor, whose number the system may give
    // to another file once it is closed.
    m_sync.reset();
    if (m_descriptor >= 0)
        AppendFile::Close(m_descriptor);
    m_descriptor = -1;
}

int LogFile::writeText(const QByteArray &bytes)
{
    if (const int error = AppendFile::AppendWhole(m_descriptor, bytes)) {
        close();
        return error;
    }
    m_sync->written();
    return 0;
}
