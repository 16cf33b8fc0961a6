#include "fakeserialcontrol.h"
#include "app/formlayout.h"
#include "app/frmmain.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionGroupBox>
#include <QTextCursor>
#include <QtTest>

// Run by CTest once per locale: a Chinese locale lists font families under
// their Chinese names, which is where a form font picked by exact name went wrong.
namespace {

// The part of widget the window shows, in the widget's own coordinates.
QRect ShownPart(const QWidget *widget)
{
    const QWidget *window = widget->window();
    QRect area(QPoint(), widget->size());
    QPoint offset;
    for (const QWidget *w = widget; w != window; w = w->parentWidget()) {
        area.translate(w->pos());
        offset += w->pos();
        area &= w->parentWidget()->rect();
    }
    return area.translated(-offset);
}

// Text whose line starts at lineTop runs no further than advanceRoom and
// leaves no ink above or below place.
QString Misfit(const QString &text, const QFont &font, const QRect &place, int lineTop, int advanceRoom)
{
    const QFontMetrics metrics(font);
    const int advance = metrics.horizontalAdvance(text);
    const QRect ink = metrics.tightBoundingRect(text).translated(0, lineTop + metrics.ascent());
    QStringList faults;
    if (advance > advanceRoom)
        faults << QStringLiteral("advance %1 > %2").arg(advance).arg(advanceRoom);
    if (ink.top() < place.top() || ink.bottom() > place.bottom())
        faults << QStringLiteral("ink rows %1..%2 outside %3..%4").arg(ink.top()).arg(ink.bottom()).arg(place.top()).arg(place.bottom());
    return faults.join(QStringLiteral(", "));
}

int CentredLineTop(const QRect &place, const QFontMetrics &metrics)
{
    return place.top() + (place.height() - metrics.height() + 1) / 2;
}

// Blanks at the end carry no ink: a caption that ends in them may run past its label.
QString WithoutTrailingBlanks(QString text)
{
    while (text.endsWith(QLatin1Char(' ')))
        text.chop(1);
    return text;
}

QString LabelMisfit(const QLabel *label)
{
    const QRect place = label->contentsRect() & ShownPart(label);
    return Misfit(WithoutTrailingBlanks(label->text()), label->font(), place, place.top(), place.width());
}

QString ButtonMisfit(const QPushButton *button)
{
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    const QRect place = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button)
                        & ShownPart(button);
    return Misfit(button->text(), button->font(), place, CentredLineTop(place, button->fontMetrics()), place.width());
}

QString EditMisfit(const QLineEdit *edit)
{
    QStyleOptionFrame option;
    option.initFrom(edit);
    option.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, edit) : 0;
    const QMargins margins = edit->textMargins();
    const QRect place = edit->style()->subElementRect(QStyle::SE_LineEditContents, &option, edit).marginsRemoved(margins)
                        & ShownPart(edit);
    const int cursorRoom = 2 * 2; // QLineEdit keeps two pixels each side for its cursor
    return Misfit(edit->text(), edit->font(), place, CentredLineTop(place, edit->fontMetrics()),
                  place.width() - cursorRoom);
}

QString FrameMisfit(const QGroupBox *frame)
{
    QStyleOptionGroupBox option;
    option.initFrom(frame);
    option.text = frame->title();
    option.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
    option.textAlignment = frame->alignment();
    const QRect title = frame->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, frame);
    const QRect place = frame->rect() & ShownPart(frame);
    return Misfit(frame->title(), frame->font(), place, title.top(), place.width() - title.left());
}

// Every caption and text the window shows, with what keeps it from fitting.
QMap<QString, QString> Misfits(const QWidget &window)
{
    QMap<QString, QString> misfits;
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        if (!widget->isVisible() || ShownPart(widget).isEmpty())
            continue;
        QString fault;
        QString text;
        if (const auto *label = qobject_cast<const QLabel *>(widget); label && !label->text().isEmpty())
            fault = LabelMisfit(label);
        else if (const auto *button = qobject_cast<const QPushButton *>(widget))
            fault = ButtonMisfit(button);
        else if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
            fault = EditMisfit(edit);
        else if (const auto *frame = qobject_cast<const QGroupBox *>(widget))
            fault = FrameMisfit(frame);
        if (!fault.isEmpty()) {
            const QString name = widget->objectName().isEmpty() ? widget->parentWidget()->objectName() : widget->objectName();
            misfits.insert(name, fault);
        }
    }
    return misfits;
}

bool IsNoto(const QFont &font)
{
    return QFontInfo(font).family() == QStringLiteral("Noto Sans CJK SC");
}

// What cannot fit at its laid-out place in the family the form resolved to.
QStringList KnownMisfits(const QFont &font)
{
    // "量程系数" sits in a label 12 pixels high.
    QStringList known{QStringLiteral("lblDanWei_4")};
    if (IsNoto(font)) // taller ink than WenQuanYi, for which the form's rows were sized
        known << QStringLiteral("cmdRead_0") << QStringLiteral("cmdRead_1");
    return known;
}

} // namespace

class TestFontFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formFontIsAPackagedCjkFamily();
    void everyTextFits_data();
    void everyTextFits();
    void everyListEntryFits();
    void threeLinesOfAReplyShow();

private:
    std::unique_ptr<FrmMain> m_window;
};

void TestFontFit::initTestCase()
{
    qInfo() << "locale" << QLocale::system().name() << "form font" << QFontInfo(FormLayout::FormFont()).family();
    if (QLocale::system().language() == QLocale::Chinese) {
        QVERIFY2(!QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")),
                 "in this locale the font database lists WenQuanYi under its Chinese name only");
    }
    auto *port = new FakeSerialControl;
    m_window = std::make_unique<FrmMain>(std::unique_ptr<SerialControl>(port));
    m_window->setMessageShower([](const Message &) {});
    m_window->Form_Load();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestFontFit::formFontIsAPackagedCjkFamily()
{
    // The form was laid out for WenQuanYi Micro Hei's line height; Noto is the package's other choice.
    const QString family = QFontInfo(m_window->font()).family();
    const QStringList wenQuanYi{QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("文泉驿微米黑")};
    const QStringList families = QFontDatabase::families();
    if (families.contains(wenQuanYi.first()) || families.contains(wenQuanYi.last()))
        QVERIFY2(wenQuanYi.contains(family), qPrintable(family));
    else
        QCOMPARE(family, QStringLiteral("Noto Sans CJK SC"));
}

void TestFontFit::everyTextFits_data()
{
    QTest::addColumn<bool>("expanded");
    QTest::newRow("collapsed") << false;
    QTest::newRow("expanded") << true;
}

void TestFontFit::everyTextFits()
{
    QFETCH(bool, expanded);
    auto *toggle = m_window->findChild<QPushButton *>(QStringLiteral("cmdOpenADJ"));
    if ((toggle->text() == QStringLiteral("收回")) != expanded)
        toggle->click();
    QCOMPARE(m_window->findChild<QWidget *>(QStringLiteral("txtValue_9"))->visibleRegion().isEmpty(), !expanded);
    const QMap<QString, QString> misfits = Misfits(*m_window);
    const QStringList known = KnownMisfits(m_window->font());
    QStringList unexpected;
    for (auto misfit = misfits.cbegin(); misfit != misfits.cend(); ++misfit) {
        const QString line = misfit.key() + QStringLiteral(": ") + misfit.value();
        if (known.contains(misfit.key()))
            qInfo("cannot fit: %s", qPrintable(line));
        else
            unexpected << line;
    }
    QVERIFY2(unexpected.isEmpty(), qPrintable(unexpected.join(QLatin1Char('\n'))));
}

// The lists hold more than they show at start: "19200", "COM25".
void TestFontFit::everyListEntryFits()
{
    QStringList misfits;
    for (QComboBox *list : m_window->findChildren<QComboBox *>()) {
        const QString before = list->currentText();
        for (int entry = 0; entry < list->count(); ++entry) {
            list->setCurrentIndex(entry);
            list->lineEdit()->setCursorPosition(0);
            if (const QString fault = EditMisfit(list->lineEdit()); !fault.isEmpty())
                misfits << list->objectName() + QLatin1Char(' ') + list->itemText(entry) + QStringLiteral(": ") + fault;
        }
        list->setCurrentIndex(list->findText(before));
        list->setEditText(before);
    }
    QVERIFY2(misfits.isEmpty(), qPrintable(misfits.join(QLatin1Char('\n'))));
}

void TestFontFit::threeLinesOfAReplyShow()
{
    m_window->findChild<QPushButton *>(QStringLiteral("comDoOnce"))->click();
    static_cast<FakeSerialControl &>(m_window->port()).receive(QByteArray::fromHex("01030C0D050C1C03E80001000A01680237"));
    auto *state = m_window->findChild<QPlainTextEdit *>(QStringLiteral("txtState"));
    // The box takes the hex at the window's next display pass.
    QTRY_COMPARE(state->toPlainText(), m_window->text(Box::txtState));
    QTextCursor end(state->document());
    end.movePosition(QTextCursor::End);
    const QRect lastLine = state->cursorRect(end);
    QCOMPARE(lastLine.top() / lastLine.height(), 2); // the hex runs over three lines
    end.movePosition(QTextCursor::StartOfLine, QTextCursor::KeepAnchor);
    const QFontMetrics metrics(state->font());
    const int inkBottom = lastLine.top() + metrics.ascent() + metrics.tightBoundingRect(end.selectedText()).bottom();
    if (IsNoto(state->font()))
        QEXPECT_FAIL("", "three lines of Noto Sans CJK SC need more than the box's 49 pixels", Continue);
    QVERIFY2(inkBottom < state->viewport()->height(),
             qPrintable(QStringLiteral("last line's ink ends at row %1 of %2").arg(inkBottom).arg(state->viewport()->height())));
}

QTEST_MAIN(TestFontFit)
#include "tst_fontfit.moc"
