#pragma once

#include "sensor/exchange.h"
#include "fakepanel.h"
#include "fakeserialcontrol.h"
#include "sensor/replyregisters.h"

#include <QList>
#include <QtTest>

#include <functional>

inline const QString ClosedPortMessage = QStringLiteral("打开串口出错，请确定串口是否已被占用");

// A fake panel that can act while its message box is open, as a modal box lets events run.
class RigPanel : public FakePanel
{
public:
    std::function<void()> whileMessageOpen;

    void showMessage(const Message &message) override
    {
        FakePanel::showMessage(message);
        if (whileMessageOpen)
            whileMessageOpen();
    }
};

// A real exchange between a fake port and a fake panel holding the window's default texts.
struct SensorRig
{
    FakeSerialControl port;
    RigPanel panel;
    RequestEngine engine{port};
    Exchange exchange{engine, port, panel};
    QList<ReceivedFrame> frames; // every frame handed on, in order

    explicit SensorRig(bool open = true)
    {
        QObject::connect(&exchange, &Exchange::frameReceived, &exchange,
                         [this](const ReceivedFrame &frame) { frames << frame; });
        exchange.setClock([] { return QDateTime(QDate(2026, 12, 31), QTime(5, 6, 7)); });
        if (open)
            port.setPortOpen(true);
        port.calls.clear();
        panel.fillRequestBoxes();
        panel.setText(Box::txtCommand, QStringLiteral("old request"));
        panel.values[12] = QStringLiteral("352");
        panel.values[13] = QStringLiteral("2352");
        panel.values[14] = QStringLiteral("100.00");
        panel.values[15] = QStringLiteral("123.24");
    }

    // Remembers the state that a refused operation must leave as it is.
    void snapshot()
    {
        m_texts = panel.texts;
        m_values = panel.values;
        m_counters = panel.counters;
        m_kind = exchange.RequestKind();
        m_threshold = port.RThreshold();
        port.calls.clear();
    }

    // The one message and, since the snapshot, no other change at all.
    void verifyOnlyMessage(const QString &message) const
    {
        QCOMPARE(panel.messageTexts(), QStringList{message});
        QCOMPARE(panel.messages.first().title, QString());
        QCOMPARE(panel.texts, m_texts);
        QCOMPARE(panel.values, m_values);
        QCOMPARE(panel.counters, m_counters);
        QCOMPARE(panel.black, (std::array<bool, 16>{}));
        QVERIFY(panel.lamps.isEmpty());
        QCOMPARE(exchange.RequestKind(), m_kind);
        QCOMPARE(port.RThreshold(), m_threshold);
        QVERIFY(port.calls.isEmpty());
        QVERIFY(port.written.isEmpty());
    }

    QString sentHex() const
    {
        return port.written.isEmpty() ? QString() : QString::fromLatin1(port.written.last().toHex(' ').toUpper());
    }
    void reply(const char *hex) { port.receive(QByteArray::fromHex(hex)); }
    // Bytes below the receive threshold (an exception reply, a partial one) are
    // read at once, the way the request's time-out reads them, yet the request
    // goes on waiting: no test waits for a time-out it does not test.
    void readWaiting()
    {
        if (port.waitingCount() > 0)
            port.raise(SerialControl::EventReceive);
    }
    // Each frame handed on: "+" and its word when good, "-" and its word when not.
    QStringList words() const
    {
        QStringList list;
        for (const ReceivedFrame &frame : frames)
            list << (frame.good ? QLatin1Char('+') : QLatin1Char('-')) + frame.verdict;
        return list;
    }

private:
    QHash<Box, QString> m_texts;
    std::array<QString, 16> m_values;
    QHash<Counter, QString> m_counters;
    qint16 m_kind = 0;
    int m_threshold = 0;
};

// A function-03 reply of these registers for the decoders alone: its CRC is no good,
// so no request would take it.
inline QByteArray ReadReply(const QList<quint16> &registers)
{
    QByteArray reply = QByteArray::fromHex("0103");
    reply.append(char(registers.size() * 2));
    for (quint16 value : registers) {
        reply.append(char(value >> 8));
        reply.append(char(value & 0xFF));
    }
    return reply + QByteArray::fromHex("0000");
}

// "box:text" per write, in order, for readable comparisons of decoder results.
inline QStringList WriteTexts(const ValueWrites &writes)
{
    QStringList texts;
    for (const ValueWrite &write : writes.texts)
        texts << QString::number(write.index) + QLatin1Char(':') + write.text;
    return texts;
}
