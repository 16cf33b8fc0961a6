/*
 * Plays a sensor as a Modbus RTU slave in memory: one request frame goes in, one reply frame or an
 * empty array comes out. Handle filters the request and applies the fault, Answer picks the
 * function, Read and Write work on the registers and stored parameters, and Framed adds address
 * and CRC. Clock, line position and parameters together decide the live values and the wake cycle,
 * so a write can change later readings as well as the times at which requests are answered.
 */
#include "slaveengine.h"

#include "rtu.h"

#include <algorithm>
#include <cmath>

namespace {

enum ExceptionCode : quint8 {
    IllegalFunction = 0x01,
    IllegalDataAddress = 0x02,
    IllegalDataValue = 0x03,
    DeviceFailure = 0x04,
};

constexpr int ReadableRegisters = 16;
constexpr int MaxReadCount = 125;
// Parameter i is stored at FirstStore + i but read back at FirstParamRegister + i: the mode is
// written at 0x0A01 and read at register 3.
constexpr int FirstStore = 0x0A01;
constexpr int AddressRegister = 0x0B00;
constexpr int FirstParamRegister = 3;
constexpr quint16 RangeCoefficient = 1000;

// Register numbers of the read map that are not parameters.
enum LiveRegister { MoistureReg = 0, VoltageReg = 1, RangeReg = 2, RawMoistureReg = 14, RawTemperatureReg = 15 };

// Indices into the parameter block.
enum Param { ModeParam = 0, ItemMoistureVoltageLow = 3, ItemMoistureVoltageHigh, ItemMoistureLow, ItemMoistureHigh };

// The top bit of the function marks a refusal: 0x03 goes back as 0x83, followed by the code.
QByteArray ExceptionPdu(quint8 function, ExceptionCode code)
{
    QByteArray pdu;
    pdu.append(char(function | 0x80));
    pdu.append(char(code));
    return pdu;
}

// The casts to quint8 keep a byte of 0x80 or more from sign-extending into the high half. The
// caller makes sure that at + 1 lies inside the array.
quint16 Word(const QByteArray &bytes, int at)
{
    return quint16(quint8(bytes.at(at)) << 8 | quint8(bytes.at(at + 1)));
}

void AppendWord(QByteArray &bytes, quint16 value)
{
    bytes.append(char(value >> 8));
    bytes.append(char(value & 0xFF));
}

} // namespace

SlaveEngine::SlaveEngine(quint8 address, quint16 mode)
    : m_address(address)
    // Items 5 and 6 are what two-point calibration gives for a Pt100 at 0 and 60 degrees
    // read as raw 352 and 2352; the moisture line maps raw 200..2200 onto 0.00..100.00 %.
    , m_params{mode, 10, 360, 200, 2200, 0, 10000, 11619, 9590, 352, 2352}
{
}

QByteArray SlaveEngine::Handle(const QByteArray &request)
{
    // IsForUs goes first because it checks the size: the code below reads bytes 1 to 5 without
    // checking again.
    if (!IsForUs(request) || !Awake() || m_gone)
        return {};
    const bool chosen = m_faultRegisters.isEmpty() || m_faultRegisters.contains(Word(request, 2));
    const Fault fault = chosen ? m_fault : Fault::None;
    if (fault == Fault::NoAnswer)
        return {};
    // An address change takes effect after the reply, which still carries the old address.
    const quint8 answering = m_address;
    // Returns before Answer, so a write that meets this fault or NoAnswer stores nothing. Under
    // BadCrc the write is carried out and only its reply is spoiled.
    if (fault == Fault::Exception)
        return Framed(answering, ExceptionPdu(quint8(request.at(1)), DeviceFailure), fault);
    const QByteArray pdu = Answer(request);
    return pdu.isEmpty() ? QByteArray() : Framed(answering, pdu, fault);
}

QByteArray SlaveEngine::UploadFrame() const
{
    return Framed(m_address, Read(0, 3), m_faultRegisters.isEmpty() ? m_fault : Fault::None);
}

void SlaveEngine::SetClock(qint64 ms)
{
    m_clockMs = ms;
}

void SlaveEngine::SetSleeping(bool on)
{
    m_sleeping = on;
}

void SlaveEngine::SetLinePosition(int n)
{
    m_linePosition = n;
}

void SlaveEngine::SetFault(Fault fault)
{
    m_fault = fault;
}

void SlaveEngine::SetFaultRegisters(const QList<int> &registers)
{
    m_faultRegisters = registers;
}

quint8 SlaveEngine::Address() const
{
    return m_address;
}

quint16 SlaveEngine::Mode() const
{
    return m_params[ModeParam];
}

bool SlaveEngine::Awake() const
{
    if (!m_sleeping)
        return true;
    const qint64 wake = m_params[1];
    const qint64 period = wake + 10 * qint64(m_params[2]);
    // With both times stored as 0 the modulo below would divide by zero.
    if (period == 0)
        return true;
    const qint64 seconds = m_clockMs / 1000 - m_linePosition * wake;
    // The remainder of a negative number is negative in C++, hence the second modulo. With wake 10
    // and sleep 360 the period is 3610 s; at 5 s the sensor in position 1 has seconds = -5, which
    // becomes 3605, asleep, and at 12 s it has 2, awake.
    return (seconds % period + period) % period < wake;
}

bool SlaveEngine::IsForUs(const QByteArray &request) const
{
    if (request.size() != 8 || !HasValidCrc(request))
        return false;
    const quint8 to = quint8(request.at(0));
    return to == m_address || to == UniversalAddress;
}

QByteArray SlaveEngine::Answer(const QByteArray &request)
{
    const quint8 function = quint8(request.at(1));
    switch (function) {
    case 0x03:
        return Read(Word(request, 2), Word(request, 4));
    case 0x06:
        // The five bytes from index 1 are function, register and value: the request without
        // address and CRC, which Framed puts on again.
        return Write(Word(request, 2), Word(request, 4), request.mid(1, 5));
    default:
        return ExceptionPdu(function, IllegalFunction);
    }
}

QByteArray SlaveEngine::Read(int start, int count) const
{
    if (count < 1 || count > MaxReadCount)
        return ExceptionPdu(0x03, IllegalDataValue);
    // Start 14 with count 2 ends exactly at 16 and is read; start 15 with count 2 is refused. This
    // bound also keeps Register within the numbers it can map.
    if (start + count > ReadableRegisters)
        return ExceptionPdu(0x03, IllegalDataAddress);
    QByteArray pdu;
    pdu.append(char(0x03));
    pdu.append(char(2 * count));
    for (int r = start; r < start + count; ++r)
        AppendWord(pdu, Register(r));
    return pdu;
}

QByteArray SlaveEngine::Write(int reg, quint16 value, const QByteArray &echo)
{
    const int param = reg - FirstStore;
    if (param >= 0 && param < int(m_params.size())) {
        // Only the mode is limited, to 0 or 1; the other parameters take any 16-bit value.
        if (param == ModeParam && value > 1)
            return ExceptionPdu(0x06, IllegalDataValue);
        m_params[std::size_t(param)] = value;
        return echo;
    }
    if (reg == AddressRegister) {
        if (value < 1 || value > UniversalAddress)
            return ExceptionPdu(0x06, IllegalDataValue);
        if (m_fault == Fault::KeepAddress)
            return echo;
        m_address = quint8(value);
        // Once true this stays true: Handle then returns before it can reach Write again, and
        // SetFault does not reset it.
        m_gone = m_fault == Fault::GoneAfterChange;
        return m_gone ? QByteArray() : echo;
    }
    return ExceptionPdu(0x06, IllegalDataAddress);
}

QByteArray SlaveEngine::Framed(quint8 address, const QByteArray &pdu, Fault fault) const
{
    QByteArray frame(1, char(address));
    frame += pdu;
    AppendCrc(frame);
    // Flipping every bit of the last byte, after the CRC is appended, is certain to make it differ
    // from the right one.
    if (fault == Fault::BadCrc)
        frame[frame.size() - 1] = char(frame.at(frame.size() - 1) ^ 0xFF);
    return frame;
}

// Takes numbers 0 to 15. Those not named in the switch, 3 to 13, map onto parameters 0 to 10.
quint16 SlaveEngine::Register(int number) const
{
    switch (number) {
    case MoistureReg:
        return Moisture();
    case VoltageReg:
        return quint16(3100 - 20 * m_linePosition + Drift(8, 3600));
    case RangeReg:
        return RangeCoefficient;
    case RawMoistureReg:
        return quint16(867 + 100 * m_linePosition + Drift(40, 21600));
    case RawTemperatureReg:
        return quint16(1000 + Drift(30, 7200));
    default:
        return m_params[std::size_t(number - FirstParamRegister)];
    }
}

// The live moisture follows the raw voltage through the stored calibration line,
// so storing items 1 to 4 shows in the next reading as it would on a sensor.
quint16 SlaveEngine::Moisture() const
{
    const int rawLow = m_params[ItemMoistureVoltageLow];
    const int rawHigh = m_params[ItemMoistureVoltageHigh];
    const int shownLow = m_params[ItemMoistureLow];
    const int shownHigh = m_params[ItemMoistureHigh];
    // A calibration line with no width cannot be divided by, so the lower shown value stands for
    // every raw one.
    if (rawHigh == rawLow)
        return quint16(shownLow);
    const int raw = Register(RawMoistureReg);
    // With the default parameters, raw 867 gives (867 - 200) * 10000 / 2000 = 3335, shown as 33.35
    // %. The product is taken before the division, which drops the fraction.
    const int shown = shownLow + (raw - rawLow) * (shownHigh - shownLow) / (rawHigh - rawLow);
    return quint16(std::clamp(shown, 0, 10000));
}

// A slow sine on sensor time: 0 at start, so tests that never set the clock see fixed values.
int SlaveEngine::Drift(int amplitude, int periodSeconds) const
{
    // The milliseconds are scaled to a fraction of the period: a quarter of the way through 21600
    // s, at 5400 s, an amplitude of 40 gives +40.
    const double phase = 2.0 * M_PI * double(m_clockMs) / (1000.0 * periodSeconds);
    return int(std::lround(amplitude * std::sin(phase)));
}
