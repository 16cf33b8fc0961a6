#include "app/trendwindowfactory.h"

#include "app/trendmodule.h"
#include "app/trendwindow.h"

#include <QCoreApplication>

MadeTrendWindow MakeTrendWindow(FileChooser chooser, std::function<void(const Message &)> messages)
{
    QString failure;
    if (const TrendModule *module = LoadTrendModule(QCoreApplication::applicationDirPath(), &failure))
        return module->make(std::move(chooser), std::move(messages));
    return {nullptr, {}, failure};
}
