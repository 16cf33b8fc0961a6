/*
 * Starts the built programs as child processes and judges them by exit status and output. The
 * window tool runs in an environment without a display, so an answer shows that it was given
 * before a QApplication was needed. Its accepted options, its refused arguments and the
 * command-line program's error text are checked separately.
 */
#include <QProcess>
#include <QtTest>

// What the programs answer before any window or line. kx4816n-tool's options run without a
// display, so that a QApplication would fail: under Wine, --version once opened the window.
class TestToolAnswers : public QObject
{
    Q_OBJECT

private slots:
    void answersWithoutAWindow_data();
    void answersWithoutAWindow();
    void refusesWithoutAWindow_data();
    void refusesWithoutAWindow();
    void cliGivesReasonsInEnglish();

private:
    static QProcessEnvironment NoDisplay();
};

QProcessEnvironment TestToolAnswers::NoDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    // Overwrites an inherited value as well: with a platform such as offscreen, a QApplication
    // would start without a display and the tests would prove nothing.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

void TestToolAnswers::answersWithoutAWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("answers");
    QTest::addColumn<QString>("begins"); // the answer's start
    // Ends in a newline, which marks it as the whole answer; the usage text has none and is
    // compared as a beginning.
    const QString version = QStringLiteral("kx4816n-tool " VERSION "\n");
    const QString usage = QStringLiteral("Usage: kx4816n-tool");
    QTest::newRow("--version") << QStringList{"--version"} << true << version;
    QTest::newRow("--help") << QStringList{"--help"} << true << usage;
    QTest::newRow("-h") << QStringList{"-h"} << true << usage;
    QTest::newRow("after Qt's options") << QStringList{"-style", "fusion", "--version"} << true << version;
    QTest::newRow("after Qt's options with two dashes and =") << QStringList{"--style=fusion", "-reverse", "--version"}
                                                             << true << version;
    // The control for the other rows: it must fail, which shows that NoDisplay really keeps a
    // window from opening.
    QTest::newRow("none: the window, which needs the display") << QStringList{} << false << QString();
}

void TestToolAnswers::refusesWithoutAWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("an option of neither") << QStringList{"--bogus"} << "kx4816n-tool: unknown option --bogus\n";
    QTest::newRow("a file") << QStringList{"day.csv"} << "kx4816n-tool: unexpected argument day.csv\n";
    // "fusion" must be taken as the value of -style. Counted as an argument of its own, it would
    // be refused before -x was reached.
    QTest::newRow("after Qt's option and its value") << QStringList{"-style", "fusion", "-x"}
                                                     << "kx4816n-tool: unknown option -x\n";
}

// Refused as kx4816n-cli refuses: the reason, the hint, exit 1, and no display asked for.
void TestToolAnswers::refusesWithoutAWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    QProcess tool;
    tool.setProcessEnvironment(NoDisplay());
    tool.start(QStringLiteral(TOOL_BINARY), arguments);
    QVERIFY(tool.waitForFinished(30000));
    // Checked before the exit code, which means nothing after a crash.
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 1);
    // The whole of standard error is compared, so an extra warning from Qt fails the row too.
    QCOMPARE(QString::fromLocal8Bit(tool.readAllStandardError()), error + QStringLiteral("Try 'kx4816n-tool --help'.\n"));
    QCOMPARE(tool.readAllStandardOutput(), QByteArray());
}

void TestToolAnswers::answersWithoutAWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, answers);
    QFETCH(QString, begins);
    QProcess tool;
    tool.setProcessEnvironment(NoDisplay());
    tool.start(QStringLiteral(TOOL_BINARY), arguments);
    // False when the program could not be started and when it still runs after 30 seconds, as it
    // would with a window open.
    QVERIFY(tool.waitForFinished(30000));
    // Both parts are needed: a program that aborts for want of a display counts as not having
    // answered.
    const bool answered = tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    QCOMPARE(answered, answers);
    if (answers) {
        const QString out = QString::fromLocal8Bit(tool.readAllStandardOutput());
        QVERIFY2(out.startsWith(begins), qPrintable(out));
        // For --version nothing may follow the version line; for --help the rest of the text is
        // left free.
        if (begins.endsWith(QLatin1Char('\n')))
            QCOMPARE(out, begins);
    }
}

void TestToolAnswers::cliGivesReasonsInEnglish()
{
    QProcess cli;
    cli.start(QStringLiteral(CLI_BINARY), {"read", "--port", "/dev/kx4816n-none"});
    QVERIFY(cli.waitForFinished(30000));
    // A port that can't be opened exits with 2, unlike the 1 that the tool gives for refused
    // arguments.
    QCOMPARE(cli.exitCode(), 2);
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("/dev/kx4816n-none: no such device")), qPrintable(err));
    // Looks through the whole output, as the English reason could be there with Chinese words
    // around it.
    const bool chinese = std::any_of(err.begin(), err.end(), [](QChar c) { return c.script() == QChar::Script_Han; });
    QVERIFY2(!chinese, qPrintable(err));
}

// Without a GUI application the test itself can run where there is no display.
QTEST_GUILESS_MAIN(TestToolAnswers)
#include "tst_toolanswers.moc"
