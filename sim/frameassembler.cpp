/*
 * Holds back unfinished input between calls, so a request split over two reads is still found; at
 * most seven bytes wait after a call.
 */
#include "frameassembler.h"

#include "rtu.h"

FrameAssembler::Result FrameAssembler::Feed(const QByteArray &bytes)
{
    Result result;
    m_pending += bytes;
    while (m_pending.size() >= RequestLength) {
        const QByteArray candidate = m_pending.left(RequestLength);
        if (HasValidCrc(candidate)) {
            result.frames.append(candidate);
            m_pending.remove(0, RequestLength);
        } else {
            result.dropped.append(m_pending.at(0));
            m_pending.remove(0, 1);
        }
    }
    return result;
}
