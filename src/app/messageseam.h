#pragma once

#include "sensor/panel.h"

#include <functional>

// The one way the program shows a modal message. A modal box runs a nested
// event loop, so timer ticks and port events go on while it is open; a box
// asked for while another is open is dropped rather than stacked on top.
// Tests replace the shower with a recorder.
class MessageSeam
{
public:
    using Shower = std::function<void(const Message &)>;

    explicit MessageSeam(Shower shower);

    void setShower(Shower shower);
    void show(const Message &message);

private:
    Shower m_shower;
    bool m_open = false;
};
