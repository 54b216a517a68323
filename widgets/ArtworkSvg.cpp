/*
 * Draws artwork from SVG, building a fresh QSvgRenderer from the source on each call.
 */
#include "widgets/Artwork.h"

#include <QSvgRenderer>

namespace artwork {

QSize naturalSize(const QString& source)
{
    return QSvgRenderer(source).defaultSize();
}

void draw(QPainter& painter, const QString& source, const QRectF& target)
{
    QSvgRenderer(source).render(&painter, target);
}

} // namespace artwork
