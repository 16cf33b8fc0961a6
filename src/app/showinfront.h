#pragma once

#include <QWidget>

// A second window asked for again comes to the front, where it may have been
// hidden behind the main window or minimised.
inline void ShowInFront(QWidget &window)
{
    window.show();
    window.raise();
    window.activateWindow();
}
