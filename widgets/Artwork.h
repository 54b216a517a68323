#pragma once

#include <QRectF>
#include <QSize>
#include <QString>

class QPainter;

// Drawing one piece of the artwork by its resource name: from its SVG source, or, in a build
// without Qt SVG, from its PNG rendering at a larger scale (cmake/Artwork.cmake).
namespace artwork {

// The size the piece is drawn at when nothing scales it.
QSize naturalSize(const QString& source);
void draw(QPainter& painter, const QString& source, const QRectF& target);

} // namespace artwork
