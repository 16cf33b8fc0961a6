#pragma once

#include <QString>

#include <utility>

// The window as the handlers see it: boxes read and written by name, the
// counters, the upload record, the link lamp and modal messages. The window
// implements it; tests may use the window itself or a fake.

enum class Box {
    txtStationID,
    txtFunID,
    txtStartID,
    txtDataLength,
    txtTimerSet,
    txtCommand,
    txtState,
    txtSetID_0,
    txtSetID_1,
};

enum class Counter {
    lblCounter,    // reads sent
    lblErrCounter, // serial events received
};

enum class Lamp {
    imgNotConnected, // red
    ImgYellow,
    imgConnected, // green
};

struct Message
{
    Message(QString text = {}, QString title = {}, bool warning = false, QString detail = {})
        : text(std::move(text))
        , title(std::move(title))
        , warning(warning)
        , detail(std::move(detail))
    {
    }

    QString text;
    QString title;        // empty: the application's name
    bool warning = false; // exclamation icon
    QString detail;       // shown under the text on request; empty: none
};

class Panel
{
public:
    virtual ~Panel() = default;

    virtual QString text(Box box) const = 0;
    virtual void setText(Box box, const QString &text) = 0;

    // txtValue(0) to txtValue(15)
    virtual QString value(int index) const = 0;
    virtual void setValue(int index, const QString &text) = 0;
    virtual void setValueBlack(int index) = 0;

    // txtUp, the upload record: lines are appended at its end.
    virtual void appendRecord(const QString &text) = 0;
    virtual void clearRecord() = 0;

    virtual QString counter(Counter counter) const = 0;
    virtual void setCounter(Counter counter, const QString &caption) = 0;

    virtual void bringToFront(Lamp lamp) = 0;

    // Modal: returns once the operator has closed the box.
    virtual void showMessage(const Message &message) = 0;
};
