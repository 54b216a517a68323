/*
 * Draws an amber frame just outside the control of its window that has the keyboard focus. Each
 * application-wide focus change calls follow, which drops the filters on the last control's chain,
 * keeps the new focus only if it is in this window, and watches it and its parents below the
 * window. A hide, show, move or resize of any of them reruns follow on the same control.
 */
#include "widgets/FocusMarker.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace {

const QColor kMarkColour(0xf2, 0xa3, 0x3a);
constexpr int kMargin = 2;

} // namespace

FocusMarker::FocusMarker(QWidget& window)
    : QWidget(&window)
    , window_(window)
{
    setObjectName(QStringLiteral("focusMarker"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    hide();
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { follow(now); });
}

void FocusMarker::follow(QWidget* focus)
{
    for (QWidget* w : std::as_const(watched_))
        if (w != nullptr)
            w->removeEventFilter(this);
    watched_.clear();
    // Focus on the marker itself or in another window leaves nothing marked.
    marked_ = focus != nullptr && focus != this && focus->window() == &window_ ? focus : nullptr;
    if (marked_ == nullptr) {
        hide();
        return;
    }
    // A control that is hidden or moved (a page changes, the content scrolls) takes the mark with it.
    for (QWidget* w = marked_; w != nullptr && w != &window_; w = w->parentWidget()) {
        w->installEventFilter(this);
        watched_ << w;
    }
    // A 100×20 control at (10, 40) in the window gives a 104×24 frame at (8, 38).
    setGeometry(QRect(marked_->mapTo(&window_, QPoint(0, 0)), marked_->size())
                    .adjusted(-kMargin, -kMargin, kMargin, kMargin));
    setVisible(marked_->isVisible());
    raise();
}

bool FocusMarker::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched_.contains(watched) && (type == QEvent::Hide || type == QEvent::Show || type == QEvent::Move ||
                                       type == QEvent::Resize))
        follow(marked_);
    return false;
}

void FocusMarker::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(kMarkColour, 2));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 3, 3);
}
