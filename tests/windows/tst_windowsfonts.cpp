#include "app/formfamilies.h"

#include <QtTest>

#include <algorithm>

// The form's families as a Windows build asks for them. Qt's matcher takes the first of them
// that the system has; with none, Qt's default font, never a Linux family searched for.
class TestWindowsFonts : public QObject
{
    Q_OBJECT

private slots:
    void formTakesTheFirstInstalled_data();
    void formTakesTheFirstInstalled();
};

void TestWindowsFonts::formTakesTheFirstInstalled_data()
{
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QString>("taken"); // empty: Qt's default font
    QTest::newRow("Chinese Windows") << QStringList{"Arial", "SimSun", "Microsoft YaHei"} << "Microsoft YaHei";
    QTest::newRow("without Microsoft YaHei") << QStringList{"NSimSun", "SimSun"} << "SimSun";
    QTest::newRow("Linux's CJK families only") << QStringList{"WenQuanYi Micro Hei", "Noto Sans CJK SC"} << "";
    QTest::newRow("no CJK family") << QStringList{"Arial", "Segoe UI"} << "";
}

void TestWindowsFonts::formTakesTheFirstInstalled()
{
    QFETCH(QStringList, installed);
    QFETCH(QString, taken);
    const QStringList families = FormFamilies();
    const auto found = std::find_if(families.begin(), families.end(),
                                    [&](const QString &family) { return installed.contains(family); });
    QCOMPARE(found == families.end() ? QString() : *found, taken);
}

QTEST_APPLESS_MAIN(TestWindowsFonts)
#include "tst_windowsfonts.moc"
