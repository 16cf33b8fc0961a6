#pragma once

#include "modbus/requestengine.h"
#include "sensor/calibration.h"
#include "sensor/deviceaddress.h"
#include "sensor/exchange.h"
#include "sensor/livereadings.h"
#include "sensor/parameters.h"
#include "session/portrouter.h"
#include "session/reconnector.h"

#include <memory>
#include <optional>

class Panel;
class SerialControl;

// The line and what the window does with it, without a widget: the port, its
// request engine, the window's exchange and the operations behind the buttons.
// Another user of the line (the finder) borrows it and gives it back; meanwhile
// polling pauses and the window hears nothing of it. The port given is each
// COMn's serial line; the router puts a COMn given a serial server on that instead.
class ToolSession
{
public:
    ToolSession(std::unique_ptr<SerialControl> port, Panel &panel);
    ~ToolSession();

    SerialControl &port() { return *m_port; }
    PortRouter &router() { return *m_port; }
    RequestEngine &engine() { return m_engine; }
    Exchange &exchange() { return m_exchange; }
    LiveReadings &liveReadings() { return m_liveReadings; }
    DeviceAddress &deviceAddress() { return m_deviceAddress; }
    Parameters &parameters() { return m_parameters; }
    Calibration &calibration() { return m_calibration; }
    Reconnector &reconnector() { return m_reconnector; }

    // The other users of the line, one at a time.
    enum class LineUser { Finder, Fleet, Provisioning };
    // False, and nothing changes, while another user has the line.
    bool borrowLine(LineUser user);
    // The port's settings, open state and receive threshold as they were when borrowed.
    void giveBackLine();
    bool lineLent() const { return m_user.has_value(); }
    std::optional<LineUser> lineUser() const { return m_user; }

private:
    std::unique_ptr<PortRouter> m_port;
    RequestEngine m_engine;
    Exchange m_exchange;
    // After the exchange: their decoders, registered with it, point back at them.
    LiveReadings m_liveReadings;
    DeviceAddress m_deviceAddress;
    Parameters m_parameters;
    Calibration m_calibration;
    Reconnector m_reconnector;

    std::optional<LineUser> m_user;
    bool m_wasOpen = false;
    QString m_settings;
    int m_rThreshold = 0;
    bool m_pollingEnabled = false;
};
