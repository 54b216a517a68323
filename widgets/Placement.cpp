/*
 * Places windows on screen and does small window-wide chores. FitInside and PlaceBeside work only
 * on the rectangles given; MoveOnScreen asks its AvailableGeometry for the room at the wanted
 * point and clamps the frame into it. ScrolledWindowSize picks the scroll bars a room needs;
 * InstanceSlot takes the first free numbered lock.
 */
#include "widgets/Placement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLockFile>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QPoint FitInside(QPoint wanted, QSize size, const QRect& available)
{
    const auto fit = [](int at, int length, int low, int room) {
        // At 900 with length 200 in room 0 to 1000 this gives 800; when the length exceeds the
        // room the result is low, so the top left stays visible.
        return std::max(low, std::min(at, low + room - length));
    };
    return {fit(wanted.x(), size.width(), available.left(), available.width()),
            fit(wanted.y(), size.height(), available.top(), available.height())};
}

QRect PlaceBeside(const QRect& main, const QRect& keep, QSize size, const QRect& available, const QList<QRect>& taken)
{
    constexpr int kGap = 8;
    const int height = std::min(size.height(), available.height());
    const auto at = [&](int x, int width) {
        const int y = std::clamp(main.top(), available.top(), available.top() + available.height() - height);
        return QRect(x, y, width, height);
    };
    // The union of main and every taken window is tried first, so that the new window goes beside
    // all of them; main alone comes second.
    QRect reach = main;
    for (const QRect& other : taken)
        reach |= other;
    for (const QRect& anchor : {reach, main}) {
        if (anchor.right() + kGap + size.width() <= available.right())
            return at(anchor.right() + 1 + kGap, size.width());
        if (anchor.left() - kGap - size.width() >= available.left())
            return at(anchor.left() - kGap - size.width(), size.width());
    }
    // When neither side fits, the width is cut to the wider room beside keep, ties going right:
    // with keep at 600 to 1399 on a screen 1920 wide, the left has 592 and the right 512, so the
    // left wins.
    const int leftRoom = keep.left() - kGap - available.left();
    const int rightRoom = available.right() - keep.right() - kGap;
    if (rightRoom >= leftRoom)
        return at(keep.right() + 1 + kGap, std::min(size.width(), rightRoom));
    const int width = std::min(size.width(), leftRoom);
    return at(keep.left() - kGap - width, width);
}

QRect ScreenAvailableGeometry(QPoint at)
{
    const QScreen* screen = QGuiApplication::screenAt(at);
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    return screen == nullptr ? QRect() : screen->availableGeometry();
}

void MoveOnScreen(QWidget& window, QPoint wanted, const AvailableGeometry& room)
{
    const QRect available = room(wanted);
    // With no screen found the wanted point is used as it is; the frame size includes the
    // decorations.
    window.move(available.isEmpty() ? wanted : FitInside(wanted, window.frameGeometry().size(), available));
}

QSize ScrolledWindowSize(QSize content, QSize bars, QSize room)
{
    if (room.isEmpty())
        return content;
    bool vertical = content.height() > room.height();
    // With content 800×700, bars 15×15 and room 810×690: vertical is true, 815 > 810 makes
    // horizontal true, and 815×715 is bounded to 810×690.
    const bool horizontal = content.width() + (vertical ? bars.width() : 0) > room.width();
    // A horizontal bar takes rows too, which may leave too few for the content.
    vertical = vertical || (horizontal && content.height() + bars.height() > room.height());
    const QSize wanted(content.width() + (vertical ? bars.width() : 0),
                       content.height() + (horizontal ? bars.height() : 0));
    return wanted.boundedTo(room);
}

void CloseOpenPopups()
{
    for (QWidget* popup = QApplication::activePopupWidget(); popup != nullptr;
         popup = QApplication::activePopupWidget()) {
        popup->close();
        // A popup that stays open after close ends the loop instead of repeating forever.
        if (QApplication::activePopupWidget() == popup)
            break;
    }
}

InstanceSlot::InstanceSlot(const QString& folder)
{
    // A few places are enough to tell windows apart; past them the last place is shared.
    constexpr int kPlaces = 8;
    for (index_ = 0; index_ < kPlaces; ++index_) {
        lock_ = std::make_unique<QLockFile>(QStringLiteral("%1/servoprog-window-%2.lock").arg(folder).arg(index_));
        lock_->setStaleLockTime(0);
        // A wait of 0 returns at once when another process holds that place.
        if (lock_->tryLock(0))
            return;
    }
    // With all eight places held, no lock is kept and the last index is shared.
    lock_.reset();
    index_ = kPlaces - 1;
}

InstanceSlot::~InstanceSlot() = default;
