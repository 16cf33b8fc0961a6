#pragma once

#include "modbus/requestframe.h"

#include <QByteArray>
#include <QList>
#include <QtGlobal>

// Every sensor answers a request to this address, under its own address.
constexpr quint8 AnyAddress = 250;

// The shapes a good reply takes.
enum class ReplyForm : quint8 {
    Read,          // address, function, byte count 2 x n, the n registers, CRC
    Echo,          // the request's function, register and value again, under the answering address
    AddressChange, // the echo, or the sensor's own 6- or 7-byte reply with the new address at index 3
};

// What a good reply to one request must be.
struct Expectation
{
    RequestFrame request;
    ReplyForm form = ReplyForm::Read;

    quint8 address() const { return request.bytes[0]; }
    quint8 function() const { return request.bytes[1]; }
    // A request to 250 takes a reply from any device address.
    bool anyAddress() const { return address() == AnyAddress; }
    // The longest good reply.
    int length() const;
    // The shortest good reply.
    int shortest() const { return form == ReplyForm::AddressChange ? 6 : length(); }
};

// Function 06 (and the other writes) expects its echo, anything else a read's reply.
Expectation ExpectReply(const RequestFrame &request);
Expectation ExpectAddressChange(const RequestFrame &request);

// What one piece of what came off the line is. The failures carry a code; the
// front ends choose their words.
enum class Verdict : quint8 {
    Incomplete,      // may still become the frame awaited: wait
    Good,            // the reply awaited
    Exception,       // the awaited device's exception reply
    BadCrc,          // as long as the reply awaited, but its CRC does not hold
    ForeignAddress,  // a sound frame from another device address
    ForeignFunction, // a sound frame of another function
    ForeignCount,    // a sound reply with another byte count
    EchoDiffers,     // a sound echo of another register or value
    CutShort,        // the start of a reply that the line's silence or the time-out ended
    Noise,           // bytes that make no frame
    NoAnswer,        // nothing came before the time-out
    Late,            // a sound reply to a request whose time was over
    Unrequested,     // a sound frame while no request waited
    Upload,          // a frame the sensor sent unasked
};

struct Judgement
{
    Verdict verdict = Verdict::Incomplete;
    // The frame's bytes at the start of what was judged; Incomplete: the length
    // it needs at least; 0 when nothing at the start makes a sound frame.
    int length = 0;
    quint8 exceptionCode = 0;
};

// Whether bytes[offset + length - 2] and the byte after hold the CRC-16/MODBUS
// of the bytes before them from offset, low-order byte first. False for a range
// that does not lie within bytes or is shorter than 3 bytes.
bool CrcHolds(const QByteArray &bytes, qsizetype offset, qsizetype length);

// Judges the frame at the start of bytes against what the pending request awaits:
// Good, Exception, Incomplete, or what is wrong with a frame whose own CRC holds
// (BadCrc for one of the awaited length that fails it). Length 0 with a failing
// verdict: the start is no sound frame at all. Bytes behind the frame are not
// looked at.
Judgement Judge(const Expectation &expected, const QByteArray &bytes, qsizetype offset = 0);

// The length of a sound frame of any device at offset: an exception reply, a
// read's reply by its byte count, a write's echo; 0 when none begins there.
int SoundFrameAt(const QByteArray &bytes, qsizetype offset);

// The 11-byte frame the sensor sends by itself: function 03, byte count 6, three registers.
constexpr int UploadFrameLength = 11;
bool UploadFrameAt(const QByteArray &bytes, qsizetype offset);

// The register values of a good function-03 reply, high byte first.
QList<quint16> ReplyWords(const QByteArray &reply);
