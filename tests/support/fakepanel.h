#pragma once

#include "sensor/panel.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <array>

// The window's boxes as plain texts, for tests of the handlers without widgets.
// Messages are recorded, never shown.
class FakePanel : public Panel
{
public:
    QHash<Box, QString> texts;
    std::array<QString, 16> values;
    std::array<bool, 16> black{};
    QString record;
    QHash<Counter, QString> counters{{Counter::lblCounter, QStringLiteral("0")},
                                     {Counter::lblErrCounter, QStringLiteral("0")}};
    QList<Lamp> lamps; // every bring-to-front, in order
    QList<Message> messages;

    FakePanel() { values.fill(QStringLiteral("0")); }

    QString text(Box box) const override { return texts.value(box); }
    void setText(Box box, const QString &text) override { texts.insert(box, text); }
    QString value(int index) const override { return values.at(std::size_t(index)); }
    void setValue(int index, const QString &text) override { values.at(std::size_t(index)) = text; }
    void setValueBlack(int index) override { black.at(std::size_t(index)) = true; }
    void appendRecord(const QString &text) override { record += text; }
    void clearRecord() override { record.clear(); }
    QString counter(Counter counter) const override { return counters.value(counter); }
    void setCounter(Counter counter, const QString &caption) override { counters.insert(counter, caption); }
    void bringToFront(Lamp lamp) override { lamps << lamp; }
    void showMessage(const Message &message) override { messages << message; }

    // The request boxes as the rigs start them: a live read of unit 1, once a
    // second, and an address change from 1 to 2.
    void fillRequestBoxes()
    {
        setText(Box::txtStationID, QStringLiteral("1"));
        setText(Box::txtFunID, QStringLiteral("3"));
        setText(Box::txtStartID, QStringLiteral("0"));
        setText(Box::txtDataLength, QStringLiteral("6"));
        setText(Box::txtTimerSet, QStringLiteral("1000"));
        setText(Box::txtSetID_0, QStringLiteral("1"));
        setText(Box::txtSetID_1, QStringLiteral("2"));
    }

    Lamp lamp() const { return lamps.isEmpty() ? Lamp::imgNotConnected : lamps.last(); }
    QStringList messageTexts() const
    {
        QStringList list;
        for (const Message &m : messages)
            list << m.text;
        return list;
    }
};
