/*
 * Draws a window onto a growing list of text lines, wrapped to the view's width, and handles
 * scrolling and whole-line selection. Lines are known by lasting numbers; subtracting the list's
 * first number gives an index into it. showNewLines() takes over the list's current bounds, then
 * either follows the end by shifting pixels or keeps the same line on top. Row counts and text
 * layouts are cached per line and must be dropped whenever width or font changes, before the
 * scroll range is worked out again. While m_quiet is set, scroll bar changes do not repaint the
 * view.
 */
#include "app/recordview.h"

#include "record/recordlines.h"

#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOptionSlider>
#include <QTextLayout>

#include <tuple>

namespace {

// A text box's document margin: the record's lines stand where they stood.
constexpr int Margin = 4;

// A long record's bar looks the same after most batches (the slider at its least
// length, at the end): it repaints only when what it shows changes.
class RecordScrollBar : public QScrollBar
{
public:
    using QScrollBar::QScrollBar;

protected:
    // Compares with what was last painted, not with the last change, so several changes between
    // two paints that end at the same look cost no repaint.
    void sliderChange(SliderChange change) override
    {
        if (look() != m_painted)
            QScrollBar::sliderChange(change);
    }

    void paintEvent(QPaintEvent *event) override
    {
        m_painted = look();
        QScrollBar::paintEvent(event);
    }

private:
    // The slider's place and the arrows' states: the style draws from these.
    using Look = std::tuple<QRect, bool, bool, bool>;

    // Asks the style for the slider's pixel rectangle: on a long record, many values map to the
    // same rectangle and count as the same look.
    Look look() const
    {
        QStyleOptionSlider option;
        initStyleOption(&option);
        const QRect slider = style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this);
        return {slider, option.sliderPosition == option.minimum, option.sliderPosition == option.maximum,
                isEnabled()};
    }

    Look m_painted;
};

} // namespace

RecordView::RecordView(QWidget *parent)
    : QAbstractScrollArea(parent)
{
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    viewport()->setCursor(Qt::IBeamCursor);
    setVerticalScrollBar(new RecordScrollBar(Qt::Vertical, this));
    verticalScrollBar()->setSingleStep(1);
    // The bar moves with every batch of lines; drawn on a ground of its own, it
    // repaints alone, not the frames and the window under it.
    verticalScrollBar()->setAutoFillBackground(true);
}

RecordView::~RecordView() = default;

// Begins with an empty range at the list's end; lines already there come into view at the next
// showNewLines(). The pointer is kept, not owned, and must not be null.
void RecordView::setLines(const RecordLines *lines)
{
    m_lines = lines;
    m_shownFirst = m_shownEnd = lines->endNumber();
    updateRange();
    viewport()->update();
}

void RecordView::showNewLines()
{
    // The old position has to be read first: topNumber() adds the bar's value to m_shownFirst, and
    // both change below. Being at the maximum is what counts as following the end.
    QScrollBar *scroll = verticalScrollBar();
    const bool following = scroll->value() == scroll->maximum();
    const qint64 oldTop = topNumber();
    const qint64 oldEnd = m_shownEnd;
    m_shownFirst = m_lines->firstNumber();
    m_shownEnd = m_lines->endNumber();
    // The selection is given up only when its last line has been dropped; one that is partly gone
    // stays, and selectedText() cuts it to what is left.
    if (m_anchor >= 0 && qMax(m_anchor, m_cursor) < m_shownFirst)
        m_anchor = m_cursor = -1;
    updateRange();
    if (following)
        followNewLines(oldTop, oldEnd);
    else
        keepTop(oldTop);
    // Lines above the view are drawn again only when scrolled back to.
    const qint64 top = topNumber();
    // Only layouts are released here. Row counts in m_rows stay, as they are small and spare a new
    // layout when measuring.
    for (auto it = m_layouts.begin(); it != m_layouts.end();)
        it = it->first < top ? m_layouts.erase(it) : std::next(it);
}

// Scrolled back: the same line stays on top while older ones go; the new ones are below the view.
void RecordView::keepTop(qint64 oldTop)
{
    const qint64 top = qMax(oldTop, m_shownFirst);
    setTopQuietly(qsizetype(top - m_shownFirst));
    if (top != oldTop)
        viewport()->update();
}

// The lines in view that stay move up by a copy of their pixels; only what is new is drawn.
void RecordView::followNewLines(qint64 oldTop, qint64 oldEnd)
{
    const qsizetype top = lastTop();
    const qint64 newTop = m_shownFirst + top;
    setTopQuietly(top);
    // Copying pixels needs the old top line to exist still, the view to move forwards or not at
    // all, and something to have been shown before. Otherwise everything is drawn again, for
    // instance after the lines were cleared.
    if (newTop < oldTop || oldTop < m_shownFirst || oldEnd <= oldTop) {
        viewport()->update();
        return;
    }
    // Height of the lines leaving at the top. Counting stops at the view's height, since nothing
    // on screen survives a longer shift.
    int shift = 0;
    for (qint64 n = oldTop; n < newTop && shift < viewport()->height(); ++n)
        shift += rowsOf(n) * lineHeight();
    int oldBottom = Margin;
    for (qint64 n = oldTop; n < oldEnd && oldBottom < viewport()->height(); ++n)
        oldBottom += rowsOf(n) * lineHeight();
    // The old text's bottom edge after the shift, from which drawing starts. With 20-pixel rows, a
    // view 204 high and ten single-row lines, the old bottom is 204; three new lines shift by 60,
    // so 144 to 204 is drawn. At zero or less no old line remains in view.
    const int changedFrom = oldBottom - shift;
    if (changedFrom <= 0) {
        viewport()->update();
        return;
    }
    // The margin above the top line stays blank.
    if (shift > 0)
        viewport()->scroll(0, -shift, QRect(0, Margin, viewport()->width(), viewport()->height() - Margin));
    viewport()->update(QRect(0, changedFrom, viewport()->width(), viewport()->height() - changedFrom));
}

QString RecordView::plainText() const
{
    // The list may have dropped lines since the last showNewLines(), so the start is moved up to
    // the first line it still holds.
    const qint64 first = qMax(m_shownFirst, m_lines->firstNumber());
    const qint64 base = m_lines->firstNumber();
    return m_lines->text(qsizetype(first - base), qsizetype(m_shownEnd - base), u"\n");
}

qsizetype RecordView::shownLines() const
{
    return qsizetype(m_shownEnd - m_shownFirst);
}

qsizetype RecordView::topLine() const
{
    return verticalScrollBar()->value();
}

int RecordView::lineHeight() const
{
    return fontMetrics().lineSpacing();
}

QString RecordView::selectedText() const
{
    if (m_anchor < 0)
        return {};
    const qint64 base = m_lines->firstNumber();
    const qint64 from = qBound(base, qMin(m_anchor, m_cursor), m_lines->endNumber());
    const qint64 to = qBound(base, qMax(m_anchor, m_cursor) + 1, qMin(m_shownEnd, m_lines->endNumber()));
    return from < to ? m_lines->text(qsizetype(from - base), qsizetype(to - base), u"\n") : QString();
}

void RecordView::selectAll()
{
    if (m_shownEnd == m_shownFirst)
        return;
    m_anchor = m_shownFirst;
    m_cursor = m_shownEnd - 1;
    viewport()->update();
}

void RecordView::copy() const
{
    const QString text = selectedText();
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

void RecordView::paintEvent(QPaintEvent *event)
{
    QPainter painter(viewport());
    const QRect exposed = event->rect();
    const QPalette &colours = palette();
    const int rowHeight = lineHeight();
    int y = Margin;
    qint64 n = topNumber();
    // Lines above what is exposed (all but the newest, as the record follows its end) are
    // passed by their known heights, not laid out again.
    for (; n < m_shownEnd; ++n) {
        const int height = rowsOf(n) * rowHeight;
        if (y + height > exposed.top())
            break;
        y += height;
    }
    // QRect's bottom() is the last pixel inside, hence the added one. The layout reference is used
    // up within each pass, because the next layoutOf() may empty the cache.
    for (; n < m_shownEnd && y < exposed.bottom() + 1; ++n) {
        const QTextLayout &layout = layoutOf(n);
        const int height = layout.lineCount() * rowHeight;
        const bool highlit = selected(n);
        if (highlit)
            painter.fillRect(QRect(0, y, viewport()->width(), height), colours.brush(QPalette::Highlight));
        painter.setPen(colours.color(highlit ? QPalette::HighlightedText : QPalette::Text));
        layout.draw(&painter, QPointF(Margin, y));
        y += height;
    }
}

void RecordView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    // Wrapping depends on the width, so both caches go before updateRange(), which measures lines
    // through them.
    m_rows.clear();
    forgetLayouts();
    updateRange();
}

void RecordView::scrollContentsBy(int, int)
{
    // Scroll bar changes arrive here. A full update during followNewLines() would undo the saving
    // of its pixel copy.
    if (!m_quiet)
        viewport()->update();
}

void RecordView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const qint64 n = lineAt(event->position().toPoint().y());
    if (n >= 0)
        select(n, event->modifiers() & Qt::ShiftModifier);
}

void RecordView::mouseMoveEvent(QMouseEvent *event)
{
    // A drag extends only a selection that a press has begun. Below the last line lineAt() gives
    // -1 and the selection stays as it was.
    if (!(event->buttons() & Qt::LeftButton) || m_anchor < 0)
        return;
    const qint64 n = lineAt(event->position().toPoint().y());
    if (n >= 0)
        select(n, true);
}

void RecordView::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void RecordView::changeEvent(QEvent *event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        m_rows.clear();
        forgetLayouts();
        updateRange();
        viewport()->update();
    }
}

qint64 RecordView::topNumber() const
{
    return m_shownFirst + verticalScrollBar()->value();
}

// A y above the first line, even a negative one during a drag, gives the top line; a y below the
// last line or the view gives -1.
qint64 RecordView::lineAt(int y) const
{
    int bottom = Margin;
    for (qint64 n = topNumber(); n < m_shownEnd && bottom < viewport()->height(); ++n) {
        bottom += rowsOf(n) * lineHeight();
        if (y < bottom)
            return n;
    }
    return -1;
}

int RecordView::rowsOf(qint64 number) const
{
    if (const auto known = m_rows.constFind(number); known != m_rows.constEnd())
        return *known;
    // Lines in view and just above are asked for again and again; the rest may go.
    if (m_rows.size() > 4096)
        m_rows.clear();
    // Counts at least one row, so every line takes up height. Emptying the cache above costs only
    // new layouts, never a wrong count.
    const int rows = qMax(1, layoutOf(number).lineCount());
    m_rows.insert(number, rows);
    return rows;
}

// The reference holds only until the cache is emptied or the line's entry erased, so don't keep it
// across another call to layoutOf() or rowsOf().
const QTextLayout &RecordView::layoutOf(qint64 number) const
{
    if (const auto known = m_layouts.find(number); known != m_layouts.end())
        return *known->second;
    // More than a few screenfuls: the view was scrolled far; those in view come again.
    if (m_layouts.size() > 512)
        m_layouts.clear();
    auto layout = std::make_unique<QTextLayout>();
    layOut(*layout, number);
    return *m_layouts.emplace(number, std::move(layout)).first->second;
}

void RecordView::forgetLayouts()
{
    m_layouts.clear();
}

void RecordView::layOut(QTextLayout &layout, qint64 number) const
{
    layout.setText(m_lines->line(qsizetype(number - m_lines->firstNumber())));
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    const int width = textWidth();
    qreal y = 0;
    layout.beginLayout();
    // Rows are placed at multiples of lineHeight(), not at each row's own height. Painting, hit
    // testing and scrolling all rely on this when they multiply a row count by lineHeight().
    for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
        row.setLineWidth(width);
        row.setPosition(QPointF(0, y));
        y += lineHeight();
    }
    layout.endLayout();
}

int RecordView::textWidth() const
{
    return qMax(1, viewport()->width() - 2 * Margin);
}

// Walks back from the newest line until the room is used up, so only about a screenful is
// measured. With 100 pixels of room and 20-pixel rows, a newest line of three rows leaves space
// for two single-row lines, so the top is three before the end. The newest line is taken even if
// it is taller than the view; otherwise the view would be blank.
qsizetype RecordView::lastTop() const
{
    const int rowHeight = lineHeight();
    int room = viewport()->height() - Margin;
    qint64 top = m_shownEnd;
    while (top > m_shownFirst) {
        room -= rowsOf(top - 1) * rowHeight;
        if (room < 0 && top < m_shownEnd)
            break;
        --top;
    }
    return qsizetype(top - m_shownFirst);
}

void RecordView::updateRange()
{
    // Resize and font events can come before setLines().
    if (!m_lines)
        return;
    QScrollBar *scroll = verticalScrollBar();
    // setRange() may clamp the value and so scroll the view; that is kept quiet, and the caller's
    // setting is put back afterwards.
    const bool quiet = m_quiet;
    m_quiet = true;
    scroll->setPageStep(qMax(1, viewport()->height() / qMax(1, lineHeight())));
    scroll->setRange(0, int(qMin<qsizetype>(lastTop(), std::numeric_limits<int>::max())));
    m_quiet = quiet;
}

void RecordView::setTopQuietly(qsizetype top)
{
    m_quiet = true;
    verticalScrollBar()->setValue(int(top));
    m_quiet = false;
}

bool RecordView::selected(qint64 number) const
{
    return m_anchor >= 0 && number >= qMin(m_anchor, m_cursor) && number <= qMax(m_anchor, m_cursor);
}

// Extending moves only the cursor and leaves the anchor, so a selection can grow and shrink on
// either side of it. Without an anchor, extending starts a new selection.
void RecordView::select(qint64 number, bool extend)
{
    if (!extend || m_anchor < 0)
        m_anchor = number;
    m_cursor = number;
    viewport()->update();
}
