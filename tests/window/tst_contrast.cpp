/*
 * Measures how readable the form's texts are under dark and high-contrast palettes, compared with
 * the same form under a standard palette. For each palette and style a fresh window is shown, and
 * every visible, named widget with text is rendered twice, with its text and with the text
 * transparent. The strongest contrast between matching pixels becomes that widget's score, kept
 * under its object name. The test then compares the two score maps by name and lists the texts
 * that lost too much.
 */
#include "fakeserialcontrol.h"
#include "app/frmmain.h"
#include "textpixels.h"

#include <QApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest>

#include <cmath>

// A desktop with a dark or high-contrast theme hands its palette to every
// program; the form keeps its own light look, and every text in it must stay
// as readable there as on a plain desktop.
namespace {

// Relative luminance, from 0 for black to 1 for white. Channels are made linear before weighting:
// those up to 10 take the straight branch, larger ones the power curve, so a grey of 53 gives
// about 0.036.
double Luminance(QRgb colour)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(colour)) + 0.7152 * linear(qGreen(colour)) + 0.0722 * linear(qBlue(colour));
}

double Contrast(QRgb a, QRgb b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast of widget's text with its ground where it stands out most: its
// text drawn, against the same pixels with the text drawn in no colour.
double TextContrast(QWidget *widget)
{
    const auto [with, without] = RenderedText(widget);
    // Starts at the ratio of equal pixels, so text that blends fully into its ground scores 1.
    // Taking the maximum keeps the half-covered pixels at glyph edges from lowering the score.
    double best = 1;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            best = std::max(best, Contrast(with.pixel(x, y), without.pixel(x, y)));
    return best;
}

// Only these four widget kinds are measured; any other kind counts as having no text. A label
// holding nothing but blanks is left out too, as it would draw nothing to compare.
bool HasText(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return !label->text().trimmed().isEmpty();
    if (const auto *button = qobject_cast<const QPushButton *>(widget))
        return !button->text().isEmpty();
    if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
        return !edit->text().isEmpty();
    if (const auto *frame = qobject_cast<const QGroupBox *>(widget))
        return !frame->title().isEmpty();
    return false;
}

QMap<QString, double> Contrasts(const QPalette &palette, const QString &style)
{
    const QPalette before = QApplication::palette();
    QApplication::setStyle(QStyleFactory::create(style));
    // Style and palette are both in place before the window is built, so the form meets them as it
    // would when started on such a desktop.
    QApplication::setPalette(palette);
    FrmMain window{std::unique_ptr<SerialControl>(new FakeSerialControl)};
    window.setMessageShower([](const Message &) {});
    window.show();
    QMap<QString, double> contrasts;
    // The object name is the key that pairs a text with itself in the other run, so unnamed
    // widgets cannot take part.
    for (QWidget *widget : window.findChildren<QWidget *>())
        if (widget->isVisible() && HasText(widget) && !widget->objectName().isEmpty())
            contrasts.insert(widget->objectName(), TextContrast(widget));
    // The palette is application-wide; putting the old one back keeps this run's colours out of
    // the next.
    QApplication::setPalette(before);
    return contrasts;
}

QPalette Dark()
{
    QPalette dark(QColor(53, 53, 53));
    dark.setColor(QPalette::WindowText, Qt::white);
    dark.setColor(QPalette::ButtonText, Qt::white);
    dark.setColor(QPalette::Text, Qt::white);
    dark.setColor(QPalette::Base, QColor(35, 35, 35));
    dark.setColor(QPalette::AlternateBase, QColor(45, 45, 45));
    dark.setColor(QPalette::Highlight, QColor(42, 130, 218));
    dark.setColor(QPalette::HighlightedText, Qt::black);
    return dark;
}

QPalette HighContrast()
{
    QPalette black(Qt::black);
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text, QPalette::Light,
                                           QPalette::Midlight, QPalette::BrightText})
        black.setColor(role, Qt::white);
    black.setColor(QPalette::Base, Qt::black);
    black.setColor(QPalette::Highlight, QColor(26, 235, 255));
    black.setColor(QPalette::HighlightedText, Qt::black);
    return black;
}

} // namespace

class TestContrast : public QObject
{
    Q_OBJECT

private slots:
    void textsStayReadable_data();
    void textsStayReadable();
};

void TestContrast::textsStayReadable_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<QString>("style");
    QTest::newRow("dark, Fusion") << Dark() << QStringLiteral("Fusion");
    QTest::newRow("high contrast, Fusion") << HighContrast() << QStringLiteral("Fusion");
    QTest::newRow("dark, Windows") << Dark() << QStringLiteral("Windows");
    QTest::newRow("high contrast, Windows") << HighContrast() << QStringLiteral("Windows");
}

void TestContrast::textsStayReadable()
{
    QFETCH(QPalette, palette);
    QFETCH(QString, style);
    const QMap<QString, double> plain = Contrasts(QApplication::style()->standardPalette(), style);
    const QMap<QString, double> themed = Contrasts(palette, style);
    QStringList faded;
    for (auto text = plain.cbegin(); text != plain.cend(); ++text) {
        // A text need only keep 90% of its plain contrast, with that contrast capped at 4.5: a
        // plain 12 asks for 4.05, a plain 3 for 2.7. A text missing from the themed run reads as 0
        // and so counts as faded.
        const double wanted = std::min(text.value(), 4.5) * 0.9;
        if (themed.value(text.key()) < wanted)
            faded << QStringLiteral("%1: %2 (%3 on a plain desktop)").arg(text.key()).arg(themed.value(text.key()), 0, 'f', 2).arg(text.value(), 0, 'f', 2);
    }
    QVERIFY2(faded.isEmpty(), qPrintable(faded.join(QLatin1Char('\n'))));
}

QTEST_MAIN(TestContrast)
#include "tst_contrast.moc"
