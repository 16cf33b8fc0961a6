#pragma once

#include "app/filechooser.h"

#include <QString>

#include <functional>
#include <memory>

class TrendWindow;
struct Message;
struct TrendPoint;

// The trend window as the main window holds it: the window and its add(), bound
// where TrendWindow's code is. The tool loads that code as a module and links
// none of it (trendwindowfactory_loaded.cpp); everything else links it in
// (trendwindowfactory_linked.cpp).
struct MadeTrendWindow
{
    std::unique_ptr<TrendWindow> window; // empty when it could not be made
    std::function<void(const TrendPoint &)> add;
    QString failure; // why not, as the system says it
};

MadeTrendWindow MakeTrendWindow(FileChooser chooser, std::function<void(const Message &)> messages);
