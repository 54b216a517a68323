#include "app/Accessibility.h"

#include "editor/ParamPages.h"
#include "editor/SpinEdit.h"
#include "widgets/AccessibleControls.h"
#include "widgets/Picture.h"

#include <QAbstractSlider>
#include <QLabel>
#include <QPointer>
#include <QSlider>
#include <QStackedWidget>

#include <algorithm>

namespace {

// A spin edit's value and range as its field shows them ("5.0 S" is 5.0, never 4.998), and a
// value set the way the user sets one: within the range.
class SpinEditAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit SpinEditAccessible(SpinEdit& edit)
        : QAccessibleWidget(&edit, QAccessible::SpinBox)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Value ? edit().textFromValue(edit().value()) : QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return ValueOfText(text(QAccessible::Value)); }
    QVariant minimumValue() const override { return ValueOfText(edit().textFromValue(edit().minimum())); }
    QVariant maximumValue() const override { return ValueOfText(edit().textFromValue(edit().maximum())); }
    QVariant minimumStepSize() const override { return edit().singleStep(); }
    void setCurrentValue(const QVariant& value) override
    {
        edit().setValue(std::clamp(value.toDouble(), edit().minimum(), edit().maximum()));
    }

private:
    SpinEdit& edit() const { return *static_cast<SpinEdit*>(widget()); }
};

// Puts `mine` in the place of whatever interface Qt made for the same control so far (one is made
// as soon as a screen reader listens to a change of the control).
void Replace(QAccessibleInterface* mine)
{
    if (QAccessibleInterface* own = QAccessible::queryAccessibleInterface(mine->object()))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(own));
    QAccessible::registerAccessibleInterface(mine);
}

} // namespace

SliderRuler::SliderRuler(QObject* parent)
    : QObject(parent)
{
}

SliderRuler::~SliderRuler() = default;

QString SliderRuler::textAt(const QAbstractSlider& slider, int position)
{
    if (!pages_) {
        stack_ = std::make_unique<QStackedWidget>();
        pages_ = std::make_unique<ParamPages>(*stack_, [](const std::function<void()>& handler) { handler(); });
    }
    auto* twin = stack_->findChild<QAbstractSlider*>(slider.objectName());
    const QLabel* label = twin != nullptr ? LabelOf(*twin) : nullptr;
    if (label == nullptr)
        return {};
    // The label follows the slider's changes only, so a slider already there is moved off first.
    if (twin->value() == position)
        twin->setValue(position == twin->minimum() ? twin->maximum() : twin->minimum());
    twin->setValue(position);
    return ShownValue(*label);
}

void ExposeToScreenReaders(const ParamPageControls& ui, SliderRuler& ruler)
{
    for (QSlider* slider : {ui.rztrAngle, ui.rztrNeutral, ui.rztrDamping, ui.rztrPWM, ui.rztrSensi, ui.rztrPPM,
                            ui.rztr3, ui.rztr2}) {
        const auto textAt = [ruler = QPointer<SliderRuler>(&ruler), slider](int position) {
            return ruler != nullptr ? ruler->textAt(*slider, position) : QString();
        };
        Replace(new LabelledSliderAccessible(*slider, textAt));
    }
    for (SpinEdit* edit : {ui.edtL1Time, ui.edtL1PWM, ui.edtL2Time, ui.edtL2PWM, ui.edtL3Time, ui.edtL3PWM})
        Replace(new SpinEditAccessible(*edit));
    Replace(new LinkAccessible(*ui.img8));
}
