/*
 * Turns an operator's text into a host and port by way of QUrl, and back into one address.
 */
#include "serial/serialserver.h"

#include <QUrl>

QString SerialServer::url() const
{
    return QStringLiteral("tcp://%1:%2").arg(host.contains(QLatin1Char(':')) ? QStringLiteral("[%1]").arg(host) : host)
        .arg(port);
}

std::optional<SerialServer> ReadSerialServer(const QString &text)
{
    const QString trimmed = text.trimmed();
    const bool hasScheme = trimmed.startsWith(QLatin1String("tcp://"), Qt::CaseInsensitive);
    // Without the scheme in front, QUrl would take the host in "box:502" for a scheme.
    const QUrl url(hasScheme ? trimmed : QStringLiteral("tcp://") + trimmed, QUrl::StrictMode);
    const int port = url.port();
    // port() is -1 when none is given, so a missing port fails here like port 0.
    if (!url.isValid() || url.host().isEmpty() || port < 1 || !url.userInfo().isEmpty() || !url.path().isEmpty()
        || url.hasQuery() || url.hasFragment())
        return std::nullopt;
    return SerialServer{url.host(), quint16(port)};
}
