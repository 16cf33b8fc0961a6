/*
 * Waits on a timer after a line error until the lost device can be opened again. onComm() notes
 * the COMn and starts the timer; each look() compares the device now behind that number with the
 * identity given to noteOpen(). Without an identity no wait begins.
 */
#include "session/reconnector.h"

#include "serial/portresolver.h"
#include "serial/serialcontrol.h"

Reconnector::Reconnector(SerialControl &port, QObject *parent)
    : QObject(parent)
    , m_port(port)
    , m_identify([](int number) { return DeviceIdentity(number); })
{
    m_look.setInterval(LookIntervalMs);
    connect(&m_look, &QTimer::timeout, this, &Reconnector::look);
    connect(&m_port, &SerialControl::OnComm, this, &Reconnector::onComm);
}

void Reconnector::setEnabled(bool enabled)
{
    m_enabled = enabled;
    if (!enabled)
        m_look.stop();
}

void Reconnector::setSuspended(bool suspended)
{
    m_suspended = suspended;
    if (suspended)
        m_look.stop();
}

void Reconnector::noteOpen(const QString &identity)
{
    m_identity = identity;
    m_look.stop();
}

void Reconnector::setIdentify(Identify identify)
{
    m_identify = std::move(identify);
}

void Reconnector::setLookInterval(int milliseconds)
{
    m_look.setInterval(milliseconds);
}

void Reconnector::onComm()
{
    if (m_port.CommEvent() != SerialControl::EventLineError || !m_enabled || m_suspended || m_identity.isEmpty())
        return;
    m_number = m_port.CommPort();
    m_look.start();
    emit lost();
}

void Reconnector::look()
{
    // The operator has chosen or opened a port meanwhile: theirs to keep.
    if (m_port.PortOpen() || m_port.CommPort() != m_number) {
        m_look.stop();
        return;
    }
    // The identity is compared first, so another device under the same COMn is not opened. A
    // failed opening leaves the timer running for the next look.
    if (m_identify(m_number) != m_identity || !m_port.setPortOpen(true))
        return;
    m_look.stop();
    emit reconnected();
}
