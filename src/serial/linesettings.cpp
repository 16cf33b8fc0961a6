/*
 * Turns a settings text into a LineSettings, builds such a text from a baud rate, and works out
 * how long one character occupies the line. Parsing is all or nothing: each field goes through its
 * own helper, and one bad field rejects the whole text.
 */
#include "serial/linesettings.h"

#include <QStringList>

#include <cmath>

namespace {

std::optional<QSerialPort::Parity> parityFromLetter(const QString &field)
{
    if (field.size() != 1)
        return std::nullopt;
    switch (field.at(0).toUpper().unicode()) {
    case 'N': return QSerialPort::NoParity;
    case 'E': return QSerialPort::EvenParity;
    case 'O': return QSerialPort::OddParity;
    case 'M': return QSerialPort::MarkParity;
    case 'S': return QSerialPort::SpaceParity;
    default: return std::nullopt;
    }
}

std::optional<QSerialPort::DataBits> dataBitsFromText(const QString &field)
{
    bool ok = false;
    const int bits = field.toInt(&ok);
    if (!ok || bits < 5 || bits > 8)
        return std::nullopt;
    // The cast works because the DataBits values equal their bit counts, 5 to 8.
    return static_cast<QSerialPort::DataBits>(bits);
}

std::optional<QSerialPort::StopBits> stopBitsFromText(const QString &field)
{
    if (field == QLatin1String("1"))
        return QSerialPort::OneStop;
    if (field == QLatin1String("1.5"))
        return QSerialPort::OneAndHalfStop;
    if (field == QLatin1String("2"))
        return QSerialPort::TwoStop;
    return std::nullopt;
}

} // namespace

std::optional<LineSettings> ParseLineSettings(const QString &text)
{
    // Empty fields count, so both "9600,N,8" with three fields and "9600,N,8,1," with five are
    // rejected.
    const QStringList fields = text.split(QLatin1Char(','));
    if (fields.size() != 4)
        return std::nullopt;

    bool baudOk = false;
    const qint32 baudRate = fields.at(0).trimmed().toInt(&baudOk);
    const auto parity = parityFromLetter(fields.at(1).trimmed());
    const auto dataBits = dataBitsFromText(fields.at(2).trimmed());
    const auto stopBits = stopBitsFromText(fields.at(3).trimmed());
    if (!baudOk || baudRate <= 0 || !parity || !dataBits || !stopBits)
        return std::nullopt;
    return LineSettings{baudRate, *parity, *dataBits, *stopBits};
}

QString LineSettingsText(int baud)
{
    return QString::number(baud) + QStringLiteral(",N,8,1");
}

qint64 CharacterMicroseconds(const LineSettings &line)
{
    // Guards the division below; callers get 0 for a line without a usable rate.
    if (line.baudRate <= 0)
        return 0;
    const double stopBits = line.stopBits == QSerialPort::OneStop ? 1 : line.stopBits == QSerialPort::TwoStop ? 2 : 1.5;
    // For 9600,N,8,1 this is 1 + 8 + 0 + 1 = 10 bits, or 1041.67 us, rounded up to 1042 so that
    // the result is never shorter than the character.
    const double bits = 1 + int(line.dataBits) + (line.parity == QSerialPort::NoParity ? 0 : 1) + stopBits;
    return qint64(std::ceil(bits * 1e6 / line.baudRate));
}
