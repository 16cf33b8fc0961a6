#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

struct ReceivedFrame;
class DiskSync;

// What became of a frame given to LogFile::write.
struct LogWrite
{
    enum Outcome {
        Written,
        Recreated, // the file was gone from its path: made anew there, header and line
        Replaced,  // the path named another file: the line went on in that one
        Failed,    // nothing written, the file closed
    };
    Outcome outcome = Written;
    int error = 0; // Failed: why, as the system's error number (errno)
};

// The log of every received frame. Each line goes to the operating system
// before write() returns, so a killed process loses nothing; a helper thread
// then forces it to the disk (coalescing, so a slow disk never holds up the
// caller), so a power cut loses at most the lines of the last few
// milliseconds. Files are only ever appended to, in whole lines: a write that
// fails part-way is cut back. Before each line the path is looked at again, so
// a log deleted or replaced by someone goes on at its path.
class LogFile
{
public:
    LogFile();
    // A log of other lines, whose new file starts with start (byte order mark and header).
    explicit LogFile(QByteArray start);
    ~LogFile();
    LogFile(const LogFile &) = delete;
    LogFile &operator=(const LogFile &) = delete;

    // Opens path for appending; a new or empty file gets the header first.
    // Returns why it failed, as the system's error number (errno), or 0.
    int open(const QString &path);
    LogWrite write(const ReceivedFrame &frame);
    // One whole line, its CR LF included.
    LogWrite writeLine(const QString &line);
    void close();

    bool isOpen() const { return m_descriptor >= 0; }
    // The path last opened, kept after a failure for the words that name it.
    QString path() const { return m_path; }

private:
    // Opens the path anew when it no longer names the open file.
    LogWrite followPath();
    int writeText(const QByteArray &bytes);

    QByteArray m_start;
    QString m_path;
    int m_descriptor = -1;
    std::unique_ptr<DiskSync> m_sync;
};
