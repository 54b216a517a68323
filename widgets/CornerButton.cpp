/*
 * Paints a rounded gradient button whose base colour eases towards the colour of its state. Press,
 * release, enter, leave and enable changes each call animateFace, which asks targetFace for the
 * goal and animates face_ from its current value; each animation step stores the colour and
 * repaints. Return and Enter click it, as Space does.
 */
#include "widgets/CornerButton.h"

#include <QEnterEvent>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace {

const QColor kFaceNormal(74, 79, 84);
const QColor kFaceHover(112, 119, 125);
const QColor kFacePressed(40, 43, 46);
const QColor kOutline(14, 16, 18);
const QColor kText(222, 224, 226);
const QColor kTextDisabled(118, 123, 128);
constexpr qreal kRadius = 3;
constexpr int kAnimationMs = 200;

} // namespace

CornerButton::CornerButton(QWidget* parent)
    : QAbstractButton(parent)
    , face_(kFaceNormal)
{
    setAttribute(Qt::WA_Hover);
    animation_.setDuration(kAnimationMs);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        face_ = v.value<QColor>();
        update();
    });
    connect(this, &QAbstractButton::pressed, this, &CornerButton::animateFace);
    connect(this, &QAbstractButton::released, this, &CornerButton::animateFace);
}

void CornerButton::keyPressEvent(QKeyEvent* event)
{
    // Return works as on any push button; Space is the button's own.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        click();
    else
        QAbstractButton::keyPressEvent(event);
}

QSize CornerButton::sizeHint() const
{
    return {89, 28};
}

QColor CornerButton::targetFace() const
{
    // A press outranks hover, and hover counts only while enabled, so a disabled button under the
    // mouse keeps the normal colour.
    if (isDown())
        return kFacePressed;
    if (underMouse() && isEnabled())
        return kFaceHover;
    return kFaceNormal;
}

void CornerButton::animateFace()
{
    const QColor target = targetFace();
    // Stopping first makes a new change start from the colour reached so far: leaving halfway
    // through a hover fade goes back from the half-lightened colour.
    if (animation_.state() == QAbstractAnimation::Running)
        animation_.stop();
    // When the state returns to the colour already shown, nothing is animated.
    if (target == face_)
        return;
    animation_.setStartValue(face_);
    animation_.setEndValue(target);
    animation_.start();
}

void CornerButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    animateFace();
}

void CornerButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    animateFace();
}

void CornerButton::changeEvent(QEvent* event)
{
    QAbstractButton::changeEvent(event);
    // Disabling a button under the mouse drops its hover colour.
    if (event->type() == QEvent::EnabledChange)
        animateFace();
}

void CornerButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the one-pixel outline on pixel centres, so no edge is clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QLinearGradient fill(box.topLeft(), box.bottomLeft());
    // The gradient runs from the face lightened to 122 percent at the top to the face darkened by
    // a factor of 1.4 at the bottom.
    fill.setColorAt(0, face_.lighter(122));
    fill.setColorAt(1, face_.darker(140));
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    p.fillPath(shape, fill);
    p.setPen(QPen(kOutline, 1));
    p.drawPath(shape);

    p.setFont(font());
    p.setPen(isEnabled() ? kText : kTextDisabled);
    p.drawText(rect(), Qt::AlignCenter, text());
}
