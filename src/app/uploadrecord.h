#pragma once

#include "record/recordlines.h"

#include <QElapsedTimer>
#include <QObject>
#include <QString>
#include <QTimer>

class QAction;
class QIODevice;
class RecordView;

// The upload record txtUp as frames fill it, a line each. A line goes into
// the record's lines when it comes, so that none is lost and saving takes
// all; the view takes them at most a few times a second, so that a burst of
// frames costs one draw. The record keeps the most recent lines and drops
// the oldest; while the operator has scrolled back, new lines leave the view
// where it is.
class UploadRecord : public QObject
{
    Q_OBJECT

public:
    // Weeks at the fastest polling; the log file keeps everything.
    static constexpr int MaximumLines = 1000000;
    // Four draws a second: faster than an operator reads a stream of lines.
    static constexpr int FlushMilliseconds = 250;

    explicit UploadRecord(RecordView *view, QObject *parent = nullptr);

    // text holds whole lines, each ending CR LF.
    void append(const QString &text);
    void clear();
    // Draws what was gathered now rather than at the next tick.
    void flush();
    // The window's display pass: what was gathered is drawn with it when the last
    // draw is at least FlushMilliseconds ago (but the time given), so that the record
    // draws in the window's passes, not a moment after them. Returns whether it drew.
    bool flushWithPass(int milliseconds);

    // The record as it stands, lines ending CR LF, what is gathered included.
    QString text() const;
    // The same as UTF-8.
    bool write(QIODevice &device) const;
    const RecordLines &lines() const { return m_lines; }
    RecordView &view() const { return *m_view; }

    // Beside copy and select all in the record's context menu.
    void setContextActions(const QList<QAction *> &actions);

signals:
    // After each draw of what was gathered.
    void drawn();

private:
    void showContextMenu(const QPoint &place);

    RecordView *m_view;
    RecordLines m_lines{MaximumLines};
    QTimer m_flushTimer;
    QElapsedTimer m_sinceFlush;
    QList<QAction *> m_contextActions;
};
