/*
 * Loads the trend module and casts it to the TrendModule interface, giving nullptr if either step
 * fails, and words the message for that case.
 */
#include "app/trendmodule.h"

#include "app/modules.h"
#include "sensor/panel.h"

const TrendModule *LoadTrendModule(const QString &programFolder, QString *failure)
{
    return qobject_cast<TrendModule *>(LoadModule(programFolder, QLatin1String(TrendModuleName), failure));
}

Message TrendModuleMissing(const QString &failure)
{
    return {QStringLiteral("无法打开趋势图：找不到趋势图模块 %1").arg(QLatin1String(TrendModuleName)), {}, true, failure};
}
