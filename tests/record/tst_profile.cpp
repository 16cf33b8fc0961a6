/*
 * Checks that a sensor profile survives being written as text and read back, and that damaged
 * texts are refused for the exact reason expected. ProfileText and ParseProfile are tried in
 * memory, WriteProfile and ReadProfile through files in a temporary folder. The refused texts are
 * mostly made by swapping one piece of the simulated profile's valid text, so those data rows
 * depend on how that text is spelled. A README example has to match the written text byte for
 * byte.
 */
#include "profiletexts.h"

#include <QTemporaryDir>
#include <QtTest>

// The data tables hold their cells as QVariant, so addColumn and QFETCH need these types known to
// the meta-type system.
Q_DECLARE_METATYPE(ProfileError)
Q_DECLARE_METATYPE(Profile)

namespace {

// The profile example the README gives.
QByteArray ReadmeExample()
{
    // README_PATH has to expand to a string literal, as QStringLiteral takes nothing else.
    QFile readme(QStringLiteral(README_PATH));
    // An unreadable README gives an empty text, which then fails the comparison in
    // writtenAsDocumented.
    if (!readme.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = readme.readAll();
    // Only the first json block counts, so an example placed ahead of it in the README would be
    // compared instead. The line feed belongs to the fence: the file is read without newline
    // translation, and with CRLF endings the fence is not found.
    const QByteArray fence = "```json\n";
    const qsizetype begin = text.indexOf(fence);
    // With no opening fence, begin is -1 and this search merely starts at byte 7; the next line
    // tests begin, so the result is still empty.
    const qsizetype end = text.indexOf("```", begin + fence.size());
    // The line break before the closing fence stays in the result, so the profile's text has to
    // end with one too.
    return begin < 0 || end < 0 ? QByteArray() : text.mid(begin + fence.size(), end - begin - fence.size());
}

QByteArray Edited(const char *from, const char *to)
{
    return EditedProfileText(SimulatedProfile(), from, to);
}

} // namespace

class TestProfile : public QObject
{
    Q_OBJECT

private slots:
    void writtenAsDocumented();
    void roundTrip_data();
    void roundTrip();
    void rejected_data();
    void rejected();
    void unreadableFile();
    void unwritableFile();
    void byteOrderMarkIsAccepted();
    void rowNames();
};

// Key order, indentation and line ends all count here, so a change to the written form needs the
// same change in the README.
void TestProfile::writtenAsDocumented()
{
    QCOMPARE(ProfileText(SimulatedProfile()), ReadmeExample());
    const ProfileRead read = ParseProfile(ProfileText(SimulatedProfile()));
    QVERIFY(!read.problem);
    QVERIFY(read.profile == SimulatedProfile());
}

void TestProfile::roundTrip_data()
{
    QTest::addColumn<Profile>("profile");
    QTest::newRow("the simulated sensor's") << SimulatedProfile();
    Profile typed = SimulatedProfile();
    // One text for each row, in RowName's order. They are kept as texts: stored as numbers, "007"
    // would come back as "7" and " 20" without its space.
    typed.rows = {"1", " 20", "30.5", "1e3", "+7", "0.0", "65535", "65535.4", "0.4", "007", "2352"};
    // An empty or non-numeric Modbus text is no reason to refuse a profile; it has to come back as
    // it was.
    typed.modbus = {"250", "", "abc", " 6 "};
    QTest::newRow("texts as typed, boxes not numbers") << typed;
    Profile line = SimulatedProfile();
    line.line.port = QStringLiteral("/dev/serial/by-id/usb-传感器-if00");
    line.line.baud = 19200;
    QTest::newRow("a device path, 19200") << line;
    // The row above holds its own copy, so the same object can be altered for the next one.
    line.line.port = QStringLiteral("COM25");
    line.line.baud = 2400;
    QTest::newRow("COM25, 2400") << line;
}

void TestProfile::roundTrip()
{
    QFETCH(Profile, profile);
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("a.kxprofile"));
    // WriteProfile returns the text of what went wrong, empty on success.
    QCOMPARE(WriteProfile(path, profile), QString());
    const ProfileRead read = ReadProfile(path);
    QVERIFY2(!read.problem, qPrintable(read.problem.key + QLatin1Char(' ') + read.problem.detail));
    QVERIFY(read.profile == profile);
}

// The row column is the number of the sensor row at fault, counted as in RowName (mode 0, wake 1,
// item1 3, item8 10). It is set only when a sensor value is refused; a missing key or a wrong type
// gives -1 even inside the sensor section.
void TestProfile::rejected_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<ProfileError>("error");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("row");

    QTest::newRow("empty file") << QByteArray() << ProfileError::NotJson << "" << "" << -1;
    QTest::newRow("cut short") << ProfileText(SimulatedProfile()).left(200) << ProfileError::NotJson << "" << "" << -1;
    // Valid JSON whose top level is not an object counts as NotJson as well.
    QTest::newRow("an array") << QByteArray("[1]") << ProfileError::NotJson << "" << "" << -1;
    QTest::newRow("another program's JSON") << QByteArray(R"({"name": "x"})") << ProfileError::NotAProfile << "" << ""
                                            << -1;
    QTest::newRow("version 2") << Edited("\"kx4816n-profile\": 1", "\"kx4816n-profile\": 2")
                               << ProfileError::OtherVersion << "" << "2" << -1;
    // The version has to be a number: the text "1" is refused, and reported without its quotes.
    QTest::newRow("version as text") << Edited("\"kx4816n-profile\": 1", "\"kx4816n-profile\": \"1\"")
                                     << ProfileError::OtherVersion << "" << "1" << -1;
    QTest::newRow("no line section") << Edited("\"line\"", "\"lines\"") << ProfileError::Missing << "line" << ""
                                     << -1;
    // The old section's content moves under "x", so the text stays valid JSON and only the type of
    // "sensor" is wrong.
    QTest::newRow("sensor not an object") << Edited("\"sensor\": {", "\"sensor\": 1, \"x\": {")
                                          << ProfileError::WrongType << "sensor" << "1" << -1;
    QTest::newRow("item 8 missing") << Edited("\"item8\"", "\"item9\"") << ProfileError::Missing << "sensor.item8"
                                    << "" << -1;
    QTest::newRow("length missing") << Edited("\"length\"", "\"size\"") << ProfileError::Missing << "modbus.length"
                                    << "" << -1;
    QTest::newRow("stop missing") << Edited("\"stop\"", "\"halt\"") << ProfileError::Missing << "line.stop" << ""
                                  << -1;
    // Sensor and Modbus values are texts while baud, data and stop are numbers; either kind in the
    // other's place is WrongType, even when the digits are acceptable.
    QTest::newRow("wake as a number") << Edited("\"wake\": \"10\"", "\"wake\": 10") << ProfileError::WrongType
                                      << "sensor.wake" << "10" << -1;
    QTest::newRow("address as a number") << Edited("\"address\": \"1\"", "\"address\": 1") << ProfileError::WrongType
                                         << "modbus.address" << "1" << -1;
    QTest::newRow("baud as text") << Edited("\"baud\": 9600", "\"baud\": \"9600\"") << ProfileError::WrongType
                                  << "line.baud" << "9600" << -1;
    // A fraction is a wrong type, whereas 1e12 below is a whole number and so a refused value,
    // reported with its digits written out.
    QTest::newRow("baud 9600.5") << Edited("\"baud\": 9600", "\"baud\": 9600.5") << ProfileError::WrongType
                                 << "line.baud" << "9600.5" << -1;
    // A key that is present but null is WrongType, not Missing.
    QTest::newRow("port null") << Edited("\"port\": \"COM1\"", "\"port\": null") << ProfileError::WrongType
                               << "line.port" << "null" << -1;
    QTest::newRow("mode 2") << Edited("\"mode\": \"0\"", "\"mode\": \"2\"") << ProfileError::RefusedValue
                            << "sensor.mode" << "2" << 0;
    QTest::newRow("wake 65001") << Edited("\"wake\": \"10\"", "\"wake\": \"65001\"") << ProfileError::RefusedValue
                                << "sensor.wake" << "65001" << 1;
    QTest::newRow("item 1 not a number") << Edited("\"item1\": \"200\"", "\"item1\": \"2OO\"")
                                         << ProfileError::RefusedValue << "sensor.item1" << "2OO" << 3;
    QTest::newRow("item 8 negative") << Edited("\"item8\": \"2352\"", "\"item8\": \"-1\"")
                                     << ProfileError::RefusedValue << "sensor.item8" << "-1" << 10;
    // In this same row roundTrip_data has "65535.4" accepted, so the limit lies between that and
    // 65536.
    QTest::newRow("item 5 beyond a register") << Edited("\"item5\": \"11619\"", "\"item5\": \"65536\"")
                                              << ProfileError::RefusedValue << "sensor.item5" << "65536" << 7;
    QTest::newRow("115200 baud") << Edited("\"baud\": 9600", "\"baud\": 115200") << ProfileError::RefusedValue
                                 << "line.baud" << "115200" << -1;
    QTest::newRow("baud 1e12") << Edited("\"baud\": 9600", "\"baud\": 1e12") << ProfileError::RefusedValue
                               << "line.baud" << "1000000000000" << -1;
    QTest::newRow("even parity") << Edited("\"none\"", "\"even\"") << ProfileError::RefusedValue << "line.parity"
                                 << "even" << -1;
    QTest::newRow("7 data bits") << Edited("\"data\": 8", "\"data\": 7") << ProfileError::RefusedValue << "line.data"
                                 << "7" << -1;
    QTest::newRow("2 stop bits") << Edited("\"stop\": 1", "\"stop\": 2") << ProfileError::RefusedValue << "line.stop"
                                 << "2" << -1;
}

// A refused text must yield no profile at all, not one filled in as far as reading got.
void TestProfile::rejected()
{
    QFETCH(QByteArray, text);
    QFETCH(ProfileError, error);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(int, row);
    const ProfileRead read = ParseProfile(text);
    QVERIFY(!read.profile);
    QCOMPARE(read.problem.error, error);
    QCOMPARE(read.problem.key, key);
    QCOMPARE(read.problem.value, value);
    QCOMPARE(read.problem.row, row);
}

void TestProfile::unreadableFile()
{
    QTemporaryDir folder;
    const ProfileRead read = ReadProfile(folder.filePath(QStringLiteral("none.kxprofile")));
    QVERIFY(!read.profile);
    QCOMPARE(read.problem.error, ProfileError::Unreadable);
    QVERIFY(!read.problem.detail.isEmpty());
}

// WriteProfile is expected to report a missing folder, not to create it.
void TestProfile::unwritableFile()
{
    QTemporaryDir folder;
    QVERIFY(!WriteProfile(folder.filePath(QStringLiteral("no/such/folder.kxprofile")), SimulatedProfile()).isEmpty());
}

// As Windows editors write UTF-8.
void TestProfile::byteOrderMarkIsAccepted()
{
    // The three bytes are U+FEFF in UTF-8, set before an otherwise valid text.
    QVERIFY(ParseProfile("\xEF\xBB\xBF" + ProfileText(SimulatedProfile())).profile == SimulatedProfile());
}

// Fixes the order that the row numbers in rejected_data and the texts in roundTrip_data rely on; a
// changed ProfileRows fails here too.
void TestProfile::rowNames()
{
    QStringList names;
    for (int row = 0; row < ProfileRows; ++row)
        names << RowName(row);
    QCOMPARE(names, QStringList({"mode", "wake", "sleep", "item1", "item2", "item3", "item4", "item5", "item6", "item7",
                                 "item8"}));
}

QTEST_GUILESS_MAIN(TestProfile)
#include "tst_profile.moc"
