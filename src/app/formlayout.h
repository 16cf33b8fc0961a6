#pragma once

#include <QFont>
#include <QString>

class QWidget;

// The window's fixed form: every frame and control at its place, built from one
// table. Places are in twips; 15 twips make one logical pixel.
namespace FormLayout {

constexpr int TwipsPerPixel = 15;

int Pixels(int twips);

// One family able to show the Chinese texts, picked from what the system has, at 9 pt.
QFont FormFont();

// Builds all frames and controls as children of window, named as in the table
// (arrays as "txtValue_6"); returns nothing, callers look controls up by name.
void Build(QWidget *window);

// Client size the window opens with.
constexpr int ClientWidthTwips = 14205;
constexpr int ClientHeightTwips = 5610;

// Outer heights set by the panel toggle.
constexpr int ExpandedHeightTwips = 10535;
constexpr int CollapsedHeightTwips = 6030;

} // namespace FormLayout
