#pragma once

#include "record/logfile.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <map>
#include <memory>

struct TransactionResult;

// The log of the 多传感器 window's polls, one line per poll in the form of
// kx4816n-cli watch's CSV (record/readingline.h): all sensors in one file, or
// each in a file of its own named for its address. Each file is a LogFile:
// appended in whole lines, followed at its path, synced as lines come.
class FleetLog
{
public:
    enum class Split { OneFile, PerSensor };

    struct Written
    {
        LogWrite write;
        QString path; // the file written, or that failed
    };

    // 0: logging; else the system's error number (errno). PerSensor opens the files of the addresses given now,
    // so that a wrong folder shows at once; an address added later gets its
    // file at its first poll. A failure names the file in failedPath.
    int open(const QString &path, Split split, const QList<quint8> &addresses, QString *failedPath);
    // A failure closes every file.
    Written write(const QDateTime &when, quint8 address, const TransactionResult &result);
    void close();

    bool isOpen() const { return !m_path.isEmpty(); }
    QString path() const { return m_path; }
    Split split() const { return m_split; }

private:
    // The file of an address, opened now if need be; 0 when it is open, else errno.
    int fileFor(quint8 address, LogFile **file);
    quint8 keyOf(quint8 address) const { return m_split == Split::OneFile ? 0 : address; }

    QString m_path;
    Split m_split = Split::OneFile;
    std::map<quint8, std::unique_ptr<LogFile>> m_files;
};

// The file of one sensor beside path: readings.csv and address 3 give readings-3.csv.
QString SensorLogPath(const QString &path, quint8 address);
