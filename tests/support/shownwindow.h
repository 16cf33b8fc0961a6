#pragma once

#include "fakeserialcontrol.h"
#include "app/frmmain.h"

#include <QtTest>

#include <memory>

// The real window on a fake port, loaded and shown as at start-up; any message
// box fails the test.
struct ShownWindow
{
    FakeSerialControl *port = new FakeSerialControl;
    FrmMain window{std::unique_ptr<SerialControl>(port)};

    ShownWindow()
    {
        window.setMessageShower([](const Message &) { QFAIL("no box expected"); });
        window.Form_Load();
        window.show();
    }
};
