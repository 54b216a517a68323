#pragma once

#include <QPoint>
#include <QRect>

class QWidget;

// Where a window of `size` wanted at `wanted` goes so that it lies wholly inside `available`:
// `wanted` itself where it fits, otherwise moved just enough (a window larger than `available`
// keeps its top left corner inside).
QPoint FitInside(QPoint wanted, QSize size, const QRect& available);

// Moves `window` to `wanted`, or just enough from there to lie inside the available geometry of
// the screen that holds `wanted`.
void MoveOnScreen(QWidget& window, QPoint wanted);

// Closes every open popup (a completer's list left over from a dialog, a menu), so that nothing
// stale is drawn over the window while it is busy and does not paint.
void CloseOpenPopups();
