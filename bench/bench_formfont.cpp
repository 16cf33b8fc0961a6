// Prints what choosing the form font costs at start-up, in fresh processes under the
// caller's locale: FormLayout::FormFont() beside the peer it replaced, an exact-name
// search of QFontDatabase::families(), which picks another family in a Chinese locale.
//   QT_QPA_PLATFORM=offscreen LANG=zh_CN.UTF-8 LC_ALL=zh_CN.UTF-8 build/test/bench/bench_formfont
#include "app/formlayout.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFontDatabase>
#include <QFontInfo>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

QFont ExactNamePeer()
{
    static const char *const preferred[] = {"Microsoft YaHei", "SimSun", "宋体", "WenQuanYi Micro Hei",
                                            "Noto Sans CJK SC", "Source Han Sans SC", "WenQuanYi Zen Hei"};
    const QStringList available = QFontDatabase::families();
    QFont font = QApplication::font();
    for (const char *family : preferred) {
        if (available.contains(QString::fromUtf8(family))) {
            font.setFamily(QString::fromUtf8(family));
            break;
        }
    }
    font.setPointSizeF(9);
    return font;
}

// In the child: one choice and the match it leads to, from a font database not yet filled.
int Child(const QString &way)
{
    QElapsedTimer timer;
    timer.start();
    const QFont font = way == QLatin1String("ours") ? FormLayout::FormFont() : ExactNamePeer();
    const QString family = QFontInfo(font).family();
    std::printf("%lld %s\n", timer.nsecsElapsed(), qPrintable(family));
    return 0;
}

void Measure(const QString &way, const char *label)
{
    std::vector<double> runs;
    QString family;
    for (int i = 0; i < 15; ++i) {
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child"), way});
        child.waitForFinished();
        const QString out = QString::fromUtf8(child.readAllStandardOutput()).trimmed();
        runs.push_back(out.section(QLatin1Char(' '), 0, 0).toDouble() / 1e6);
        family = out.section(QLatin1Char(' '), 1);
    }
    std::sort(runs.begin(), runs.end());
    std::printf("%-22s median %.2f ms, worst %.2f ms (15 processes), resolves to %s\n", label,
                runs[runs.size() / 2], runs.back(), qPrintable(family));
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() == 3 && arguments[1] == QLatin1String("--child"))
        return Child(arguments[2]);
    std::printf("form font choice at start-up, LANG=%s\n", qgetenv("LANG").constData());
    Measure(QStringLiteral("ours"), "FormFont()");
    Measure(QStringLiteral("exact"), "exact-name peer");
    return 0;
}
