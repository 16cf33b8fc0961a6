// The line-settings parser over arbitrary texts: what it accepts names a line
// that writes back as a text it parses to the same line again.
#include "check.h"
#include "serial/linesettings.h"

#include <cstdint>

namespace {

// Writes the fields in the order the parser reads them: baud rate, parity letter, data bits, stop
// bits, as in "9600,N,8,1".
QString SettingsText(const LineSettings &line)
{
    // A parity without a letter of its own also becomes N, so if the parser ever produced one, the
    // parity comparison after the second parse would fail.
    const char parity = line.parity == QSerialPort::EvenParity    ? 'E'
                        : line.parity == QSerialPort::OddParity   ? 'O'
                        : line.parity == QSerialPort::MarkParity  ? 'M'
                        : line.parity == QSerialPort::SpaceParity ? 'S'
                                                                  : 'N';
    // One and a half stop bits has the enum value 3, so it needs its own text; the values for one
    // and two are the numbers themselves.
    const QString stop = line.stopBits == QSerialPort::OneAndHalfStop ? QStringLiteral("1.5")
                                                                      : QString::number(int(line.stopBits));
    return QStringLiteral("%1,%2,%3,%4").arg(line.baudRate).arg(QLatin1Char(parity)).arg(int(line.dataBits)).arg(stop);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<LineSettings> line = ParseLineSettings(text);
    if (!line)
        return 0;
    Check(text.count(QLatin1Char(',')) == 3, "four fields");
    Check(line->baudRate > 0, "a positive baud rate");
    Check(line->dataBits >= QSerialPort::Data5 && line->dataBits <= QSerialPort::Data8, "5 to 8 data bits");
    Check(line->stopBits == QSerialPort::OneStop || line->stopBits == QSerialPort::OneAndHalfStop
              || line->stopBits == QSerialPort::TwoStop,
          "1, 1.5 or 2 stop bits");
    // The two parsed lines are compared, not the texts, because the input may spell the same line
    // differently from SettingsText. Testing again first keeps a refused text from being
    // dereferenced and makes that refusal a failure too.
    const std::optional<LineSettings> again = ParseLineSettings(SettingsText(*line));
    Check(again && again->baudRate == line->baudRate && again->parity == line->parity
              && again->dataBits == line->dataBits && again->stopBits == line->stopBits,
          "an accepted line writes back as the same line");
    return 0;
}
