/*
 * Reads the broker's user name and password from the first two lines of a file, once
 * LoginFileExposure() has no objection to it; each refusal puts its reason in error.
 */
#include "cli/mqttlogin.h"

#include <QFile>
#include <QList>

std::optional<MqttLogin> ReadMqttLogin(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("--mqtt-auth %1: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    const QString exposure = LoginFileExposure(path);
    if (!exposure.isEmpty()) {
        *error = QStringLiteral("--mqtt-auth %1: %2").arg(path, exposure);
        return std::nullopt;
    }
    const QList<QByteArray> lines = file.readAll().split('\n');
    // Drops the carriage return of a CRLF line. A line past the end reads as empty, so the
    // password may be left out.
    const auto line = [&lines](int n) { return lines.value(n).chopped(lines.value(n).endsWith('\r') ? 1 : 0); };
    if (line(0).isEmpty()) {
        *error = QStringLiteral("--mqtt-auth %1: the first line must hold the user name").arg(path);
        return std::nullopt;
    }
    return MqttLogin{line(0), line(1)};
}
