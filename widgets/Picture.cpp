#include "widgets/Picture.h"

#include <QKeyEvent>

#include <QMouseEvent>
#include <QPainter>
#include <QSvgRenderer>

Picture::Picture(const QStringList& sources, Fit fit, QWidget* parent)
    : QWidget(parent)
    , sources_(sources)
    , fit_(fit)
{
}

QSize Picture::sizeHint() const
{
    return sources_.isEmpty() ? QSize() : QSvgRenderer(sources_.first()).defaultSize();
}

void Picture::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (cache_.size() != pixels || cache_.devicePixelRatio() != ratio) {
        cache_ = QPixmap(pixels);
        cache_.setDevicePixelRatio(ratio);
        cache_.fill(Qt::transparent);
        QPainter p(&cache_);
        for (const QString& source : sources_) {
            QSvgRenderer svg(source);
            const QRectF target = fit_ == Fit::Stretch ? QRectF(rect()) : QRectF(QPointF(0, 0), svg.defaultSize());
            svg.render(&p, target);
        }
    }
    QPainter(this).drawPixmap(0, 0, cache_);
}

void ClickArea::mousePressEvent(QMouseEvent* event)
{
    pressed_ = event->button() == Qt::LeftButton;
}

void ClickArea::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter)
        emit clicked();
    else
        QWidget::keyPressEvent(event);
}

void ClickArea::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        emit clicked();
}
