/*
 * Tests reading a sensor's address and giving it a new one, from the button click through the
 * request bytes to the address boxes. A change first passes a fixed series of input checks, and a
 * refusal must leave panel, request and port as they were. Once a request is out, the port
 * delivers a reply, and the exchange decides whether it answers that request before a box may
 * move. ReplyAddress, which picks the address byte out of a reply, is also tested alone.
 */
#include "sensor/deviceaddress.h"
#include "frames.h"
#include "sensorrig.h"

#include <QtTest>

namespace {

const QString PresentMessage = QStringLiteral("你输入的原设备地址格式有误!");
const QString NewMessage = QStringLiteral("你输入的目标设备地址格式有误!");
const QString ZeroMessage = QStringLiteral("请指定正确的设备地址，正确值范围为1-250");
// Differs from ZeroMessage only by the final exclamation mark, so the refusal rows can tell which
// of the two checks answered.
const QString NewRangeMessage = QStringLiteral("请指定正确的设备地址，正确值范围为1-250!");
const QString PresentRangeMessage = QStringLiteral("请指定正确的原设备地址，正确值范围为1-255!");

struct AddressRig : SensorRig
{
    DeviceAddress address{exchange, panel};

    using SensorRig::SensorRig;
};

} // namespace

class TestDeviceAddress : public QObject
{
    Q_OBJECT

private slots:
    void readAddress_data();
    void readAddress();
    void change_data();
    void change();
    void changeRefusals_data();
    void changeRefusals();
    void replyAddress_data();
    void replyAddress();
    void shortReplyKeepsBoxes_data();
    void shortReplyKeepsBoxes();
};

void TestDeviceAddress::readAddress_data()
{
    QTest::addColumn<bool>("open");
    QTest::addColumn<Lamp>("lamp");
    QTest::newRow("open port") << true << Lamp::imgConnected;
    QTest::newRow("closed port") << false << Lamp::imgNotConnected;
}

void TestDeviceAddress::readAddress()
{
    QFETCH(bool, open);
    QFETCH(Lamp, lamp);
    AddressRig rig(open);
    rig.address.cmdReadAdd_Click();

    QCOMPARE(rig.panel.text(Box::txtCommand), QStringLiteral("FA 03 00 00 00 01 91 81 "));
    QCOMPARE(rig.port.written.size(), open ? 1 : 0);
    // The whole reply to a one-register read is awaited; a closed port awaits nothing.
    QCOMPARE(rig.port.RThreshold(), open ? 7 : 0);
    // The request text and the kind are set even when the port is closed, and no message appears;
    // the lamp alone reports the closed port.
    QCOMPARE(rig.exchange.RequestKind(), qint16(6));
    QCOMPARE(rig.panel.lamp(), lamp);
    QVERIFY(rig.panel.messages.isEmpty());
}

void TestDeviceAddress::change_data()
{
    QTest::addColumn<QString>("present");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("sent");
    QTest::newRow("1 to 2") << "1" << "2" << "01 06 0B 00 00 02 0A 2F";
    // Fractions are dropped before the bytes are built, so 1.9 and 2.7 send the same request as 1
    // and 2.
    QTest::newRow("1.9 to 2.7 round down") << "1.9" << "2.7" << "01 06 0B 00 00 02 0A 2F";
    QTest::newRow("250 to 3") << "250" << "3" << "FA 06 0B 00 00 03 DE 64";
    QTest::newRow("new 250") << "1" << "250" << "01 06 0B 00 00 FA";
    // The upper bound applies to the whole part: 250.9 counts as 250 and passes, while 251 is
    // refused below.
    QTest::newRow("new 250.9") << "1" << "250.9" << "01 06 0B 00 00 FA";
    // The present address may go up to 255, although a new one must stop at 250.
    QTest::newRow("present 255") << "255" << "1" << "FF 06 0B 00 00 01";
}

void TestDeviceAddress::change()
{
    QFETCH(QString, present);
    QFETCH(QString, next);
    QFETCH(QString, sent);
    AddressRig rig;
    rig.panel.setText(Box::txtSetID_0, present);
    rig.panel.setText(Box::txtSetID_1, next);
    rig.address.cmdChangeID_Click();

    QCOMPARE(rig.sentHex().left(sent.size()), sent);
    // Six bytes are the sensor's own short reply. The standard echo has eight, so waiting for that
    // length would leave the short reply unread until the time-out.
    QCOMPARE(rig.port.RThreshold(), 6);
    QCOMPARE(rig.exchange.ReplyLength(), qint16(6));
    QCOMPARE(rig.exchange.RequestKind(), qint16(5));
    QVERIFY(rig.panel.messages.isEmpty());
}

void TestDeviceAddress::changeRefusals_data()
{
    QTest::addColumn<QString>("present");
    QTest::addColumn<QString>("next");
    QTest::addColumn<QString>("message");
    // The rows with two wrong inputs pin the order of the checks: present a number, new a number,
    // either one zero, new above 250, present outside 1-255, new below zero.
    QTest::newRow("present empty") << "" << "2" << PresentMessage;
    QTest::newRow("present abc wins over a wrong new") << "abc" << "x" << PresentMessage;
    QTest::newRow("new not a number") << "1" << "x" << NewMessage;
    QTest::newRow("number tests before zero test") << "0" << "x" << NewMessage;
    QTest::newRow("present 0") << "0" << "2" << ZeroMessage;
    // 0.4 rounds down to 0 and gets the zero message, whereas -0.4 further below rounds down to -1
    // and gets a range message.
    QTest::newRow("present 0.4") << "0.4" << "2" << ZeroMessage;
    QTest::newRow("new 0") << "1" << "0" << ZeroMessage;
    QTest::newRow("new 0.4") << "1" << "0.4" << ZeroMessage;
    QTest::newRow("zero test before upper bound") << "0" << "251" << ZeroMessage;
    QTest::newRow("new 251") << "1" << "251" << NewRangeMessage;
    QTest::newRow("upper bound before present range") << "300" << "251" << NewRangeMessage;
    QTest::newRow("present 256") << "256" << "2" << PresentRangeMessage;
    QTest::newRow("present -1") << "-1" << "2" << PresentRangeMessage;
    QTest::newRow("present range before new below 0") << "-0.4" << "-1" << PresentRangeMessage;
    QTest::newRow("new -1") << "1" << "-1" << NewRangeMessage;
    QTest::newRow("new -0.4") << "1" << "-0.4" << NewRangeMessage;
}

void TestDeviceAddress::changeRefusals()
{
    QFETCH(QString, present);
    QFETCH(QString, next);
    QFETCH(QString, message);
    AddressRig rig;
    // Kind 1 is neither the 5 of a change nor the 6 of an address read, so a refusal that still
    // set the kind would show up.
    rig.exchange.setRequestKind(1);
    rig.panel.setText(Box::txtSetID_0, present);
    rig.panel.setText(Box::txtSetID_1, next);
    rig.snapshot();
    rig.address.cmdChangeID_Click();
    rig.verifyOnlyMessage(message);
}

void TestDeviceAddress::replyAddress_data()
{
    QTest::addColumn<bool>("change"); // else an address read
    QTest::addColumn<QString>("present");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("address"); // empty: both boxes keep their texts
    // The read is sent to FA, yet the answer comes from 05: a reply to this request is accepted
    // from another address, and that address is the result.
    QTest::newRow("read: the answering address")
        << false << "1" << WithCrc(QByteArray::fromHex("0503020001")) << "5";
    // Its CRC does not match, so the 42 in its first byte must not reach the boxes.
    QTest::newRow("read: a damaged exception reply from 42")
        << false << "1" << QByteArray::fromHex("2A8302112233") << QString();
    QTest::newRow("read: reply of another function")
        << false << "1" << WithCrc(QByteArray::fromHex("0504020001")) << QString();
    // Both forms of the reply must give 2, though the new address is at index 3 here and in the
    // sixth byte of the standard echo in the next row.
    QTest::newRow("change: the sensor's own reply, new address at index 3")
        << true << "9" << WithCrc(QByteArray::fromHex("09060B02")) << "2";
    QTest::newRow("change: the standard echo")
        << true << "9" << WithCrc(QByteArray::fromHex("09060B000002")) << "2";
    // The request asked for address 2, so a sound echo that names 3 does not confirm it.
    QTest::newRow("change: an echo of another address")
        << true << "9" << WithCrc(QByteArray::fromHex("09060B000003")) << QString();
    // The stray byte brings the five-byte exception reply up to the threshold of six. Taken for a
    // change reply, its byte at index 3, C3, would put 195 in the boxes.
    QTest::newRow("change: exception reply and a stray byte")
        << true << "1" << QByteArray::fromHex("018602C3A100") << QString();
}

// Only a good reply to the pending request moves the address boxes.
void TestDeviceAddress::replyAddress()
{
    QFETCH(bool, change);
    QFETCH(QString, present);
    QFETCH(QByteArray, reply);
    QFETCH(QString, address);
    AddressRig rig;
    rig.panel.setText(Box::txtSetID_0, present);
    rig.panel.setText(Box::txtSetID_1, QStringLiteral("2"));
    // Kept before the click, because the station box must either follow the new address or hold
    // this text.
    const QString station = rig.panel.text(Box::txtStationID);
    if (change)
        rig.address.cmdChangeID_Click();
    else
        rig.address.cmdReadAdd_Click();
    rig.port.receive(reply);
    // The damaged exception reply has six bytes, one short of the read's threshold of seven, so
    // without this call it would still be waiting when the boxes are compared.
    rig.readWaiting();

    QCOMPARE(rig.panel.text(Box::txtSetID_0), address.isEmpty() ? present : address);
    QCOMPARE(rig.panel.text(Box::txtStationID), address.isEmpty() ? station : address);
}

void TestDeviceAddress::shortReplyKeepsBoxes_data()
{
    QTest::addColumn<QByteArray>("received");
    QTest::addColumn<int>("index");
    QTest::newRow("nothing, first byte") << QByteArray() << 0;
    QTest::newRow("three bytes, fourth byte") << QByteArray::fromHex("010602") << 3;
}

void TestDeviceAddress::shortReplyKeepsBoxes()
{
    QFETCH(QByteArray, received);
    QFETCH(int, index);
    // A reply that ends just before the wanted index gives no address. One more byte, 09, lands
    // exactly on that index and gives "9".
    QCOMPARE(ReplyAddress(received, index), std::nullopt);
    QCOMPARE(ReplyAddress(received + QByteArray(1, '\x09'), index), std::optional<QString>(QStringLiteral("9")));
}

QTEST_GUILESS_MAIN(TestDeviceAddress)
#include "tst_deviceaddress.moc"
