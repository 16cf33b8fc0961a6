#pragma once

#include <QImage>
#include <QPalette>
#include <QWidget>

// A widget's text as pixels: the widget painted alone (its children left out)
// at its device pixel ratio, with its text and with its text in no colour at
// all. Where the two differ, the text shows.
struct TextPixels
{
    QImage with;
    QImage without;
};

inline QImage RenderedAlone(QWidget *widget)
{
    const qreal ratio = widget->devicePixelRatioF();
    QImage image(widget->size() * ratio, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::white);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawWindowBackground);
    return image;
}

inline TextPixels RenderedText(QWidget *widget)
{
    TextPixels pixels;
    pixels.with = RenderedAlone(widget);
    const QPalette palette = widget->palette();
    QPalette blind = palette;
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled})
        for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
            blind.setColor(group, role, Qt::transparent);
    widget->setPalette(blind);
    pixels.without = RenderedAlone(widget);
    widget->setPalette(palette);
    return pixels;
}
