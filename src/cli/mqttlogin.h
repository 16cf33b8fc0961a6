#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

struct MqttLogin
{
    QByteArray user;
    QByteArray password;
};

// The file of --mqtt-auth: the user name on its first line, the password on the
// second. Refused, with the reason in error, when others than its owner may
// read it, as ssh refuses a private key.
std::optional<MqttLogin> ReadMqttLogin(const QString &path, QString *error);

// Why the file's permissions let others read it; empty when they do not
// (mqttlogin_unix.cpp, mqttlogin_win.cpp).
QString LoginFileExposure(const QString &path);
