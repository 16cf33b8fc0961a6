/*
 * Gets the trend window from the module in the application's folder, or returns no window and the
 * reason the load gave.
 */
#include "app/trendwindowfactory.h"

#include "app/trendmodule.h"

#include <QCoreApplication>
#include <QWidget>

MadeTrendWindow MakeTrendWindow(FileChooser chooser, std::function<void(const Message &)> messages)
{
    QString failure;
    if (const TrendModule *module = LoadTrendModule(QCoreApplication::applicationDirPath(), &failure))
        return module->make(std::move(chooser), std::move(messages));
    return {nullptr, {}, failure};
}
