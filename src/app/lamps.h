#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// Our own artwork, drawn at start-up: the three 16 x 16 lamp discs and the window icon.

// name: "imgNotConnected", "ImgYellow" or "imgConnected".
QPixmap LampPixmap(const QString &name);

QIcon WindowIcon();
