/*
 * Feeds address list texts to ReadAddressList, then passes each accepted list to AddressListText
 * and compares the text that comes back, which may be shorter than the input. Refused texts must
 * give an empty optional.
 */
#include "sensor/addresslist.h"

#include <QtTest>

// The address list grammar of kx4816n-cli --address and the 多传感器 box, read and written back.
class TestAddressList : public QObject
{
    Q_OBJECT

private slots:
    void reads_data();
    void reads();
    void refuses_data();
    void refuses();
};

void TestAddressList::reads_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("addresses");
    QTest::addColumn<QString>("written");
    QTest::newRow("one") << "3" << QList<int>{3} << "3";
    QTest::newRow("list and range") << "3,5,7-12" << QList<int>{3, 5, 7, 8, 9, 10, 11, 12} << "3,5,7-12";
    // Two neighbours stay separate items, so 5 - 6 comes back as 5,6, while the 3,4,5 of the next
    // row folds into 3-5.
    QTest::newRow("blanks") << " 3 , 5 - 6" << QList<int>{3, 5, 6} << "3,5,6";
    QTest::newRow("order kept") << "9,3,4,5" << QList<int>{9, 3, 4, 5} << "9,3-5";
    QTest::newRow("bounds") << "1,250" << QList<int>{1, 250} << "1,250";
}

void TestAddressList::reads()
{
    QFETCH(QString, text);
    QFETCH(QList<int>, addresses);
    QFETCH(QString, written);
    const std::optional<QList<quint8>> read = ReadAddressList(text);
    QVERIFY(read);
    QList<int> numbers;
    // Widened to int so that the list compares with the column's type.
    for (const quint8 address : *read)
        numbers << address;
    QCOMPARE(numbers, addresses);
    QCOMPARE(AddressListText(*read), written);
}

void TestAddressList::refuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << "";
    QTest::newRow("zero") << "0";
    QTest::newRow("beyond 250") << "251";
    // The range 2-4 contains the 3 already listed, so a repeat hidden inside a range refuses the
    // whole text.
    QTest::newRow("twice") << "3,2-4";
    QTest::newRow("backwards") << "12-7";
    QTest::newRow("two dashes") << "1-2-3";
    QTest::newRow("empty item") << "3,,5";
    QTest::newRow("hex") << "0x10";
}

void TestAddressList::refuses()
{
    QFETCH(QString, text);
    QVERIFY(!ReadAddressList(text));
}

QTEST_GUILESS_MAIN(TestAddressList)
#include "tst_addresslist.moc"
