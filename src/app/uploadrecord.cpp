#include "uploadrecord.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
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
    QScrollBar *scroll = m_view->verticalScrollBar();
    const bool following = scroll->value() == scroll->maximum();
    const int topBefore = following ? 0 : m_view->cursorForPosition(QPoint(0, 0)).blockNumber();
    const int blocksBefore = m_view->document()->blockCount();
    const int valueBefore = scroll->value();

    QTextCursor end(m_view->document());
    end.movePosition(QTextCursor::End);
    // The document holds lines, not line ends: each CR LF becomes one line break.
    end.insertText(m_pending.replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    const int added = int(m_pending.count(QLatin1Char('\n')));
    m_pending.clear();

    if (following) {
        scroll->setValue(scroll->maximum());
        return;
    }
    // Lines dropped from the top move the text up under a view scrolled back: hold it on its line.
    const int dropped = blocksBefore + added - m_view->document()->blockCount();
    if (dropped <= 0) {
        scroll->setValue(valueBefore);
        return;
    }
    const int topNow = std::max(0, topBefore - dropped);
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
