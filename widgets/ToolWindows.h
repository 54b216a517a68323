#pragma once

#include "widgets/Placement.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <functional>

// The tool windows of a main window (History, the guide, the simulator's controls): windows of
// their own, so that none stays on top of the main window or hides it when minimised, yet kept
// with it. Each is placed beside the main window, clear of its commands; each closes on Escape and
// marks the focused control; all are hidden while the main window is minimised, shown again when
// it is restored, and closed when it closes.
class ToolWindows : public QObject {
    Q_OBJECT
public:
    // `commands`: the part of the main window that no tool window may cover.
    ToolWindows(QWidget& main, const QWidget& commands, AvailableGeometry room);

    void setAvailableGeometry(AvailableGeometry room) { room_ = std::move(room); }
    // Shows `tool`, taken in as a window of its own, beside the main window; one shown already
    // stays where it is (the user may have moved it).
    void show(QWidget& tool);
    // The same, and in front with the keyboard focus.
    void bringForward(QWidget& tool);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void adopt(QWidget& tool);
    void place(QWidget& tool);

    QWidget& main_;
    const QWidget& commands_;
    AvailableGeometry room_;
    QList<QPointer<QWidget>> tools_;
    // The size each asked for when taken in, before any screen made it smaller.
    QHash<const QWidget*, QSize> wanted_;
    // Those shown when the main window was minimised.
    QList<QPointer<QWidget>> hidden_;
};
