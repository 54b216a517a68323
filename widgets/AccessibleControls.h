#pragma once

#include <QAccessibleWidget>

class ClickArea;
class QComboBox;

// What screen readers get of the window's own kinds of controls and containers.

// Puts `mine` in the place of whatever interface Qt made for the same object so far (one is made
// as soon as a screen reader listens to a change of the control).
void ReplaceAccessible(QAccessibleInterface* mine);

// Plain widgets and page stacks as screen readers should meet them: a window as a window (not as
// a filler), and of the children of each only those that are shown, so that controls kept hidden
// (the pages not on view, the hidden buttons) are not in the tree. Installed once per process;
// Qt asks this before its own factory.
void ExposeWindowsAndShownChildren();

// A list named by what it sets, its current item as its value: on Linux Qt would name a read-only
// list by its current item.
void NameListByWhatItSets(QComboBox& list);

// A click area that opens a page: a link that a screen reader can press.
class LinkAccessible : public QAccessibleWidget {
public:
    explicit LinkAccessible(ClickArea& area);

    QStringList actionNames() const override;
    void doAction(const QString& action) override;
};
