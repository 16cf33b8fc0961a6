#include "fakeserialcontrol.h"
#include "app/formlayout.h"
#include "app/frmmain.h"
#include "textpixels.h"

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

// Whether a pixel of text shows against its ground: the faintest fringe of
// antialiasing does not.
bool Shows(QRgb text, QRgb ground)
{
    const int visible = 32;
    return qAbs(qRed(text) - qRed(ground)) > visible || qAbs(qGreen(text) - qGreen(ground)) > visible
           || qAbs(qBlue(text) - qBlue(ground)) > visible;
}

// The device pixels within part (logical) where widget's text shows: what
// changes when its text is painted in no colour at all.
QRect TextInk(QWidget *widget, const QRect &part)
{
    const auto [with, without] = RenderedText(widget);
    const qreal ratio = widget->devicePixelRatioF();
    const QRect pixels = QRectF(QPointF(part.topLeft()) * ratio, QSizeF(part.size()) * ratio).toRect() & with.rect();
    QRect ink;
    for (int y = pixels.top(); y <= pixels.bottom(); ++y)
        for (int x = pixels.left(); x <= pixels.right(); ++x)
            if (Shows(with.pixel(x, y), without.pixel(x, y)))
                ink |= QRect(x, y, 1, 1);
    return ink;
}

// What of widget's text its place cuts off: its ink where the window shows it,
// beside its ink with room to spare on every side. Growing by even amounts keeps
// centred text on the same fractions of a pixel.
QString Misfit(QWidget *widget)
{
    const QRect shown = TextInk(widget, ShownPart(widget));
    const QSize size = widget->size();
    widget->resize(size + QSize(400, 100));
    const QRect room = TextInk(widget, widget->rect());
    widget->resize(size);
    if (shown.size() == room.size())
        return {};
    return QStringLiteral("ink %1 x %2 device pixels of %3 x %4").arg(shown.width()).arg(shown.height()).arg(room.width()).arg(room.height());
}

// Every caption and text the window shows, with what keeps it from fitting.
QMap<QString, QString> Misfits(const QWidget &window)
{
    QMap<QString, QString> misfits;
    for (QWidget *widget : window.findChildren<QWidget *>()) {
        if (!widget->isVisible() || ShownPart(widget).isEmpty())
            continue;
        const auto *label = qobject_cast<const QLabel *>(widget);
        const bool hasText = (label && !label->text().isEmpty()) || qobject_cast<const QPushButton *>(widget)
                             || qobject_cast<const QLineEdit *>(widget) || qobject_cast<const QGroupBox *>(widget);
        if (!hasText)
            continue;
        if (const QString fault = Misfit(widget); !fault.isEmpty()) {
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
QStringList KnownMisfits(const QWidget &window)
{
    // At 150 % "量程系数" in Noto is as high as its label, 18 pixels, and centring it
    // falls on half a pixel: the bottom row of its fringe is cut.
    if (IsNoto(window.font()) && window.devicePixelRatioF() == 1.5)
        return {QStringLiteral("lblDanWei_4")};
    return {};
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
    void wideBlanksAsTheMonospacedFaceDrawsThem();

private:
    std::unique_ptr<FrmMain> m_window;
    FakeSerialControl *m_port = nullptr;  // the window's serial line, owned by it
};

void TestFontFit::initTestCase()
{
    qInfo() << "locale" << QLocale::system().name() << "form font" << QFontInfo(FormLayout::FormFont()).family();
    if (QLocale::system().language() == QLocale::Chinese) {
        QVERIFY2(!QFontDatabase::families().contains(QStringLiteral("WenQuanYi Micro Hei")),
                 "in this locale the font database lists WenQuanYi under its Chinese name only");
    }
    m_port = new FakeSerialControl;
    m_window = std::make_unique<FrmMain>(std::unique_ptr<SerialControl>(m_port));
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
    const QStringList known = KnownMisfits(*m_window);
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
            if (const QString fault = Misfit(list->lineEdit()); !fault.isEmpty())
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
    m_port->receive(QByteArray::fromHex("01030C0D050C1C03E80001000A01680237"));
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

// Label2_7's gaps hold two boxes; it draws them in the form's face, as wide as the
// blanks of the monospaced face it was once drawn in, which the form no longer loads.
void TestFontFit::wideBlanksAsTheMonospacedFaceDrawsThem()
{
    auto *label = m_window->findChild<QLabel *>(QStringLiteral("Label2_7"));
    QLabel monospaced(label->text());
    QFont font = label->font();
    font.setFamilies({IsNoto(m_window->font()) ? QStringLiteral("Noto Sans Mono CJK SC") : QStringLiteral("WenQuanYi Micro Hei Mono")});
    monospaced.setFont(font);
    monospaced.setAlignment(label->alignment());
    monospaced.setPalette(label->palette());
    monospaced.setEnabled(label->isEnabled());
    monospaced.resize(label->size());
    const auto ink = [](QWidget *widget) {
        QImage image(widget->size() * widget->devicePixelRatioF(), QImage::Format_RGB32);
        image.setDevicePixelRatio(widget->devicePixelRatioF());
        image.fill(Qt::white);
        widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
        return image;
    };
    // The text alone: the label's ground is the frame's colour, found after the first paint.
    const bool filled = label->autoFillBackground();
    label->setAutoFillBackground(false);
    const QImage drawn = ink(label);
    label->setAutoFillBackground(filled);
    QVERIFY(drawn != QImage(drawn.size(), drawn.format()));
    const QImage expected = ink(&monospaced);
    QCOMPARE(drawn, expected);
}

QTEST_MAIN(TestFontFit)
#include "tst_fontfit.moc"
