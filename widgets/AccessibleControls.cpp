/*
 * Gives screen readers a better view of plain containers, combo boxes and click areas.
 * ExposeWindowsAndShownChildren installs a factory that answers only for the class names QWidget
 * and QStackedWidget, with an interface listing just the children that are neither windows nor
 * hidden. NameListByWhatItSets builds a combo box interface whose value is the current text and
 * that opens the popup on press or show-menu, and ReplaceAccessible swaps it in for any interface
 * Qt already made for that box. LinkAccessible lets a reader press a ClickArea through its clicked
 * signal.
 */
#include "widgets/AccessibleControls.h"

#include "widgets/Picture.h"

#include <QComboBox>
#include <QStackedWidget>

namespace {

// A container that lists only its shown children; a window says it is one.
class ShownChildrenAccessible : public QAccessibleWidget {
public:
    ShownChildrenAccessible(QWidget* widget, QAccessible::Role role)
        : QAccessibleWidget(widget, role)
    {
    }

    int childCount() const override { return static_cast<int>(shown().size()); }

    QAccessibleInterface* child(int index) const override
    {
        // The shown list is rebuilt on every call, so indices follow children shown or hidden
        // since the last query; an index out of range gives nullptr.
        const QList<QWidget*> children = shown();
        return index >= 0 && index < children.size() ? QAccessible::queryAccessibleInterface(children.at(index))
                                                     : nullptr;
    }

    int indexOfChild(const QAccessibleInterface* child) const override
    {
        // A child that is hidden, a window or not a widget gives -1, just as a null child does.
        return child != nullptr ? static_cast<int>(shown().indexOf(child->object())) : -1;
    }

private:
    QList<QWidget*> shown() const
    {
        QList<QWidget*> children;
        for (QObject* o : widget()->children()) {
            auto* w = qobject_cast<QWidget*>(o);
            // isHidden is the child's own hidden flag, so a child inside a hidden parent can still
            // be listed.
            if (w != nullptr && !w->isWindow() && !w->isHidden())
                children << w;
        }
        return children;
    }
};

// For any other class name, or an object that is not a widget, it returns nullptr so that Qt's own
// factories answer.
QAccessibleInterface* PlainWidgetAccessible(const QString& className, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr)
        return nullptr;
    if (className == QLatin1String("QStackedWidget"))
        return new ShownChildrenAccessible(widget, QAccessible::LayeredPane);
    if (className == QLatin1String("QWidget"))
        return new ShownChildrenAccessible(widget, widget->isWindow() ? QAccessible::Window : QAccessible::Client);
    return nullptr;
}

class NamedListAccessible : public QAccessibleWidget {
public:
    explicit NamedListAccessible(QComboBox& list)
        : QAccessibleWidget(&list, QAccessible::ComboBox)
    {
    }

    QString text(QAccessible::Text t) const override
    {
        // Only the value text is the current item; the name and the other texts come from the base
        // class.
        return t == QAccessible::Value ? list().currentText() : QAccessibleWidget::text(t);
    }

    QStringList actionNames() const override
    {
        return QStringList{showMenuAction()} + QAccessibleWidget::actionNames();
    }

    void doAction(const QString& action) override
    {
        // Press and show-menu both open the popup, so a reader offering either action gets the
        // list.
        if (action == showMenuAction() || action == pressAction())
            list().showPopup();
        else
            QAccessibleWidget::doAction(action);
    }

private:
    QComboBox& list() const { return *static_cast<QComboBox*>(widget()); }
};

} // namespace

void ReplaceAccessible(QAccessibleInterface* mine)
{
    // Deleting the old interface by its id first leaves the object with one registered interface,
    // the new one.
    if (QAccessibleInterface* own = QAccessible::queryAccessibleInterface(mine->object()))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(own));
    QAccessible::registerAccessibleInterface(mine);
}

void ExposeWindowsAndShownChildren()
{
    QAccessible::installFactory(&PlainWidgetAccessible);
}

void NameListByWhatItSets(QComboBox& list)
{
    ReplaceAccessible(new NamedListAccessible(list));
}

LinkAccessible::LinkAccessible(ClickArea& area)
    : QAccessibleWidget(&area, QAccessible::Link)
{
}

QStringList LinkAccessible::actionNames() const
{
    return QStringList{pressAction()} + QAccessibleWidget::actionNames();
}

void LinkAccessible::doAction(const QString& action)
{
    // A press from a reader emits the same signal as a mouse click or Space on the area.
    if (action == pressAction())
        emit static_cast<ClickArea*>(widget())->clicked();
    else
        QAccessibleWidget::doAction(action);
}
