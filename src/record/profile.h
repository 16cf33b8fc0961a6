#pragma once

#include "sensor/registermap.h"
#include "sensor/settingswrite.h"

#include <QByteArray>
#include <QString>

#include <array>
#include <optional>

// A set-up profile: one sensor's stored settings as the window's boxes hold them,
// with the Modbus boxes and the line they were used on, so that a set-up can be
// carried to the next sensor or the next session. On disk a UTF-8 JSON object;
// the README gives an example. The window and kx4816n-cli read and write it here
// alone, so both take the same files and refuse the same ones.

// Parameter rows 0 to 10: mode, wake, sleep, item1 to item8.
constexpr int ProfileRows = ParameterRowCount;

// The key of parameter row 0 to 10 in a profile's "sensor" object and in kx4816n-cli's records.
QString RowName(int row);

struct ProfileModbus
{
    QString address;
    QString function;
    QString start;
    QString length;
};

struct ProfileLine
{
    QString port = QStringLiteral("COM1"); // COMn or a device path
    int baud = 9600;
    QString parity = QStringLiteral("none");
    int dataBits = 8;
    int stopBits = 1;
};

struct Profile
{
    // As typed: "30.5" stays "30.5"; the store's number rules decide what reaches the sensor.
    std::array<QString, ProfileRows> rows;
    ProfileModbus modbus;
    ProfileLine line;
};

bool operator==(const Profile &a, const Profile &b);

enum class ProfileError {
    None,
    Unreadable,   // the file does not open or read
    NotJson,      // not a JSON object
    NotAProfile,  // no "kx4816n-profile" key
    OtherVersion, // a version this program does not read
    Missing,      // a section or a key is not there
    WrongType,    // a text where a number belongs, or the other way round
    RefusedValue, // a value the sensor's store or its line does not take
};

struct ProfileProblem
{
    ProfileError error = ProfileError::None;
    QString key;    // "sensor.wake", where one key is at fault
    QString value;  // what it holds, as text
    int row = -1;   // the parameter row of a refused sensor value
    QString detail; // the system's or the JSON parser's own words

    explicit operator bool() const { return error != ProfileError::None; }
};

// Either a whole profile or the first problem found in it: nothing in between.
struct ProfileRead
{
    std::optional<Profile> profile;
    ProfileProblem problem;
};

// The first value that a profile may not hold, or no problem.
ProfileProblem CheckProfile(const Profile &profile);

QByteArray ProfileText(const Profile &profile);
ProfileRead ParseProfile(const QByteArray &text);

// What a profile that CheckProfile passes stores: rows 0 to 10 in order.
QList<StoreItem> ProfileStores(const Profile &profile);

ProfileRead ReadProfile(const QString &path);
// The whole file or none of it; returns why it failed, or an empty text.
QString WriteProfile(const QString &path, const Profile &profile);
