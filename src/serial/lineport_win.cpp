/*
 * Opens, waits on, reads and writes one byte line on Windows, which is either a COM port or a TCP
 * connection to a serial server. Both kinds keep their handle in m_handle, where -1 means closed,
 * and isServer() tells which calls apply to it. openServer() or openDevice() sets the handle,
 * waitReadable() waits for input, readDevice() takes it without waiting, and closeHandle() gives
 * the handle back. Waiting on a COM port already consumes bytes, so they stay in m_early until
 * readDevice() hands them out. A failed wait closes the port.
 */
#include "serial/lineport.h"

#include "serial/linesettings.h"
#include "serial/serialserver.h"

#include <QFile>

#include <winsock2.h>
#include <ws2tcpip.h>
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
    // Starts from the driver's current state, so that the DCB fields not assigned below keep their
    // values.
    if (!::GetCommState(port, &dcb))
        return false;
    dcb.BaudRate = DWORD(line.baudRate);
    dcb.ByteSize = BYTE(line.dataBits);
    dcb.fBinary = TRUE;
    // fParity turns parity checking on and Parity picks the kind: even parity gives TRUE with
    // EVENPARITY, no parity gives FALSE with NOPARITY.
    dcb.fParity = line.parity != QSerialPort::NoParity;
    dcb.Parity = line.parity == QSerialPort::EvenParity ? EVENPARITY
        : line.parity == QSerialPort::OddParity         ? ODDPARITY
        : line.parity == QSerialPort::MarkParity        ? MARKPARITY
        : line.parity == QSerialPort::SpaceParity       ? SPACEPARITY
                                                        : NOPARITY;
    dcb.StopBits = line.stopBits == QSerialPort::TwoStop ? TWOSTOPBITS
        : line.stopBits == QSerialPort::OneAndHalfStop  ? ONE5STOPBITS
                                                        : ONESTOPBIT;
    // No handshake may hold back output: with CTS or DSR flow control on, a device that leaves
    // those lines unconnected would stall writes.
    dcb.fOutxCtsFlow = FALSE;
    dcb.fOutxDsrFlow = FALSE;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    // XON/XOFF stays off because its control characters can also occur as ordinary bytes in binary
    // data.
    dcb.fOutX = FALSE;
    dcb.fInX = FALSE;
    return ::SetCommState(port, &dcb);
}

// ReadFile returns at once with what is there (MAXDWORD interval, no total).
bool ReadTimeout(HANDLE port, DWORD totalMs)
{
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    // With MAXDWORD here and a constant above zero, ReadFile waits up to totalMs for a first byte
    // and returns as soon as some arrive. With totalMs 0 it does not wait.
    timeouts.ReadTotalTimeoutMultiplier = totalMs == 0 ? 0 : MAXDWORD;
    timeouts.ReadTotalTimeoutConstant = totalMs;
    return ::SetCommTimeouts(port, &timeouts);
}

SOCKET Socket(qintptr handle)
{
    return SOCKET(handle);
}

// A connection to address by deadline (GetTickCount64's ms): its socket, or
// INVALID_SOCKET with error set (WSAETIMEDOUT when the time ran out).
SOCKET Connect(const addrinfo &address, ULONGLONG deadline, int &error)
{
    const SOCKET s = ::socket(address.ai_family, address.ai_socktype, address.ai_protocol);
    if (s == INVALID_SOCKET) {
        error = ::WSAGetLastError();
        return s;
    }
    // A non-blocking connect returns at once with WSAEWOULDBLOCK, which leaves the length of the
    // wait to WSAPoll and the deadline.
    u_long nonBlocking = 1;
    ::ioctlsocket(s, FIONBIO, &nonBlocking);
    error = 0;
    if (::connect(s, address.ai_addr, int(address.ai_addrlen)) != 0) {
        error = ::WSAGetLastError();
        if (error == WSAEWOULDBLOCK) {
            const ULONGLONG now = ::GetTickCount64();
            WSAPOLLFD connecting{s, POLLWRNORM, 0};
            // The times are unsigned, so a deadline already passed is caught first: deadline - now
            // would wrap to a huge number.
            const int ready = now >= deadline ? 0 : ::WSAPoll(&connecting, 1, INT(deadline - now));
            // Once the poll reports the socket, SO_ERROR puts the outcome of the connect into
            // error, 0 meaning connected.
            int size = sizeof error;
            if (ready == 0)
                error = WSAETIMEDOUT;
            else if (ready < 0 || ::getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&error), &size) != 0)
                error = ::WSAGetLastError();
        }
    }
    if (error != 0) {
        ::closesocket(s);
        return INVALID_SOCKET;
    }
    // Writes block again; reads look first how much waits (readWaiting).
    nonBlocking = 0;
    ::ioctlsocket(s, FIONBIO, &nonBlocking);
    // Each frame is written whole; Nagle's delay would only hold it back.
    const BOOL on = TRUE;
    ::setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&on), sizeof on);
    return s;
}

LineWait::Wait WaitServer(SOCKET server, qint64 timeoutUs)
{
    WSAPOLLFD readable{server, POLLRDNORM, 0};
    // Rounds up to whole milliseconds, so 1500 us waits 2 ms. The floor of 1 also keeps a negative
    // time-out from reaching WSAPoll, which would take it as no limit.
    const int ready = ::WSAPoll(&readable, 1, INT(std::max<qint64>(1, (timeoutUs + 999) / 1000)));
    if (ready == 0)
        return LineWait::TimedOut;
    u_long waiting = 0;
    // Readable with nothing to read: the server closed its end.
    if (ready < 0 || (readable.revents & (POLLERR | POLLNVAL))
        || ((readable.revents & POLLHUP) && ::ioctlsocket(server, FIONREAD, &waiting) == 0 && waiting == 0))
        return LineWait::Failed;
    // A server that hung up with bytes still unread also ends here, so its last bytes can be read
    // before a later wait fails.
    return LineWait::Readable;
}

qsizetype ReadServer(SOCKET server, char *into, qsizetype size)
{
    u_long waiting = 0;
    // The socket is blocking, so recv is called only when bytes are waiting. A closed connection
    // gives 0 here, and it is WaitServer() that reports the failure.
    if (::ioctlsocket(server, FIONREAD, &waiting) != 0 || waiting == 0)
        return 0;
    const int n = ::recv(server, into, int(std::min<qsizetype>(size, qsizetype(waiting))), 0);
    return n > 0 ? qsizetype(n) : 0;
}

} // namespace

bool LinePort::openServer(OpenFailureCause &cause)
{
    // Each successful WSAStartup needs one WSACleanup: the failure paths below call it themselves,
    // and an opened connection leaves it to closeHandle().
    WSADATA winsock{};
    if (::WSAStartup(MAKEWORD(2, 2), &winsock) != 0) {
        cause.kind = OpenFailureCause::Other;
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo *addresses = nullptr;
    const QByteArray service = QByteArray::number(m_tcpPort);
    if (::getaddrinfo(m_host.toUtf8().constData(), service.constData(), &hints, &addresses) != 0) {
        ::WSACleanup();
        cause.kind = OpenFailureCause::HostUnknown;
        return false;
    }
    // One deadline covers all addresses of the host together, so a name with several addresses
    // does not multiply the wait.
    const ULONGLONG deadline = ::GetTickCount64() + SerialServer::ConnectPatienceMs;
    SOCKET s = INVALID_SOCKET;
    int error = 0;
    // Tries the addresses in turn until one connects; a time-out ends the search. After other
    // errors the next address gets its chance, and error keeps the last one for the cause below.
    for (const addrinfo *address = addresses; address && s == INVALID_SOCKET && error != WSAETIMEDOUT;
         address = address->ai_next)
        s = Connect(*address, deadline, error);
    ::freeaddrinfo(addresses);
    if (s == INVALID_SOCKET) {
        ::WSACleanup();
        cause.kind = error == WSAECONNREFUSED ? OpenFailureCause::Refused
            : error == WSAETIMEDOUT           ? OpenFailureCause::NoConnection
                                              : OpenFailureCause::Other;
        // The detail is the patience in seconds for NoConnection, whose message has a place for
        // it, and otherwise the Winsock error number.
        cause.detail = cause.kind == OpenFailureCause::NoConnection ? QString::number(SerialServer::ConnectPatienceMs / 1000)
                                                                   : QString::number(error);
        return false;
    }
    m_handle = qintptr(s);
    return true;
}

bool LinePort::openDevice(const LineSettings &line, OpenFailureCause &cause)
{
    const std::wstring path = L"\\\\.\\" + m_opened.toStdWString();
    // Share mode 0 keeps the port exclusive: while this handle is open, other opens are denied.
    const HANDLE port = ::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    if (port == INVALID_HANDLE_VALUE) {
        cause.kind = KindOf(::GetLastError());
        return false;
    }
    // The zero time-out leaves the port in the state readDevice() relies on, where ReadFile
    // returns at once even with nothing received.
    if (!SetLine(port, line) || !ReadTimeout(port, 0)) {
        ::CloseHandle(port);
        cause.kind = OpenFailureCause::Other;
        return false;
    }
    ::PurgeComm(port, PURGE_RXCLEAR | PURGE_TXCLEAR);
    m_handle = reinterpret_cast<qintptr>(port);
    return true;
}

void LinePort::closeHandle()
{
    if (m_handle != -1 && isServer()) {
        ::closesocket(Socket(m_handle));
        ::WSACleanup();
    } else if (m_handle != -1) {
        ::CloseHandle(Handle(m_handle));
    }
    m_handle = -1;
    // Bytes kept from this connection must not show up as input of the next one.
    m_earlyCount = 0;
}

bool LinePort::writeAll(const char *bytes, qsizetype size)
{
    // A partial write counts as failure on both kinds of line; the caller does not learn how many
    // bytes went out.
    if (isServer())
        return ::send(Socket(m_handle), bytes, int(size), 0) == int(size);
    DWORD written = 0;
    return ::WriteFile(Handle(m_handle), bytes, DWORD(size), &written, nullptr) && written == DWORD(size);
}

// The wait is a read that returns with the first bytes or at the time-out.
LineWait::Wait LinePort::waitReadable(qint64 timeoutUs)
{
    if (m_handle == -1)
        return Failed;
    // Bytes from an earlier wait must be taken first: another read into m_early would overwrite
    // them.
    if (m_earlyCount > 0)
        return Readable;
    if (isServer()) {
        const Wait wait = WaitServer(Socket(m_handle), timeoutUs);
        if (wait == Failed)
            closeDevice();
        return wait;
    }
    // Rounds up with a floor of 1 ms, since 0 would make ReadTimeout() choose reads that do not
    // wait at all.
    const DWORD ms = DWORD(std::max<qint64>(1, (timeoutUs + 999) / 1000));
    DWORD read = 0;
    const bool done = ReadTimeout(Handle(m_handle), ms)
        && ::ReadFile(Handle(m_handle), m_early, sizeof m_early, &read, nullptr);
    // Restored whether or not the read worked, because readDevice() must not wait.
    ReadTimeout(Handle(m_handle), 0);
    if (!done) {
        closeDevice();
        return Failed;
    }
    m_earlyCount = qsizetype(read);
    // A read that succeeds with no bytes is how the time-out shows itself.
    return read > 0 ? Readable : TimedOut;
}

qsizetype LinePort::readDevice(char *into, qsizetype size)
{
    if (m_handle == -1)
        return 0;
    if (isServer())
        return ReadServer(Socket(m_handle), into, size);
    // Kept bytes are older than those in the driver, so they go first. With 5 kept and room for 2,
    // 2 are copied, the other 3 move to the front and m_earlyCount becomes 3. The ranges may
    // overlap, hence memmove.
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
