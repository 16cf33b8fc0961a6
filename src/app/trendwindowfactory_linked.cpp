/*
 * Builds the trend window straight from its class; the add function returned holds a bare pointer,
 * so it must not outlive the window.
 */
#include "app/trendwindowfactory.h"

#include "app/trendwindow.h"

MadeTrendWindow MakeTrendWindow(FileChooser chooser, std::function<void(const Message &)> messages)
{
    auto window = std::make_unique<TrendWindow>(std::move(chooser), std::move(messages));
    TrendWindow *made = window.get();
    return {std::move(window), [made](const TrendPoint &point) { made->add(point); }, {}};
}
