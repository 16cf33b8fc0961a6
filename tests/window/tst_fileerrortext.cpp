/*
 * Checks FileErrorText against a table of errno values: seven rows pin fixed Chinese wording, and
 * the last pins the fallback, where an errno without wording of its own yields the system's text.
 */
#include "app/fileerrortext.h"

#include <QtTest>

#include <cerrno>
#include <cstring>

// The window's words for why a file failed: never Qt's "未知错误".
class TestFileErrorText : public QObject
{
    Q_OBJECT

private slots:
    void words_data();
    void words();
};

void TestFileErrorText::words_data()
{
    QTest::addColumn<int>("error");
    QTest::addColumn<QString>("words");
    QTest::newRow("ENOSPC") << ENOSPC << "磁盘空间不足";
    QTest::newRow("EFBIG") << EFBIG << "文件超过了允许的大小";
    QTest::newRow("EIO") << EIO << "读写设备出错（磁盘或 U 盘可能已拔出）";
    QTest::newRow("EACCES") << EACCES << "没有权限";
    QTest::newRow("EPERM") << EPERM << "没有权限";
    QTest::newRow("EROFS") << EROFS << "磁盘为只读";
    QTest::newRow("ENOENT") << ENOENT << "文件或文件夹不存在";
    // The expected text is computed when the test runs, so the row holds in whatever language
    // strerror answers.
    QTest::newRow("another: the system's words") << EMFILE << QString::fromLocal8Bit(std::strerror(EMFILE));
}

void TestFileErrorText::words()
{
    QFETCH(int, error);
    QFETCH(QString, words);
    QCOMPARE(FileErrorText(error), words);
}

QTEST_MAIN(TestFileErrorText)
#include "tst_fileerrortext.moc"
