/*
 * Parses and prints the broker's address and derives the default journal name from the CSV file.
 */
#include "cli/watchoptions.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>

#include <cmath>

QString BrokerAddress::shown() const
{
    return QStringLiteral("%1://%2:%3").arg(tls ? QStringLiteral("mqtts") : QStringLiteral("mqtt"), host).arg(port);
}

std::optional<BrokerAddress> ReadBrokerAddress(const QString &text)
{
    const QUrl url(text, QUrl::StrictMode);
    const QString scheme = url.scheme();
    // Only scheme, host and port are accepted, apart from a lone "/" as path; a user name, query
    // or fragment refuses the whole address.
    if (!url.isValid() || url.host().isEmpty() || (scheme != QLatin1String("mqtt") && scheme != QLatin1String("mqtts"))
        || !url.userInfo().isEmpty() || !(url.path().isEmpty() || url.path() == QLatin1String("/")) || url.hasQuery()
        || url.hasFragment())
        return std::nullopt;
    BrokerAddress broker;
    broker.tls = scheme == QLatin1String("mqtts");
    broker.host = url.host();
    // The scheme decides the port when none is given: 8883 with TLS, 1883 without.
    const int port = url.port(broker.tls ? 8883 : 1883);
    if (port < 1)
        return std::nullopt;
    broker.port = quint16(port);
    return broker;
}

QString DefaultJournalFile(const QString &csvFile)
{
    if (csvFile.isEmpty())
        return QStringLiteral("kx4816n-watch.journal");
    const QFileInfo csv(csvFile);
    // Only the last suffix is replaced: data/log.2.csv gives data/log.2.journal.
    return QDir(csv.path()).filePath(csv.completeBaseName() + QStringLiteral(".journal"));
}
