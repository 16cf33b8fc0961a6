#pragma once

#include "app/filechooser.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;
struct Message;
struct TrendPoint;

// The trend window as the main window holds it: the window and its add(), bound
// where TrendWindow's code is. Only a QWidget to the tool: TrendWindow's type
// information is the module's own, so the tool must not name the type. The tool loads that code as a module and links
// none of it (trendwindowfactory_loaded.cpp); everything else links it in
// (trendwindowfactory_linked.cpp).
struct MadeTrendWindow
{
    std::unique_ptr<QWidget> window; // a TrendWindow; empty when it could not be made
    std::function<void(const TrendPoint &)> add;
    QString failure; // why not, as the system says it
};

MadeTrendWindow MakeTrendWindow(FileChooser chooser, std::function<void(const Message &)> messages);
