#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QAction;
class QPlainTextEdit;

// The upload record txtUp as frames fill it, a line each. Lines are gathered
// and drawn together at display pace, so a burst of frames costs one layout
// and one scroll rather than one per frame; a scroll copies the view's pixels
// and draws only the new lines; the record keeps the most recent
// lines and drops the oldest from the top; while the operator has scrolled
// back, new lines leave the view where it is.
class UploadRecord : public QObject
{
    Q_OBJECT

public:
    // Hours at the fastest polling; the log file keeps everything.
    static constexpr int MaximumLines = 100000;
    // About one frame of the display.
    static constexpr int FlushMilliseconds = 16;

    explicit UploadRecord(QPlainTextEdit *view, QObject *parent = nullptr);

    // text holds whole lines, each ending CR LF.
    void append(const QString &text);
    void clear();
    // Draws what was gathered now rather than at the next tick.
    void flush();

    // The record as it stands, lines ending CR LF, what is gathered included.
    QString text();

    // Beside copy and select all in the record's context menu.
    void setContextActions(const QList<QAction *> &actions);

private:
    void insertPending();
    // Inserts without the layout's repaint of the whole view.
    void insertPendingUndrawn();
    // In the view's coordinates.
    int topOf(int blockNumber) const;
    void followNewLines(int dropping);
    void holdScrolledBackView(int dropping);
    void showContextMenu(const QPoint &place);

    QPlainTextEdit *m_view;
    QString m_pending;
    QTimer m_flushTimer;
    QList<QAction *> m_contextActions;
};
