#include "app/uploadrecord.h"

#include <QAbstractTextDocumentLayout>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTextBlock>
#include <QTextCursor>

UploadRecord::UploadRecord(QPlainTextEdit *view, QObject *parent)
    : QObject(parent)
    , m_view(view)
{
    // The lines and the empty block after the last one.
    m_view->setMaximumBlockCount(MaximumLines + 1);
    // An undo history would keep every line ever inserted and dropped: memory without bound.
    m_view->setUndoRedoEnabled(false);
    m_flushTimer.setSingleShot(true);
    m_flushTimer.setInterval(FlushMilliseconds);
    connect(&m_flushTimer, &QTimer::timeout, this, &UploadRecord::flush);
    m_view->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_view, &QWidget::customContextMenuRequested, this, &UploadRecord::showContextMenu);
}

void UploadRecord::append(const QString &text)
{
    m_pending += text;
    if (!m_flushTimer.isActive())
        m_flushTimer.start();
}

void UploadRecord::clear()
{
    m_flushTimer.stop();
    m_pending.clear();
    m_view->clear();
}

void UploadRecord::flush()
{
    m_flushTimer.stop();
    if (m_pending.isEmpty())
        return;
    // The document holds lines, not line ends: each CR LF becomes one line break.
    m_pending.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const int added = int(m_pending.count(QLatin1Char('\n')));
    QScrollBar *scroll = m_view->verticalScrollBar();
    const bool following = scroll->value() == scroll->maximum();
    const int blocksBefore = m_view->document()->blockCount();
    const int dropping = std::max(0, blocksBefore + added - m_view->document()->maximumBlockCount());
    if (following)
        followNewLines(dropping);
    else
        holdScrolledBackView(dropping);
    m_pending.clear();
}

void UploadRecord::insertPending()
{
    QTextCursor end(m_view->document());
    end.movePosition(QTextCursor::End);
    end.insertText(m_pending);
}

void UploadRecord::insertPendingUndrawn()
{
    QAbstractTextDocumentLayout *layout = m_view->document()->documentLayout();
    {
        // The layout asks for the whole view to be repainted at any change; the caller repaints what changed.
        const QSignalBlocker quiet(layout);
        insertPending();
    }
    // The scroll bar's range follows the document's size.
    emit layout->documentSizeChanged(layout->documentSize());
}

int UploadRecord::topOf(int blockNumber) const
{
    return m_view->cursorRect(QTextCursor(m_view->document()->findBlockByNumber(blockNumber))).top();
}

void UploadRecord::followNewLines(int dropping)
{
    QWidget *viewport = m_view->viewport();
    QScrollBar *scroll = m_view->verticalScrollBar();
    const int lastBefore = m_view->document()->blockCount() - 1;
    // The view stands on the same block number, which dropping the oldest lines shifts down the text.
    const int top = m_view->cursorForPosition(QPoint(0, 0)).blockNumber();
    // Beyond the view's last line the drop moves every line shown: all is drawn anew.
    if (top + dropping > lastBefore) {
        insertPending();
        scroll->setValue(scroll->maximum());
        return;
    }
    const int shift = dropping > 0 ? topOf(top + dropping) - topOf(top) : 0;
    insertPendingUndrawn();
    // The view's pixels move with the text, by a copy; only what is new gets drawn.
    viewport->scroll(0, -shift);
    scroll->setValue(scroll->maximum());
    const int changedFrom = std::max(0, topOf(lastBefore - dropping));
    viewport->update(QRect(0, changedFrom, viewport->width(), viewport->height() - changedFrom));
}

void UploadRecord::holdScrolledBackView(int dropping)
{
    QScrollBar *scroll = m_view->verticalScrollBar();
    const int valueBefore = scroll->value();
    if (dropping == 0) {
        // The new lines go below the view: only the scroll bar changes.
        insertPendingUndrawn();
        scroll->setValue(valueBefore);
        return;
    }
    // Lines dropped from the top move the text up under a view scrolled back: hold it on its line.
    const int topBefore = m_view->cursorForPosition(QPoint(0, 0)).blockNumber();
    insertPending();
    const int topNow = std::max(0, topBefore - dropping);
    scroll->setValue(m_view->document()->findBlockByNumber(topNow).firstLineNumber());
}

QString UploadRecord::text()
{
    flush();
    QString lines = m_view->toPlainText();
    return lines.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
}

void UploadRecord::setContextActions(const QList<QAction *> &actions)
{
    m_contextActions = actions;
}

void UploadRecord::showContextMenu(const QPoint &place)
{
    QMenu *menu = m_view->createStandardContextMenu(place);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addSeparator();
    menu->addActions(m_contextActions);
    menu->popup(m_view->viewport()->mapToGlobal(place));
}
