#pragma once

#include <QAbstractScrollArea>
#include <QHash>

#include <memory>
#include <unordered_map>

class RecordLines;
class QTextLayout;

// Draws the lines of a RecordLines that are in view, and only those: a
// record of a million lines costs a screenful to draw. The scroll bar counts
// lines; a line wider than the view wraps, as in a text box. New lines are
// taken when told (showNewLines), so that drawing keeps the screen's pace
// however fast lines come; the view follows the end unless scrolled back,
// and a view scrolled back stays on its line while the oldest lines go.
// Whole lines are selected with the mouse or Ctrl+A and copied with Ctrl+C,
// each line ending LF, as a text box copies them.
class RecordView : public QAbstractScrollArea
{
    Q_OBJECT

public:
    explicit RecordView(QWidget *parent = nullptr);
    ~RecordView() override;

    void setLines(const RecordLines *lines);
    // Takes what was appended and dropped since the last time, cleared lines included.
    void showNewLines();

    // The lines taken so far, each ending LF, as a text box gives its text.
    QString plainText() const;
    qsizetype shownLines() const;
    // The index of the line at the top of the view.
    qsizetype topLine() const;
    int lineHeight() const;

    bool hasSelection() const { return m_anchor >= 0; }
    QString selectedText() const;
    void selectAll();
    void copy() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Lines by their number since the first ever appended, which dropping does not change.
    qint64 topNumber() const;
    qint64 lineAt(int y) const;
    int rowsOf(qint64 number) const;
    const QTextLayout &layoutOf(qint64 number) const;
    void layOut(QTextLayout &layout, qint64 number) const;
    void forgetLayouts();
    int textWidth() const;
    // The lowest top line at which the newest line is still wholly in view.
    qsizetype lastTop() const;
    void updateRange();
    void setTopQuietly(qsizetype top);
    void followNewLines(qint64 oldTop, qint64 oldEnd);
    void keepTop(qint64 oldTop);
    bool selected(qint64 number) const;
    void select(qint64 number, bool extend);

    const RecordLines *m_lines = nullptr;
    qint64 m_shownFirst = 0;
    qint64 m_shownEnd = 0;
    qint64 m_anchor = -1;
    qint64 m_cursor = -1;
    bool m_quiet = false;
    // Rows per line number at the present width and font: each takes a text layout to find.
    mutable QHash<qint64, int> m_rows;
    // The layouts of the lines in view and of the newest: a new line is laid out once, to find
    // its rows, and drawn from the same layout.
    mutable std::unordered_map<qint64, std::unique_ptr<QTextLayout>> m_layouts;
};
