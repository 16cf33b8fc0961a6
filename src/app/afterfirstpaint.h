#pragma once

#include <functional>

class QWidget;

// Runs work once, right after the widget's first paint has been handed to the
// screen: start-up work that the first picture does not show waits for it.
void AfterFirstPaint(QWidget *widget, std::function<void()> work);
