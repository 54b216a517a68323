/*
 * Places tool windows beside a main window and keeps them in step with it. Each tool is adopted
 * once: it gets an Escape shortcut, a focus marker and a remembered wanted size. It is placed
 * twice when first shown, because its frame is only known afterwards. An event filter on the main
 * window hides tools on minimise, restores only those it hid, and closes all of them when the main
 * window closes.
 */
#include "widgets/ToolWindows.h"

#include "widgets/FocusMarker.h"

#include <QEvent>
#include <QKeySequence>
#include <QShortcut>

// Parenting to the main window ties this object's lifetime to it.
ToolWindows::ToolWindows(QWidget& main, const QWidget& commands, AvailableGeometry room)
    : QObject(&main)
    , main_(main)
    , commands_(commands)
    , room_(std::move(room))
{
    main_.installEventFilter(this);
}

void ToolWindows::adopt(QWidget& tool)
{
    // Adopting a window twice would stack a second shortcut and marker on it.
    if (tools_.contains(&tool))
        return;
    tool.setWindowFlags(Qt::Window);
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), &tool), &QShortcut::activated, &tool, &QWidget::close);
    new FocusMarker(tool);
    tools_ << &tool;
    // A window given no size of its own takes the size its layout asks for.
    wanted_.insert(&tool, tool.testAttribute(Qt::WA_Resized) ? tool.size() : tool.sizeHint());
}

void ToolWindows::show(QWidget& tool)
{
    adopt(tool);
    if (tool.isVisible())
        return;
    place(tool);
    tool.showNormal();
    // Shown, the window has the frame the desktop gives it, which the room must hold too.
    place(tool);
}

void ToolWindows::bringForward(QWidget& tool)
{
    show(tool);
    tool.raise();
    tool.activateWindow();
}

void ToolWindows::place(QWidget& tool)
{
    const QRect main = main_.frameGeometry();
    const QRect available = room_(main.center());
    // With no screen, the window keeps its current place.
    if (available.isEmpty())
        return;
    QList<QRect> taken;
    for (const QWidget* other : std::as_const(tools_))
        if (other != nullptr && other != &tool && other->isVisible())
            taken << other->frameGeometry();
    const QRect keep(commands_.mapTo(&main_, QPoint(0, 0)) + main.topLeft(), commands_.size());
    const QSize wanted = wanted_.value(&tool);
    // The frame is the decoration around the client area. It is added before placing and taken off
    // before resizing. For example, wanted 400×300 with a 2×30 frame asks for 402×330.
    const QSize frame = tool.frameGeometry().size() - tool.size();
    const QRect spot = PlaceBeside(main, keep, wanted.expandedTo(tool.minimumSizeHint()) + frame, available, taken);
    tool.resize(spot.size() - frame);
    tool.move(spot.topLeft());
}

bool ToolWindows::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &main_)
        return false;
    if (event->type() == QEvent::WindowStateChange) {
        if (main_.isMinimized()) {
            // Only visible tools are remembered, so a restore shows exactly those. QPointer
            // entries of deleted tools read null and are skipped.
            for (QWidget* tool : std::as_const(tools_))
                if (tool != nullptr && tool->isVisible()) {
                    hidden_ << tool;
                    tool->hide();
                }
        } else {
            for (QWidget* tool : std::as_const(hidden_))
                if (tool != nullptr)
                    tool->show();
            hidden_.clear();
        }
    } else if (event->type() == QEvent::Close) {
        for (QWidget* tool : std::as_const(tools_))
            if (tool != nullptr)
                tool->close();
    }
    return false;
}
