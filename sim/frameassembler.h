#pragma once

#include <QByteArray>
#include <QList>

// Cuts the byte stream from the master into 8-byte requests. Where no CRC lines
// up it drops one byte at a time, so a stray byte costs one request, not the line.
class FrameAssembler
{
public:
    static constexpr int RequestLength = 8;

    struct Result
    {
        QList<QByteArray> frames;
        QByteArray dropped;
    };

    Result Feed(const QByteArray &bytes);

private:
    QByteArray m_pending;
};
