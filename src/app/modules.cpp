#include "app/modules.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QPluginLoader>

QStringList ModuleFolders(const QString &programFolder)
{
    const QDir program(programFolder);
    return {program.path(), QDir::cleanPath(program.filePath(QStringLiteral(KX4816N_MODULE_DIR)))};
}

QObject *LoadModule(const QString &programFolder, const QString &name, QString *failure)
{
    // Each trend window and each serial server asks again: the module found is kept.
    static QHash<QString, QObject *> loaded;
    const QString key = QDir(programFolder).filePath(name);
    if (QObject *module = loaded.value(key))
        return module;
    QStringList reasons;
    for (const QString &folder : ModuleFolders(programFolder)) {
        // Kept, and the module loaded, as long as the application: what it makes
        // lives until the program ends.
        const QString path = QDir(folder).filePath(name);
        auto *loader = new QPluginLoader(path, QCoreApplication::instance());
        if (QObject *module = loader->instance()) {
            loaded.insert(key, module);
            return module;
        }
        reasons << path + QStringLiteral(": ") + loader->errorString();
        delete loader;
    }
    if (failure)
        *failure = reasons.join(QLatin1Char('\n'));
    return nullptr;
}
