/*
 * Asks the operator for a path with Qt's file dialogs and builds time-stamped names to suggest in
 * them.
 */
#include "app/filechooser.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QStandardPaths>

QString ChooseFileByDialog(QWidget *parent, const FileRequest &request)
{
    // For a file to be read, confirmOverwrite plays no part.
    if (request.existing)
        return QFileDialog::getOpenFileName(parent, request.title, request.suggestedPath, request.filter);
    const QFileDialog::Options options = request.confirmOverwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite;
    return QFileDialog::getSaveFileName(parent, request.title, request.suggestedPath, request.filter, nullptr, options);
}

QString DocumentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString SuggestedPath(const QString &prefix, const QString &suffix)
{
    // Year first and fixed widths make names with one prefix sort by time. Two calls within the
    // same second give the same path.
    return QDir(DocumentsFolder()).filePath(prefix + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss")) + suffix);
}
