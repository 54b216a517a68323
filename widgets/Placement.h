#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>

#include <functional>
#include <memory>

class QLockFile;

class QWidget;

// Where a window of `size` wanted at `wanted` goes so that it lies wholly inside `available`:
// `wanted` itself where it fits, otherwise moved just enough (a window larger than `available`
// keeps its top left corner inside).
QPoint FitInside(QPoint wanted, QSize size, const QRect& available);

// Where a tool window of `size` goes beside `main` within `available`: right of `main` and of the
// tool windows already beside it (`taken`) where there is room, else left of them, else the same
// beside `main` alone; where no side has room, over `main` on the wider side of `keep` (its
// commands), as wide as leaves them clear. Level with `main`'s top where it fits, never taller
// than `available`.
QRect PlaceBeside(const QRect& main, const QRect& keep, QSize size, const QRect& available,
                  const QList<QRect>& taken = {});

// The room for windows on the screen that holds a point (its available geometry, without panels
// and docks); an empty rectangle when there is no screen. Tests give one of their own.
using AvailableGeometry = std::function<QRect(QPoint)>;
QRect ScreenAvailableGeometry(QPoint at);

// Moves `window` to `wanted`, or just enough from there to lie inside the room at `wanted`.
void MoveOnScreen(QWidget& window, QPoint wanted, const AvailableGeometry& room = ScreenAvailableGeometry);

// The size of a window that shows `content` in a scroll area within `room`: the content's own
// size where it fits, else the room, with a scroll bar (`bars`: the vertical one's width, the
// horizontal one's height) beside the content wherever it is cut and room is left for it.
QSize ScrolledWindowSize(QSize content, QSize bars, QSize room);

// Closes every open popup (a completer's list left over from a dialog, a menu), so that nothing
// stale is drawn over the window while it is busy and does not paint.
void CloseOpenPopups();

// The place of this window among the instances of the program running at once: 0 for the first,
// 1 for one started while the first runs, and so on; a place comes free when its holder ends. A
// lock file per place in `folder` (the user's runtime folder) tells, so that a crashed instance
// leaves no place taken. Held for the life of this object.
class InstanceSlot {
public:
    explicit InstanceSlot(const QString& folder);
    ~InstanceSlot();
    int index() const { return index_; }

    // How far each later place is moved from the one before, so that no window hides another.
    static constexpr int kOffset = 32;

private:
    std::unique_ptr<QLockFile> lock_;
    int index_ = 0;
};
