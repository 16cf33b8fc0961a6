/*
 * Paints the lamp discs and the window icon in code, so no image files are needed. A lamp's name
 * selects a set of colours, and one routine draws every lamp from them.
 */
#include "app/lamps.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace {

struct LampLook
{
    QColor disc;
    QColor rim;
    QColor highlight;
    QColor corners; // transparent where invalid
};

LampLook LookOf(const QString &name)
{
    // The ground for the two lamps with filled corners; any name other than those two gets the red
    // disc with transparent corners.
    const QColor windowsGrey(212, 208, 200);
    if (name == QLatin1String("ImgYellow"))
        return {QColor(250, 238, 2), QColor(128, 118, 0), QColor(255, 252, 200), windowsGrey};
    if (name == QLatin1String("imgConnected"))
        return {QColor(40, 250, 2), QColor(0, 96, 0), Qt::white, windowsGrey};
    return {QColor(255, 0, 0), Qt::black, Qt::white, QColor()};
}

} // namespace

QPixmap LampPixmap(const QString &name)
{
    const LampLook look = LookOf(name);
    QPixmap pixmap(16, 16);
    pixmap.fill(look.corners.isValid() ? look.corners : QColor(Qt::transparent));
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(look.rim, 1.2));
    painter.setBrush(look.disc);
    // The 1.2 wide pen is centred on the edge, so the rim spans 0.4 to 15.6 and stays inside the
    // 16 pixels.
    painter.drawEllipse(QRectF(1, 1, 14, 14));
    painter.setPen(Qt::NoPen);
    painter.setBrush(look.highlight);
    painter.drawEllipse(QRectF(4.5, 3.5, 4, 3));
    return pixmap;
}

QIcon WindowIcon()
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    // Soil below, a probe with its two prongs, a drop of moisture above.
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(120, 80, 40));
    painter.drawRoundedRect(QRectF(1, 18, 30, 13), 3, 3);
    painter.setBrush(QColor(60, 60, 70));
    painter.drawRect(QRectF(9, 10, 14, 7));
    painter.setBrush(QColor(190, 190, 200));
    painter.drawRect(QRectF(11, 17, 3, 12));
    painter.drawRect(QRectF(18, 17, 3, 12));
    QPainterPath drop;
    drop.moveTo(16, 1);
    drop.cubicTo(20, 5, 21, 7, 16, 9);
    drop.cubicTo(11, 7, 12, 5, 16, 1);
    painter.setBrush(QColor(30, 120, 230));
    painter.drawPath(drop);
    // The painter is still in scope, so painting is ended explicitly before the pixmap is handed
    // to the icon.
    painter.end();
    return QIcon(pixmap);
}
