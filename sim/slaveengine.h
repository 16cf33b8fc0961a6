#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>

#include <array>

// What a KX4816N holds and how it answers one request: the register map, the
// stores, the address change, exception replies and the frame it uploads by
// itself. Knows nothing of the line; time comes in through SetClock.
class SlaveEngine
{
public:
    static constexpr quint8 UniversalAddress = 250;

    // Reply faults in the manner of libmodbus's test server.
    // KeepAddress: the address change is answered but not taken. GoneAfterChange: the change
    // is taken and then nothing more is answered, as when a sensor is unplugged mid-write.
    enum class Fault { None, BadCrc, NoAnswer, Exception, KeepAddress, GoneAfterChange };

    explicit SlaveEngine(quint8 address = 1, quint16 mode = 0);

    // The reply to one whole request frame, or nothing where a sensor keeps silent.
    QByteArray Handle(const QByteArray &request);

    // Laid out like the reply to a read of registers 0 to 2.
    QByteArray UploadFrame() const;

    // Sensor time in milliseconds since start; live values and the wake cycle follow it.
    void SetClock(qint64 ms);
    // Off: always awake. On: awake for the wake time, then asleep for ten times the sleep time.
    void SetSleeping(bool on);
    // The n-th sensor on a shared line (from 0) differs from the first, as real ones do: raw
    // moisture 100 higher (5.00 % shown) and 20 mV less per place, and its wake cycle n wake
    // times behind, so that sensors on one line take turns awake.
    void SetLinePosition(int n);
    void SetFault(Fault fault);
    // Only requests whose first register (bytes 2 and 3) is listed meet the fault;
    // an empty list: every request, and with BadCrc the upload frame too.
    void SetFaultRegisters(const QList<int> &registers);

    quint8 Address() const;
    quint16 Mode() const;
    bool Awake() const;

private:
    bool IsForUs(const QByteArray &request) const;
    QByteArray Answer(const QByteArray &request);
    QByteArray Read(int start, int count) const;
    QByteArray Write(int reg, quint16 value, const QByteArray &echo);
    QByteArray Framed(quint8 address, const QByteArray &pdu, Fault fault) const;
    quint16 Register(int number) const;
    quint16 Moisture() const;
    int Drift(int amplitude, int periodSeconds) const;

    quint8 m_address;
    // Mode, wake time, sleep time, calibration items 1 to 8: stored at 0x0A01 onward.
    std::array<quint16, 11> m_params;
    qint64 m_clockMs = 0;
    bool m_sleeping = false;
    int m_linePosition = 0;
    Fault m_fault = Fault::None;
    QList<int> m_faultRegisters;
    bool m_gone = false;
};
