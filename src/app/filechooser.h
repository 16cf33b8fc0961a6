#pragma once

#include <QString>

#include <functional>

class QWidget;

// What the program asks of the operator when it needs a file.
struct FileRequest
{
    QString title;
    QString suggestedPath;
    QString filter;
    bool confirmOverwrite = true; // false where the file is only appended to
    bool existing = false;        // true: a file to read, which must be there
};

// Returns the chosen path, or an empty text when the operator cancelled.
// Tests put a function here that answers at once; no test shows a real dialog.
using FileChooser = std::function<QString(const FileRequest &)>;

QString ChooseFileByDialog(QWidget *parent, const FileRequest &request);

// Where the dialogs start: the operator's documents folder.
QString DocumentsFolder();

// A path in the operator's documents folder: prefix, the date and time, suffix.
QString SuggestedPath(const QString &prefix, const QString &suffix);
