/*
 * Checks how the sensor code turns text into numbers and bytes: which texts count as a number,
 * what becomes of values beyond the range of a double, how ties round, and which byte a text
 * yields in a request. Qt Test runs each slot that has a _data partner once per row, and the slot
 * fetches its columns by name. The functions under test are called directly on the row's values,
 * so the cases need no fixture and no order among themselves.
 */
#include "sensor/numberrules.h"

#include <QtTest>

#include <cmath>

class TestNumberRules : public QObject
{
    Q_OBJECT

private slots:
    void readsAsNumber_data();
    void readsAsNumber();
    void outOfRangeReadsAsInfinityOrZero_data();
    void outOfRangeReadsAsInfinityOrZero();
    void singleIsRoundedOnceFromText();
    void roundHalfEven_data();
    void roundHalfEven();
    void requestBytes_data();
    void requestBytes();
};

void TestNumberRules::readsAsNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("number");
    QTest::addColumn<double>("value");
    QTest::newRow("integer") << "12" << true << 12.0;
    QTest::newRow("blanks around") << "  7 " << true << 7.0;
    QTest::newRow("plus sign") << "+3" << true << 3.0;
    QTest::newRow("minus decimal") << "-0.5" << true << -0.5;
    QTest::newRow("trailing point") << "5." << true << 5.0;
    QTest::newRow("leading point") << ".25" << true << 0.25;
    QTest::newRow("exponent") << "1.5E3" << true << 1500.0;
    QTest::newRow("negative exponent") << "25e-1" << true << 2.5;
    QTest::newRow("empty") << "" << false << 0.0;
    QTest::newRow("blank") << "   " << false << 0.0;
    QTest::newRow("letters") << "abc" << false << 0.0;
    QTest::newRow("trailing letter") << "12a" << false << 0.0;
    QTest::newRow("hex") << "0x10" << false << 0.0;
    QTest::newRow("vb hex") << "&H10" << false << 0.0;
    QTest::newRow("thousands") << "1,000" << false << 0.0;
    // The comma is neither a decimal sign nor a group separator, so "1,5" is refused rather than
    // read as 1.5 or 15.
    QTest::newRow("decimal comma") << "1,5" << false << 0.0;
    QTest::newRow("lone point") << "." << false << 0.0;
    QTest::newRow("lone sign") << "-" << false << 0.0;
    QTest::newRow("two signs") << "+-1" << false << 0.0;
    QTest::newRow("blank inside") << "1 2" << false << 0.0;
    QTest::newRow("exponent without digits") << "1e" << false << 0.0;
    QTest::newRow("exponent with plus") << "2E+2" << true << 200.0;
    QTest::newRow("tab and line end around") << "\t5\r\n" << true << 5.0;
    QTest::newRow("blank after the sign") << "- 5" << false << 0.0;
    QTest::newRow("ideographic space") << "\u30005" << false << 0.0;
    QTest::newRow("arabic-indic digits") << "\u0661\u0662" << false << 0.0;
}

void TestNumberRules::readsAsNumber()
{
    QFETCH(QString, text);
    QFETCH(bool, number);
    QFETCH(double, value);
    QCOMPARE(ReadsAsNumber(text), number);
    const std::optional<double> read = ReadNumber(text);
    QCOMPARE(read.has_value(), number);
    // A refused text yields an empty optional, which must not be dereferenced; the 0.0 in those
    // rows is only a filler.
    if (number)
        QCOMPARE(*read, value);
}

void TestNumberRules::outOfRangeReadsAsInfinityOrZero_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("huge") << "1e400" << qInf();
    QTest::newRow("huge negative") << "-1e400" << -qInf();
    // The exponent itself exceeds 64 bits, so it has to saturate instead of wrapping round to some
    // ordinary power.
    QTest::newRow("huge exponent digits") << "1e99999999999999999999" << qInf();
    QTest::newRow("tiny") << "1e-400" << 0.0;
    // 1e-320 alone is still a denormal double, but the leading zeros make this 1e-327, below the
    // smallest one.
    QTest::newRow("tiny by leading zeros") << "0.0000001e-320" << 0.0;
    QTest::newRow("large mantissa small exponent") << "1000e-400" << 0.0;
}

void TestNumberRules::outOfRangeReadsAsInfinityOrZero()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    const std::optional<double> read = ReadNumber(text);
    QVERIFY(read.has_value());
    QCOMPARE(*read, value);
}

void TestNumberRules::singleIsRoundedOnceFromText()
{
    QCOMPARE(*ReadSingle(QStringLiteral("0.7")), 0.7f);
    QCOMPARE(*ReadSingle(QStringLiteral("65000.5")), 65000.5f);
    // 1e39 fits a double but not a float, whose largest value is about 3.4e38.
    QVERIFY(std::isinf(*ReadSingle(QStringLiteral("1e39"))));
    QVERIFY(!ReadSingle(QStringLiteral("1e")).has_value());
}

void TestNumberRules::roundHalfEven_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("rounded");
    // Ties go to the even neighbour, so 2.5 falls to 2 while 3.5 rises to 4, and negative values
    // mirror this.
    QTest::newRow("0.5") << 0.5 << 0.0;
    QTest::newRow("1.5") << 1.5 << 2.0;
    QTest::newRow("2.5") << 2.5 << 2.0;
    QTest::newRow("3.5") << 3.5 << 4.0;
    QTest::newRow("0.7") << 0.7 << 1.0;
    QTest::newRow("2.4") << 2.4 << 2.0;
    QTest::newRow("-2.5") << -2.5 << -2.0;
    QTest::newRow("-3.5") << -3.5 << -4.0;
    QTest::newRow("-0.4") << -0.4 << 0.0;
    QTest::newRow("60000.4") << 60000.4 << 60000.0;
}

void TestNumberRules::roundHalfEven()
{
    QFETCH(double, value);
    QFETCH(double, rounded);
    QCOMPARE(RoundHalfEven(value), rounded);
}

void TestNumberRules::requestBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("down");
    QTest::addColumn<int>("halfEven");
    QTest::newRow("1") << "1" << 1 << 1;
    QTest::newRow("2.9") << "2.9" << 2 << 3;
    QTest::newRow("2.5") << "2.5" << 2 << 2;
    QTest::newRow("3.5") << "3.5" << 3 << 4;
    QTest::newRow("255") << "255" << 255 << 255;
    // The range is judged after rounding: 255.5 rounds down to 255, which fits, but half to even
    // gives 256, which becomes 0.
    QTest::newRow("255.5") << "255.5" << 255 << 0;
    QTest::newRow("256") << "256" << 0 << 0;
    QTest::newRow("300") << "300" << 0 << 0;
    QTest::newRow("-1") << "-1" << 0 << 0;
    QTest::newRow("-0.4") << "-0.4" << 0 << 0;
    QTest::newRow("abc") << "abc" << 0 << 0;
    QTest::newRow("empty") << "" << 0 << 0;
    QTest::newRow("huge") << "1e400" << 0 << 0;
}

void TestNumberRules::requestBytes()
{
    QFETCH(QString, text);
    QFETCH(int, down);
    QFETCH(int, halfEven);
    QCOMPARE(int(RoundedDownByte(text)), down);
    QCOMPARE(int(RoundedHalfEvenByte(text)), halfEven);
}

// No event loop is needed here, so the tests run without an application object.
QTEST_APPLESS_MAIN(TestNumberRules)
#include "tst_numberrules.moc"
