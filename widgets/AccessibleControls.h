#pragma once

#include <QAccessibleWidget>
#include <QVariant>

#include <functional>

class ClickArea;
class QAbstractSlider;
class QLabel;

// What screen readers get of the window's own kinds of controls. Values are taken from the text
// the user sees, never converted again here: a label or a field already says a value in its unit.

// The value a label shows after its caption: "90.2 %" of "PWM Power: 90.2 %", "High" of
// "Sensitivity: High"; empty while the label shows its caption alone.
QString ShownValue(const QLabel& label);

// A shown value as a screen reader's value interface gives it: the number it starts with, in the
// user's locale ("90.2 %" gives 90.2, "-5" gives -5), or else the text itself ("High").
QVariant ValueOfText(const QString& shown);

// The label among `control`'s siblings whose buddy `control` is; nullptr when there is none.
QLabel* LabelOf(const QWidget& control);

// A slider whose label (the label whose buddy it is) shows its value: its accessible value is what
// the label shows, in the label's unit, and its range the texts the label would show at the
// slider's ends. `textAt` says what the label shows with the slider at a position; setting a value
// moves the slider to the position that shows it (the nearest number, or the same text).
class LabelledSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    using PositionText = std::function<QString(int position)>;

    LabelledSliderAccessible(QAbstractSlider& slider, PositionText textAt);

    void* interface_cast(QAccessible::InterfaceType type) override;
    QString text(QAccessible::Text t) const override;

    QVariant currentValue() const override;
    void setCurrentValue(const QVariant& value) override;
    QVariant maximumValue() const override;
    QVariant minimumValue() const override;
    QVariant minimumStepSize() const override;

private:
    QAbstractSlider& slider() const;
    QString shownText() const;

    PositionText textAt_;
};

// A click area that opens a page: a link that a screen reader can press.
class LinkAccessible : public QAccessibleWidget {
public:
    explicit LinkAccessible(ClickArea& area);

    QStringList actionNames() const override;
    void doAction(const QString& action) override;
};
