#pragma once

#include "app/trendwindowfactory.h"

#include <QtPlugin>

// What the trend module (kx4816n-trend) offers the tool: the trend window, with
// QCustomPlot and Qt PrintSupport, which the tool loads only when 趋势图 is first opened.
class TrendModule
{
public:
    virtual ~TrendModule() = default;
    virtual MadeTrendWindow make(FileChooser chooser, std::function<void(const Message &)> messages) const = 0;
};

#define TrendModule_iid "org.kx4816n-tool.TrendModule/1"
Q_DECLARE_INTERFACE(TrendModule, TrendModule_iid)

// The module's file name without its system's suffix.
inline constexpr char TrendModuleName[] = "kx4816n-trend";

struct Message;

// What the operator is told when the module cannot be loaded; failure: why, per folder looked in.
Message TrendModuleMissing(const QString &failure);

// The module found first where modules are (app/modules.h), loaded and kept for the
// rest of the run; nullptr, with the loader's reason in failure, when none loads.
const TrendModule *LoadTrendModule(const QString &programFolder, QString *failure);
