#pragma once

#include <QLocale>
#include <QString>
#include <QWidget>

class QTextBrowser;

// The short manual in a window of its own beside the main window: Chinese, or
// English in the C locale and English ones.
class HelpWindow : public QWidget
{
    Q_OBJECT

public:
    explicit HelpWindow(QWidget *parent = nullptr);

    QString manualText() const;

private:
    QTextBrowser *m_browser = nullptr;
};

// The manual's resource for the locale.
QString ManualResource(const QLocale &locale);
