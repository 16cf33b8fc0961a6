/*
 * Loads the trend module from temporary folder trees and makes its window once per row, then
 * checks that a tree without the module gives a reason. Both tests hand LoadTrendModule the bin
 * folder and a string for the failure.
 */
#include "app/trendmodule.h"
#include "app/trendwindow.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

// The trend module as the tool finds it: the built module copied where a build
// tree, a Windows folder or the package puts it, beside a program folder.
class TestTrendModule : public QObject
{
    Q_OBJECT

private slots:
    void foundWhereItIsPut_data();
    void foundWhereItIsPut();
    void missingSaysWhy();
};

void TestTrendModule::foundWhereItIsPut_data()
{
    QTest::addColumn<QString>("folder"); // under the prefix, the program being in bin
    QTest::newRow("beside the program") << QStringLiteral("bin");
    QTest::newRow("where the package installs it") << QStringLiteral(TREND_MODULE_INSTALL_DIR);
}

void TestTrendModule::foundWhereItIsPut()
{
    QFETCH(QString, folder);
    QTemporaryDir prefix;
    // bin is made even when the module goes elsewhere, as the search starts from it.
    QVERIFY(QDir(prefix.path()).mkpath(QStringLiteral("bin")));
    QVERIFY(QDir(prefix.path()).mkpath(folder));
    // The copy keeps the built module's file name; only its folder changes from row to row.
    const QString module = QDir(prefix.filePath(folder)).filePath(QFileInfo(QStringLiteral(TREND_MODULE)).fileName());
    QVERIFY(QFile::copy(QStringLiteral(TREND_MODULE), module));

    QString failure;
    const TrendModule *found = LoadTrendModule(prefix.filePath(QStringLiteral("bin")), &failure);
    QVERIFY2(found, qPrintable(failure));
    MadeTrendWindow made = found->make([](const FileRequest &) { return QString(); }, [](const Message &) {});
    QVERIFY(made.window);
    QVERIFY(made.add);
    QCOMPARE(made.window->objectName(), QStringLiteral("frmTrend"));
    QCOMPARE(made.window->windowTitle(), QStringLiteral("趋势图"));
    // The class is checked by its name in the meta-object, so the test needs no header of the
    // plot.
    QVERIFY(made.window->findChild<QWidget *>(QStringLiteral("trendPlot"))->inherits("QCustomPlot"));
    made.add({1.0e9, 25.0, 3.3});
}

void TestTrendModule::missingSaysWhy()
{
    QTemporaryDir prefix;
    QString failure;
    // Nothing was created under prefix, not even bin, so the null result must come with a message
    // naming the module.
    QVERIFY(!LoadTrendModule(prefix.filePath(QStringLiteral("bin")), &failure));
    QVERIFY2(failure.contains(QLatin1String(TrendModuleName)), qPrintable(failure));
}

QTEST_MAIN(TestTrendModule)
#include "tst_trendmodule.moc"
