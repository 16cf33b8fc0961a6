#pragma once

#include <QString>

class QLabel;

// What screen readers hear where a caption alone says too little. Labels and
// buttons otherwise keep Qt's own name, their current caption: a name set once
// would freeze it.
namespace AccessibleNames {

// A number's label, read as its words and then the number it shows now.
void NameByWordsAndCaption(QLabel *label, const QString &words);

// One of the stacked link lamps: named by the state it shows, its tooltip says
// the same, and only the one in front is visible to screen readers.
void NameLamp(QLabel *lamp, const QString &state);

} // namespace AccessibleNames
