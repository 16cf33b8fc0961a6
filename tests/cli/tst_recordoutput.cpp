#include "cli/recordoutput.h"

#include <QtTest>

// kx4816n-cli read's lines into a file or a pipe: gathered into blocks, yet
// leaving in the order they were made.
namespace {

class SilentLine : public LineWait
{
public:
    Wait waitReadable(qint64) override { return TimedOut; }
    qsizetype readWaiting(char *, qsizetype) override { return 0; }
};

} // namespace

class TestRecordOutput : public QObject
{
    Q_OBJECT

private slots:
    void linesLeaveInTheirOrder();
};

// The second line is gathered (it follows the first at once); a line longer than
// a block is written on its own, after what was gathered before it.
void TestRecordOutput::linesLeaveInTheirOrder()
{
    QTemporaryFile file;
    QVERIFY(file.open());
    QTextStream out(&file);
    SilentLine line;
    const QByteArray lines[] = {"first\n", "second\n", QByteArray(5000, 'x') + '\n', "last\n"};
    {
        RecordOutput output(out, line);
        for (const QByteArray &text : lines)
            output.write(text);
    }
    QVERIFY(file.seek(0));
    QCOMPARE(file.readAll(), lines[0] + lines[1] + lines[2] + lines[3]);
}

QTEST_GUILESS_MAIN(TestRecordOutput)
#include "tst_recordoutput.moc"
