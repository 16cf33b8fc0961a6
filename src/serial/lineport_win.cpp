#include "serial/lineport.h"

#include "serial/linesettings.h"

#include <windows.h>

#include <algorithm>
#include <cstring>

namespace {

HANDLE Handle(qintptr handle)
{
    return reinterpret_cast<HANDLE>(handle);
}

OpenFailureCause::Kind KindOf(DWORD error)
{
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
        return OpenFailureCause::NoSuchComPort;
    // A COM port admits one program at a time: access denied means another holds it.
    case ERROR_ACCESS_DENIED:
        return OpenFailureCause::InUse;
    default:
        return OpenFailureCause::Other;
    }
}

bool SetLine(HANDLE port, const LineSettings &line)
{
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    if (!::GetCommState(port, &dcb))
        return false;
    dcb.BaudRate = DWORD(line.baudRate);
    dcb.ByteSize = BYTE(line.dataBits);
    dcb.fBinary = TRUE;
    dcb.fParity = line.parity != QSerialPort::NoParity;
    dcb.Parity = line.parity == QSerialPort::EvenParity ? EVENPARITY
        : line.parity == QSerialPort::OddParity         ? ODDPARITY
        : line.parity == QSerialPort::MarkParity        ? MARKPARITY
        : line.parity == QSerialPort::SpaceParity       ? SPACEPARITY
                                                        : NOPARITY;
    dcb.StopBits = line.stopBits == QSerialPort::TwoStop ? TWOSTOPBITS
        : line.stopBits == QSerialPort::OneAndHalfStop  ? ONE5STOPBITS
                                                        : ONESTOPBIT;
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    return ::SetCommState(port, &dcb);
}

// ReadFile returns at once with what is there (MAXDWORD interval, no total).
bool ReadTimeout(HANDLE port, DWORD totalMs)
{
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    timeouts.ReadTotalTimeoutMultiplier = totalMs == 0 ? 0 : MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = totalMs;
    return ::SetCommTimeouts(port, &timeouts);
}

} // namespace

bool LinePort::openDevice(const LineSettings &line, OpenFailureCause &cause)
{
    const std::wstring path = L"\\\\.\\" + m_opened.toStdWString();
    const HANDLE port = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        cause.kind = KindOf(::GetLastError());
        return false;
    }
    if (!SetLine(port, line) || !ReadTimeout(port, 0)) {
        ::CloseHandle(port);
        cause.kind = OpenFailureCause::Other;
        return false;
    }
    ::PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
    m_handle = reinterpret_cast<qintptr>(port);
    return true;
}

void LinePort::closeDevice()
{
    if (m_handle != -1)
        ::CloseHandle(Handle(m_handle));
    m_handle = -1;
    m_earlyCount = 0;
}

bool LinePort::writeAll(const char *bytes, qsizetype size)
{
    DWORD written = 0;
    return ::WriteFile(Handle(m_handle), bytes, DWORD(size), &written, nullptr) && written == DWORD(size);
}

// The wait is a read that returns with the first bytes or at the time-out.
LineWait::Wait LinePort::waitReadable(qint64 timeoutUs)
{
    if (m_handle == -1)
        return Failed;
    if (m_earlyCount > 0)
        return Readable;
    const DWORD ms = DWORD(std::max<qint64>(1, (timeoutUs + 999) / 1000));
    DWORD read = 0;
    const bool done = ReadTimeout(Handle(m_handle), ms)
        && ::ReadFile(Handle(m_handle), m_early, sizeof m_early, &read, nullptr);
    ReadTimeout(Handle(m_handle), 0);
    if (!done) {
        closeDevice();
        return Failed;
    }
    m_earlyCount = qsizetype(read);
    return read > 0 ? Readable : TimedOut;
}

qsizetype LinePort::readWaiting(char *into, qsizetype size)
{
    if (m_handle == -1)
        return 0;
    if (m_earlyCount > 0) {
        const qsizetype n = std::min(size, m_earlyCount);
        std::memcpy(into, m_early, std::size_t(n));
        std::memmove(m_early, m_early + n, std::size_t(m_earlyCount - n));
        m_earlyCount -= n;
        return n;
    }
    DWORD read = 0;
    if (!::ReadFile(Handle(m_handle), into, DWORD(size), &read, nullptr))
        return 0;
    return qsizetype(read);
}
