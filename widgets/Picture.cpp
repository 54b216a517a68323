/*
 * Paints pictures from a pixmap cache filled outside the paint path, and turns left clicks and
 * keys into clicked signals. A paint whose pixel size or ratio misses the cache queues one render
 * on a zero timer, whose update repaints from the new cache.
 */
#include "widgets/Picture.h"

#include "widgets/Artwork.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

Picture::Picture(const QStringList& sources, Fit fit, QWidget* parent)
    : QWidget(parent)
    , sources_(sources)
    , fit_(fit)
{
}

QSize Picture::sizeHint() const
{
    return sources_.isEmpty() ? QSize() : artwork::naturalSize(sources_.first());
}

void Picture::paintEvent(QPaintEvent*)
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // A resize or a move to a screen with another ratio misses the cache; until the render runs,
    // the paint draws nothing.
    if (cache_.size() == pixels && cache_.devicePixelRatio() == ratio) {
        QPainter(this).drawPixmap(0, 0, cache_);
        return;
    }
    // Rendering the artwork (its text above all) costs more than the rest of the first frame: the
    // window shows its ground first and the pictures right after.
    if (!renderPending_) {
        // The flag keeps repeated paints from queuing more than one render.
        renderPending_ = true;
        QTimer::singleShot(0, this, [this] {
            render();
            renderPending_ = false;
            update();
        });
    }
}

void Picture::render()
{
    const qreal ratio = devicePixelRatioF();
    cache_ = QPixmap((QSizeF(size()) * ratio).toSize());
    cache_.setDevicePixelRatio(ratio);
    cache_.fill(Qt::transparent);
    QPainter p(&cache_);
    for (const QString& source : sources_) {
        const QRectF target =
            fit_ == Fit::Stretch ? QRectF(rect()) : QRectF(QPointF(0, 0), artwork::naturalSize(source));
        artwork::draw(p, source, target);
    }
}

void ClickArea::mousePressEvent(QMouseEvent* event)
{
    // A press of any other button clears the flag, so only a left press that is the last press
    // counts.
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
    // The flag is cleared either way, so a release outside the area ends that press without a
    // click.
    const bool click = pressed_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint());
    pressed_ = false;
    if (click)
        emit clicked();
}
