#include "record/logfile.h"

#include "record/logline.h"
#include "sensor/receivedframe.h"

#include <QMutex>
#include <QThread>
#include <QWaitCondition>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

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
            m_dirty = false;
            lock.unlock();
            syncToDisk();
            lock.relock();
            if (last)
                return;
        }
    }

    void syncToDisk()
    {
#ifdef Q_OS_UNIX
        if (m_descriptor >= 0)
            ::fdatasync(m_descriptor);
#endif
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
    if (!file.open(QIODevice::ReadOnly) || !file.seek(file.size() - 1))
        return true;
    char last = 0;
    return !file.getChar(&last) || last == '\n';
}

} // namespace

LogFile::LogFile() = default;

LogFile::~LogFile()
{
    close();
}

QString LogFile::open(const QString &path)
{
    close();
    m_file.setFileName(path);
    // Unbuffered: every write is a system call, so the text is the system's once write() returns.
    if (!m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
        const QString reason = m_file.errorString();
        m_file.setFileName(QString());
        return reason;
    }
    m_sync = std::make_unique<DiskSync>(m_file.handle());
    if (m_file.size() == 0)
        return writeText(LogFileStart());
    // A line cut short (the power went) is ended, so the next one starts on a line of its own.
    return EndsInLineBreak(path) ? QString() : writeText(QByteArrayLiteral("\r\n"));
}

QString LogFile::write(const ReceivedFrame &frame)
{
    if (!isOpen())
        return QString();
    return writeText(LogLine(frame).toUtf8());
}

void LogFile::close()
{
    m_sync.reset();
    m_file.close();
}

QString LogFile::writeText(const QByteArray &bytes)
{
    if (m_file.write(bytes) != bytes.size() || !m_file.flush()) {
        const QString reason = m_file.errorString();
        close();
        return reason;
    }
    m_sync->written();
    return QString();
}
