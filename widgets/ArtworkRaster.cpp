/*
 * Draws artwork from raster images stored at SERVOPROG_ARTWORK_SCALE times natural size: the size
 * is divided back, and the image is smoothly scaled into the target.
 */
#include "widgets/Artwork.h"

#include <QImage>
#include <QPainter>

namespace artwork {

QSize naturalSize(const QString& source)
{
    return QImage(source).size() / SERVOPROG_ARTWORK_SCALE;
}

void draw(QPainter& painter, const QString& source, const QRectF& target)
{
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, QImage(source));
    painter.restore();
}

} // namespace artwork
