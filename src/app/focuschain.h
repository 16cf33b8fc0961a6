#pragma once

class QWidget;

// The form without a mouse: Tab in reading order, Return on buttons.
namespace FocusChain {

// Sets the Tab order of the form's controls (column by column, each frame top to
// bottom and left to right within a row), lets the multi-line boxes pass
// Tab on, makes Return press the focused button, and keeps controls out of
// the form's view (the collapsed panel) out of the chain.
void Install(QWidget *form);

} // namespace FocusChain
