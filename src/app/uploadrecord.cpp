/*
 * Gathers lines of text and shows them in batches: append stores a line at once and starts a
 * single-shot timer, and its end draws all that came meanwhile. A running timer therefore means
 * that something waits to be drawn, which flushWithPass asks before it draws early. The view is
 * given the same line store that text and write read.
 */
#include "app/uploadrecord.h"

#include "app/recordview.h"

#include <QAction>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMenu>
#include <QStyleHints>

namespace {

// The words of a text box's own menu, from Qt's translations as there.
QString TextBoxWord(const char *word, QKeySequence::StandardKey key)
{
    const QString words = QCoreApplication::translate("QWidgetTextControl", word);
    if (!QGuiApplication::styleHints()->showShortcutsInContextMenus())
        return words;
    return words + QLatin1Char('\t') + QKeySequence(key).toString(QKeySequence::NativeText);
}

} // namespace

UploadRecord::UploadRecord(RecordView *view, QObject *parent)
    : QObject(parent)
    , m_view(view)
{
    m_view->setLines(&m_lines);
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(FlushMilliseconds);
    connect(&m_flushTimer, &QTimer::timeout, this, &UploadRecord::flush);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &UploadRecord::showContextMenu);
}

void UploadRecord::append(const QString &text)
{
    m_lines.appendText(text);
    // A running timer is left alone: restarting it at each line would put the draw off for as long
    // as lines keep coming.
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void UploadRecord::clear()
{
    m_flushTimer.stop();
    m_lines.clear();
    m_view->showNewLines();
}

void UploadRecord::flush()
{
    m_flushTimer.stop();
    m_sinceFlush.start();
    m_view->showNewLines();
    emit drawn();
}

bool UploadRecord::flushWithPass(int milliseconds)
{
    // With milliseconds at 40, a waiting draw is let through from 210 ms after the last one;
    // before the first flush m_sinceFlush is invalid and holds nothing back.
    if (!m_flushTimer.isActive()
        || (m_sinceFlush.isValid() && m_sinceFlush.elapsed() < FlushMilliseconds - milliseconds))
        return false;
    flush();
    return true;
}

QString UploadRecord::text() const
{
    return m_lines.text(0, m_lines.count(), u"\r\n");
}

bool UploadRecord::write(QIODevice &device) const
{
    return m_lines.write(device);
}

void UploadRecord::setContextActions(const QList<QAction *> &actions)
{
    m_contextActions = actions;
}

void UploadRecord::showContextMenu(const QPoint &place)
{
    auto *menu = new QMenu(m_view);
    // popup returns while the menu is still open, so the menu lives on the heap and deletes itself
    // on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QAction *copy = menu->addAction(TextBoxWord("&Copy", QKeySequence::Copy), m_view, &RecordView::copy);
    copy->setObjectName(QStringLiteral("edit-copy"));
    copy->setEnabled(m_view->hasSelection());
    menu->addSeparator();
    QAction *all = menu->addAction(TextBoxWord("Select All", QKeySequence::SelectAll), m_view, &RecordView::selectAll);
    all->setObjectName(QStringLiteral("select-all"));
    all->setEnabled(m_view->shownLines() > 0);
    menu->addSeparator();
    menu->addActions(m_contextActions);
    menu->popup(m_view->viewport()->mapToGlobal(place));
}
