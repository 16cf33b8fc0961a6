#include "app/trendmodule.h"

#include "sensor/panel.h"

#include <QCoreApplication>
#include <QDir>
#include <QPluginLoader>

QStringList TrendModuleFolders(const QString &programFolder)
{
    const QDir program(programFolder);
    return {program.path(), QDir::cleanPath(program.filePath(QStringLiteral(KX4816N_TREND_MODULE_DIR)))};
}

const TrendModule *LoadTrendModule(const QString &programFolder, QString *failure)
{
    QStringList reasons;
    for (const QString &folder : TrendModuleFolders(programFolder)) {
        // Kept, and the module loaded, as long as the application: the windows it
        // makes live until the program ends.
        const QString path = QDir(folder).filePath(QLatin1String(TrendModuleName));
        auto *loader = new QPluginLoader(path, QCoreApplication::instance());
        if (const auto *module = qobject_cast<TrendModule *>(loader->instance()))
            return module;
        reasons << path + QStringLiteral(": ") + loader->errorString();
        delete loader;
    }
    if (failure)
        *failure = reasons.join(QLatin1Char('\n'));
    return nullptr;
}

Message TrendModuleMissing(const QString &failure)
{
    return {QStringLiteral("无法打开趋势图：找不到趋势图模块 %1").arg(QLatin1String(TrendModuleName)), {}, true, failure};
}
