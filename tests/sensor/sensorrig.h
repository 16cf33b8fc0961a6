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
    Exchange exchange{port, panel};

    explicit SensorRig(bool open = true)
    {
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

private:
    QHash<Box, QString> m_texts;
    std::array<QString, 16> m_values;
    QHash<Counter, QString> m_counters;
    qint16 m_kind = 0;
    int m_threshold = 0;
};

// The reply to a function-03 read of these registers, with a CRC no decoder looks at.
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
