// The trend module's entry: the one object the tool's plugin loader asks for.
#include "app/trendmodule.h"
#include "app/trendwindow.h"

#include <QObject>

class TrendModulePlugin : public QObject, public TrendModule
{
    Q_OBJECT
    Q_PLUGIN_METADATA(IID TrendModule_iid)
    Q_INTERFACES(TrendModule)

public:
    MadeTrendWindow make(FileChooser chooser, std::function<void(const Message &)> messages) const override
    {
        return MakeTrendWindow(std::move(chooser), std::move(messages));
    }
};

#include "trendmoduleplugin.moc"
