#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

// The first three registers of the live block as numbers, kept in the sensor's
// own scale so that their texts round exactly as the boxes always have.
struct LiveReading
{
    qint32 moisture = 0; // hundredths of a percent
    qint32 voltage = 0;  // millivolts
    qint32 range = 0;    // thousandths

    double moisturePercent() const { return moisture / 100.0; }
    double volts() const { return voltage / 1000.0; }
};

// Registers carry moisture and voltage in two's complement from their own bounds on.
qint32 SignedMoisture(qint32 value);
qint32 SignedVoltage(qint32 value);

// From a read reply or upload frame whose registers start with the live block;
// none when it brings fewer than three.
std::optional<LiveReading> DecodeLiveReading(const QByteArray &frame);

// "#0.00" of value / divisor, a half hundredth going away from zero, decided on
// the integer so that no binary fraction tips it.
QString FormatHundredths(qint32 value, qint32 divisor);
// The same text into out, which holds at least HundredthsTextSize characters; returns its length.
constexpr int HundredthsTextSize = 16;
int FormatHundredthsInto(qint32 value, qint32 divisor, char *out);

// The texts of the boxes, of the upload record and of the log file.
QString MoistureText(qint32 hundredths);
QString VoltageText(qint32 millivolts);
QString RangeText(qint32 thousandths);
