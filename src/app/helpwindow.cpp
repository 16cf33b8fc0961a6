/*
 * Shows the manual from the program's resources in a read-only browser that fills the window, with
 * the page chosen by the default locale.
 */
#include "app/helpwindow.h"

#include <QTextBrowser>
#include <QVBoxLayout>

HelpWindow::HelpWindow(QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_browser(new QTextBrowser(this))
{
    setObjectName(QStringLiteral("helpWindow"));
    m_browser->setObjectName(QStringLiteral("manual"));
    m_browser->setOpenExternalLinks(false);
    // Joined with the resource path this gives, for example, "qrc:/manual/manual.en.html".
    m_browser->setSource(QUrl(QStringLiteral("qrc") + ManualResource(QLocale())));
    // Read after setSource(), since the title comes from the loaded page.
    setWindowTitle(m_browser->documentTitle());
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_browser);
    resize(640, 720);
}

QString HelpWindow::manualText() const
{
    return m_browser->toPlainText();
}

QString ManualResource(const QLocale &locale)
{
    const bool english = locale.language() == QLocale::C || locale.language() == QLocale::English;
    return english ? QStringLiteral(":/manual/manual.en.html") : QStringLiteral(":/manual/manual.zh_CN.html");
}
