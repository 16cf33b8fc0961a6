#include "logfile.h"

#include "logline.h"
#include "receivedframe.h"

#include <QtGlobal>

#include <condition_variable>
#include <mutex>
#include <thread>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

// Forces what was written to a descriptor onto the disk, off the caller's
// thread: one fdatasync covers every line written before it started.
class DiskSync
{
public:
    explicit DiskSync(int descriptor)
        : m_descriptor(descriptor)
        , m_thread([this] { run(); })
    {
    }

    ~DiskSync()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }

    void written()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_dirty = true;
        }
        m_wake.notify_one();
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [this] { return m_dirty || m_stopping; });
            const bool last = m_stopping;
            m_dirty = false;
            lock.unlock();
            syncToDisk();
            lock.lock();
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
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_dirty = false;
    bool m_stopping = false;
    std::thread m_thread;
};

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
    return m_file.size() == 0 ? writeText(LogFileStart()) : QString();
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
