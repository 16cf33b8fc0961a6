/*
 * Turns a profile into JSON text and back, and decides which profiles are acceptable. Reading goes
 * from the file's bytes through the JSON parser and a Reader, which fills a local Profile key by
 * key, to CheckProfile; the result carries the profile only when none of these steps found a
 * problem. Writing goes straight from the profile to the file without that check, so a caller who
 * needs a file that can be read again has to call CheckProfile first.
 */
#include "record/profile.h"

#include "sensor/parameters.h"
#include "sensor/sensorfinder.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>
#include <tuple>

namespace {

// Constant-initialized: a profile may be written while other files' statics are still being made.
constexpr QLatin1String FormatKey("kx4816n-profile");
constexpr int Version = 1;
constexpr QLatin1String SensorSection("sensor");
constexpr QLatin1String ModbusSection("modbus");
constexpr QLatin1String LineSection("line");

// Beyond any rate or bit count, and within an int.
constexpr double WholeLimit = 1e9;

// Ties a JSON key to the member that holds its text, so that writing and parsing loop over one
// table and cannot drift apart.
struct ModbusBox
{
    const char *key;
    QString ProfileModbus::*field;
};

const ModbusBox ModbusBoxes[] = {
    {"address", &ProfileModbus::address},
    {"function", &ProfileModbus::function},
    {"start", &ProfileModbus::start},
    {"length", &ProfileModbus::length},
};

// What a problem quotes of a value: a text as it is, anything else as JSON writes it.
QString ValueText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    // QJsonDocument takes only an array or an object at its top, so the value is wrapped in an
    // array and the brackets are cut off again: [true] becomes true.
    const QJsonArray wrapped{value};
    return QString::fromUtf8(QJsonDocument(wrapped).toJson(QJsonDocument::Compact)).mid(1).chopped(1);
}

QString Key(const QString &section, const QString &key)
{
    return section + QLatin1Char('.') + key;
}

// Walks one parsed JSON object; the first problem stops every later step.
class Reader
{
public:
    // Only a reference to root is kept, so the object must outlive the Reader.
    explicit Reader(const QJsonObject &root)
        : m_root(root)
    {
    }

    // Makes the named object the one text() and whole() look in, and its name the prefix of the
    // keys in their problems.
    bool section(const QString &name)
    {
        if (m_problem)
            return false;
        const QJsonValue value = m_root.value(name);
        if (value.isUndefined())
            return fail(ProfileError::Missing, name, QJsonValue::Undefined);
        if (!value.isObject())
            return fail(ProfileError::WrongType, name, value);
        m_sectionName = name;
        m_section = value.toObject();
        return true;
    }

    void text(const QString &key, QString *target)
    {
        // Undefined stands for a missing key and for an earlier problem alike; either is already
        // recorded, and the target keeps its value.
        const QJsonValue value = field(key);
        if (value.isUndefined())
            return;
        if (!value.isString()) {
            fail(ProfileError::WrongType, Key(m_sectionName, key), value);
            return;
        }
        *target = value.toString();
    }

    void whole(const QString &key, int *target)
    {
        const QJsonValue value = field(key);
        if (value.isUndefined())
            return;
        const double number = value.toDouble();
        if (!value.isDouble() || number != std::trunc(number)) {
            fail(ProfileError::WrongType, Key(m_sectionName, key), value);
            return;
        }
        if (std::fabs(number) > WholeLimit) {
            fail(ProfileError::RefusedValue, Key(m_sectionName, key), value);
            return;
        }
        *target = int(number);
    }

    const ProfileProblem &problem() const { return m_problem; }

private:
    QJsonValue field(const QString &key)
    {
        if (m_problem)
            return QJsonValue::Undefined;
        const QJsonValue value = m_section.value(key);
        if (value.isUndefined())
            fail(ProfileError::Missing, Key(m_sectionName, key), QJsonValue::Undefined);
        return value;
    }

    // Runs at most once per Reader, since section() and field() turn back once a problem is set;
    // that keeps the first one.
    bool fail(ProfileError error, const QString &key, const QJsonValue &value)
    {
        m_problem.error = error;
        m_problem.key = key;
        m_problem.value = value.isUndefined() ? QString() : ValueText(value);
        return false;
    }

    const QJsonObject &m_root;
    QString m_sectionName;
    QJsonObject m_section;
    ProfileProblem m_problem;
};

ProfileProblem Refused(const QString &section, const QString &key, const QString &value, int row = -1)
{
    ProfileProblem problem;
    problem.error = ProfileError::RefusedValue;
    problem.key = Key(section, key);
    problem.value = value;
    problem.row = row;
    return problem;
}

} // namespace

QString RowName(int row)
{
    static const char *const names[] = {"mode", "wake", "sleep"};
    // With FirstItemRow at 3, row 4 gives 4 - 3 + 1, so item2. A negative row would read before
    // the table.
    return row < FirstItemRow ? QLatin1String(names[row]) : QStringLiteral("item%1").arg(row - FirstItemRow + 1);
}

bool operator==(const Profile &a, const Profile &b)
{
    // Ties references, so no text is copied. A field added to Profile must be listed here too, or
    // profiles that differ in it alone compare equal.
    const auto fields = [](const Profile &p) {
        return std::tie(p.rows, p.modbus.address, p.modbus.function, p.modbus.start, p.modbus.length, p.line.port,
                        p.line.baud, p.line.parity, p.line.dataBits, p.line.stopBits);
    };
    return fields(a) == fields(b);
}

// The line is the sensor's own: one of its rates, 8 data bits, no parity, 1 stop bit.
ProfileProblem CheckProfile(const Profile &profile)
{
    // The parameter rows come first, and their problem carries the row number; problems of the
    // line leave it at -1. The port and the Modbus texts are not looked at.
    for (int row = 0; row < ProfileRows; ++row) {
        const QString &text = profile.rows.at(std::size_t(row));
        if (!RowStoreValue(row, text).value)
            return Refused(SensorSection, RowName(row), text, row);
    }
    const ProfileLine &line = profile.line;
    if (!FinderRates().contains(line.baud))
        return Refused(LineSection, QStringLiteral("baud"), QString::number(line.baud));
    if (line.parity != QLatin1String("none"))
        return Refused(LineSection, QStringLiteral("parity"), line.parity);
    if (line.dataBits != 8)
        return Refused(LineSection, QStringLiteral("data"), QString::number(line.dataBits));
    if (line.stopBits != 1)
        return Refused(LineSection, QStringLiteral("stop"), QString::number(line.stopBits));
    return {};
}

QByteArray ProfileText(const Profile &profile)
{
    // QJsonObject sorts its keys, so the file lists them in that order whatever the order of
    // insertion.
    QJsonObject sensor;
    for (int row = 0; row < ProfileRows; ++row)
        sensor.insert(RowName(row), profile.rows.at(std::size_t(row)));
    QJsonObject modbus;
    for (const ModbusBox &box : ModbusBoxes)
        modbus.insert(QLatin1String(box.key), profile.modbus.*box.field);
    const ProfileLine &line = profile.line;
    const QJsonObject lineObject{{QStringLiteral("port"), line.port},
                                 {QStringLiteral("baud"), line.baud},
                                 {QStringLiteral("parity"), line.parity},
                                 {QStringLiteral("data"), line.dataBits},
                                 {QStringLiteral("stop"), line.stopBits}};
    const QJsonObject root{{FormatKey, Version}, {SensorSection, sensor}, {ModbusSection, modbus}, {LineSection, lineObject}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

ProfileRead ParseProfile(const QByteArray &text)
{
    ProfileRead read;
    // Windows editors start UTF-8 files with a byte order mark, which JSON does not allow.
    const QByteArray json = text.startsWith("\xEF\xBB\xBF") ? text.mid(3) : text;
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    // Also taken for sound JSON with an array at its top; the parser then has no error to tell,
    // and detail stays empty.
    if (!document.isObject()) {
        read.problem.error = ProfileError::NotJson;
        read.problem.detail = parseError.error == QJsonParseError::NoError
            ? QString()
            : QStringLiteral("%1 (%2)").arg(parseError.errorString()).arg(parseError.offset);
        return read;
    }
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(FormatKey);
    if (version.isUndefined()) {
        read.problem.error = ProfileError::NotAProfile;
        return read;
    }
    if (version != QJsonValue(Version)) {
        read.problem.error = ProfileError::OtherVersion;
        read.problem.value = ValueText(version);
        return read;
    }
    Profile profile;
    Reader reader(root);
    // Once a problem is recorded, the sections and keys after it are skipped. Keys not asked for
    // here are ignored.
    if (reader.section(SensorSection))
        for (int row = 0; row < ProfileRows; ++row)
            reader.text(RowName(row), &profile.rows.at(std::size_t(row)));
    if (reader.section(ModbusSection))
        for (const ModbusBox &box : ModbusBoxes)
            reader.text(QLatin1String(box.key), &(profile.modbus.*box.field));
    if (reader.section(LineSection)) {
        reader.text(QStringLiteral("port"), &profile.line.port);
        reader.whole(QStringLiteral("baud"), &profile.line.baud);
        reader.text(QStringLiteral("parity"), &profile.line.parity);
        reader.whole(QStringLiteral("data"), &profile.line.dataBits);
        reader.whole(QStringLiteral("stop"), &profile.line.stopBits);
    }
    // The values are checked only when all keys were read; otherwise a default or an empty text
    // would be judged in place of a missing one.
    read.problem = reader.problem() ? reader.problem() : CheckProfile(profile);
    if (!read.problem)
        read.profile = profile;
    return read;
}

ProfileRead ReadProfile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        ProfileRead read;
        read.problem.error = ProfileError::Unreadable;
        read.problem.detail = file.errorString();
        return read;
    }
    return ParseProfile(file.readAll());
}

QString WriteProfile(const QString &path, const Profile &profile)
{
    // QSaveFile writes to a temporary file that commit() renames over path; leaving before that
    // keeps the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(ProfileText(profile)) < 0 || !file.commit())
        return file.errorString();
    return {};
}

QList<StoreItem> ProfileStores(const Profile &profile)
{
    QList<StoreItem> stores;
    // The value is dereferenced without a test, so a profile that fails CheckProfile must not come
    // here.
    for (int row = 0; row < ProfileRows; ++row)
        stores << StoreItem{row, *RowStoreValue(row, profile.rows.at(std::size_t(row))).value};
    return stores;
}
