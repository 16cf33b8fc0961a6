/*
 * Feeds a FrameAssembler chunks of bytes as a serial line might deliver them and checks which
 * frames and which discarded bytes come out. Each row gives the chunks, the frames expected and
 * the dropped bytes as hex text. What comes out is summed over all chunks of a row, so a row fixes
 * the totals and not which call returned them.
 */
#include "frameassembler.h"

#include <QtTest>

class TestFrameAssembler : public QObject
{
    Q_OBJECT

private slots:
    void feed_data();
    void feed();
};

// Turns both the input chunks and the expected frames from hex text into bytes.
static QList<QByteArray> Chunks(const QStringList &hex)
{
    QList<QByteArray> chunks;
    for (const QString &h : hex)
        chunks.append(QByteArray::fromHex(h.toLatin1()));
    return chunks;
}

void TestFrameAssembler::feed_data()
{
    QTest::addColumn<QStringList>("chunks");
    QTest::addColumn<QStringList>("frames");
    QTest::addColumn<QString>("dropped");
    const QString read = QStringLiteral("010300000006C5C8");
    const QString store = QStringLiteral("FA060A0100010F99");
    QTest::newRow("01 03 00 00 00 06 C5 C8 whole") << QStringList{read} << QStringList{read} << QString();
    QTest::newRow("01 03 00 | 00 00 06 C5 C8 split")
        << QStringList{QStringLiteral("010300"), QStringLiteral("000006C5C8")} << QStringList{read} << QString();
    QTest::newRow("55 01 03 00 00 00 06 C5 C8 stray byte first")
        << QStringList{QStringLiteral("55") + read} << QStringList{read} << QStringLiteral("55");
    QTest::newRow("01 03 ... FA 06 ... two in one chunk")
        << QStringList{read + store} << QStringList{read, store} << QString();
    QTest::newRow("01 03 00 00 00 06 C5 C9 bad crc, then good")
        << QStringList{QStringLiteral("010300000006C5C9"), store} << QStringList{store}
        << QStringLiteral("010300000006C5C9");
    // Seven of eight bytes come, so the next frame's 01 lands where C8 belongs and the CRC fails.
    // Only the seven may be dropped; the 01 must still begin the good frame.
    QTest::newRow("01 03 00 00 00 06 C5 bitten off, then good")
        << QStringList{QStringLiteral("010300000006C5"), read} << QStringList{read}
        << QStringLiteral("010300000006C5");
    // An unfinished frame is neither returned nor dropped, since its last byte may still come.
    QTest::newRow("01 03 00 00 00 06 C5 waits for the rest")
        << QStringList{QStringLiteral("010300000006C5")} << QStringList{} << QString();
}

void TestFrameAssembler::feed()
{
    QFETCH(QStringList, chunks);
    QFETCH(QStringList, frames);
    QFETCH(QString, dropped);
    // One assembler serves the whole row because it has to keep unfinished bytes from one Feed to
    // the next.
    FrameAssembler assembler;
    QList<QByteArray> gotFrames;
    QByteArray gotDropped;
    for (const QByteArray &chunk : Chunks(chunks)) {
        const FrameAssembler::Result result = assembler.Feed(chunk);
        gotFrames += result.frames;
        gotDropped += result.dropped;
    }
    QCOMPARE(gotFrames, Chunks(frames));
    // toHex() writes small letters while the rows use capitals.
    QCOMPARE(gotDropped.toHex().toUpper(), dropped.toLatin1());
}

QTEST_GUILESS_MAIN(TestFrameAssembler)
#include "tst_frameassembler.moc"
