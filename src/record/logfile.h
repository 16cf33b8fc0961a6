#pragma once

#include <QFile>
#include <QString>

#include <memory>

struct ReceivedFrame;
class DiskSync;

// The log of every received frame. Each line goes to the operating system
// before write() returns, so a killed process loses nothing; on POSIX systems
// a helper thread then forces it to the disk (coalescing, so a slow disk never
// holds up the caller), so a power cut loses at most the lines of the last few
// milliseconds. Files are only ever appended to.
class LogFile
{
public:
    LogFile();
    ~LogFile();
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;

    // Opens path for appending; a new or empty file gets the header first.
    // Returns why it failed, or an empty text.
    QString open(const QString &path);
    // Returns why the line could not be written, or an empty text; on failure the file is closed.
    QString write(const ReceivedFrame &frame);
    void close();

    bool isOpen() const { return m_file.isOpen(); }
    QString path() const { return m_file.fileName(); }

private:
    QString writeText(const QByteArray &bytes);

    QFile m_file;
    std::unique_ptr<DiskSync> m_sync;
};
