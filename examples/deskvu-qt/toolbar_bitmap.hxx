// The view toolbar's button bitmap: our own 96 x 15 picture of 16 colours, six buttons of
// 16 x 15 pixels (isometric, top, front, right view, orbit, pan), cut into icons.
#pragma once

#include <QIcon>
#include <QImage>
#include <QList>

QImage view_toolbar_bitmap();
// The icons of the bitmap, left to right.
QList<QIcon> view_toolbar_icons();
