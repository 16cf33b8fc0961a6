#pragma once

#include <QString>
#include <QStringList>

class QObject;

// The tool's modules (kx4816n-trend, kx4816n-network): code it loads at its first use
// rather than at every start.

// Where a module is looked for, in order: the program's own folder (a build tree,
// Windows) and the folder the package installs the modules to, relative to the program's.
QStringList ModuleFolders(const QString &programFolder);

// The plugin object of the module name (its file name without its system's suffix)
// found first in those folders, loaded at the first call and kept for the rest of
// the run; nullptr, with the loader's reason per folder in failure, when none loads.
QObject *LoadModule(const QString &programFolder, const QString &name, QString *failure);
