#pragma once

#include "sensor/addresslist.h"

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// Where watch publishes: mqtt://HOST[:PORT] or, with TLS, mqtts://HOST[:PORT].
struct BrokerAddress
{
    QString host;
    quint16 port = 1883;
    bool tls = false;

    QString shown() const;
};

struct WatchOptions
{
    QList<quint8> addresses;  // polled in this order, each once a period
    int everyMs = 60000;
    int periods = 0;  // 0: until stopped
    QString csvFile;
    QString jsonlFile;  // "-": standard output
    std::optional<BrokerAddress> broker;
    QString topic;
    QString loginFile;
    QString caFile;
    QString journalFile;
    int journalMax = 100000;
};



std::optional<BrokerAddress> ReadBrokerAddress(const QString &text);

// The journal's place when --journal is not given: beside the CSV file, else in the working folder.
QString DefaultJournalFile(const QString &csvFile);
