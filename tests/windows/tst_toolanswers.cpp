#include <QProcess>
#include <QtTest>

// What the programs answer before any line is open.
class TestToolAnswers : public QObject
{
    Q_OBJECT

private slots:
    void cliGivesReasonsInEnglish();
};

void TestToolAnswers::cliGivesReasonsInEnglish()
{
    QProcess cli;
    cli.start(QStringLiteral(CLI_BINARY), {"read", "--port", "/dev/kx4816n-none"});
    QVERIFY(cli.waitForFinished(30000));
    QCOMPARE(cli.exitCode(), 2);
    const QString err = QString::fromUtf8(cli.readAllStandardError());
    QVERIFY2(err.contains(QStringLiteral("/dev/kx4816n-none: no such device")), qPrintable(err));
    const bool chinese = std::any_of(err.begin(), err.end(), [](QChar c) { return c.script() == QChar::Script_Han; });
    QVERIFY2(!chinese, qPrintable(err));
}

QTEST_GUILESS_MAIN(TestToolAnswers)
#include "tst_toolanswers.moc"
