#pragma once

#include <QSerialPort>
#include <QString>

#include <optional>

// The line as a settings text such as "9600,N,8,1" describes it.
struct LineSettings
{
    qint32 baudRate = 9600;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
};

// "baud,parity,data bits,stop bits": parity one of N E O M S (either case),
// data bits 5 to 8, stop bits 1, 1.5 or 2; blanks around a field are allowed.
// Returns nothing for any other text.
std::optional<LineSettings> ParseLineSettings(const QString &text);

// The time one character takes on the line: start bit, data bits, parity, stop bits.
qint64 CharacterMicroseconds(const LineSettings &line);

// The sensor's line at a rate: no parity, 8 data bits, 1 stop bit.
QString LineSettingsText(int baud);
