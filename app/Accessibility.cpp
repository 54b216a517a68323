/*
 * Replaces the accessible interfaces of the pages' sliders and spin edits with ones that also
 * implement Qt's value interface, so a screen reader gets values in the unit the page shows rather
 * than raw positions. Each slider interface turns a slider position into a value, a range end or a
 * step through its setting's shownAt, rounded by Shown to the setting's decimals. A slider of a
 * Choice setting reports its level's index instead. Each spin edit interface reads its value back
 * from the text the edit itself would show. ExposeToScreenReaders pairs each control with its
 * description and installs these interfaces.
 */
#include "app/Accessibility.h"

#include "editor/ParamPages.h"
#include "editor/SpinEdit.h"
#include "params/SettingDescriptions.h"
#include "widgets/AccessibleControls.h"

#include <QAbstractSlider>
#include <QSlider>

#include <algorithm>
#include <cmath>
#include <limits>

using settings::SettingDescription;
using settings::SettingKind;

namespace {

// A number as the page shows it: to the setting's decimals, so that a step reads 0.4, never
// 0.3999999999999986.
double Shown(const SettingDescription& d, double value)
{
    // Choice settings round to whole numbers. Example: decimals 1 and value 90.24 give
    // round(902.4) / 10 = 90.2.
    const double scale = std::pow(10.0, d.kind == SettingKind::Number ? d.decimals : 0);
    return std::round(value * scale) / scale;
}

// Holds its setting's description by reference, so the description must outlive the slider's
// interface.
class SettingSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    SettingSliderAccessible(QAbstractSlider& slider, const SettingDescription& setting)
        : QAccessibleWidget(&slider, QAccessible::Slider)
        , setting_(setting)
    {
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // Hands out the value interface so assistive tools find currentValue and its siblings;
        // every other interface type goes to the widget's own.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    // What the label shows after its caption: "90.2 %", "High".
    QString text(QAccessible::Text t) const override
    {
        // The Value text is the setting's own wording in the default locale; the other texts, such
        // as the name, stay the widget's.
        return t == QAccessible::Value ? setting_.text(setting_.shownAt(slider().value()), QLocale())
                                       : QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return valueAt(slider().value()); }
    QVariant minimumValue() const override { return valueAt(slider().minimum()); }
    QVariant maximumValue() const override { return valueAt(slider().maximum()); }
    QVariant minimumStepSize() const override
    {
        if (choice())
            return 1.0;
        // The step is the difference between the first two positions, rounded again because the
        // subtraction can leave 0.3999999999999986 where the page shows 0.4.
        return Shown(setting_, setting_.shownAt(slider().minimum() + 1) - setting_.shownAt(slider().minimum()));
    }

    // To the position whose value is nearest: a level's number or name, or a number in the unit.
    void setCurrentValue(const QVariant& value) override
    {
        QAbstractSlider& s = slider();
        int best = s.value();
        double bestDistance = std::numeric_limits<double>::infinity();
        for (int position = s.minimum(); position <= s.maximum(); ++position) {
            // A string counts only on an exact match with a position's text (distance 0), so the
            // first matching position wins; a number takes the nearest value, the lower position
            // winning a tie. With no matching string, best keeps the current position and the
            // slider does not move.
            const double distance = value.typeId() == QMetaType::QString
                                        ? (setting_.text(setting_.shownAt(position)) == value.toString() ? 0.0 : bestDistance)
                                        : std::abs(valueAt(position).toDouble() - value.toDouble());
            if (distance < bestDistance) {
                bestDistance = distance;
                best = position;
            }
        }
        s.setValue(best);
    }

private:
    bool choice() const { return setting_.kind == SettingKind::Choice; }
    QAbstractSlider& slider() const { return *static_cast<QAbstractSlider*>(widget()); }
    // A level's number counts from the slider's first position; a number is shown as the label shows it.
    QVariant valueAt(int position) const
    {
        // Example: a slider from 1 to 4 at position 3 gives level 2.
        if (choice())
            return static_cast<double>(position - slider().minimum());
        return Shown(setting_, setting_.shownAt(position));
    }

    const SettingDescription& setting_;
};

// A spin edit's value as its field shows it ("5.0 S" is 5.0, never 4.998), with a range that
// holds it: a block may give a value beyond what the user may type (28.6 % below 29 %).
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

    QVariant currentValue() const override { return shown(edit().value()); }
    QVariant minimumValue() const override { return std::min(shown(edit().minimum()), shown(edit().value())); }
    QVariant maximumValue() const override { return std::max(shown(edit().maximum()), shown(edit().value())); }
    QVariant minimumStepSize() const override { return edit().singleStep(); }
    void setCurrentValue(const QVariant& value) override
    {
        // Clamps to the edit's own range, so a value below the edit's minimum can be reported by
        // minimumValue but not set.
        edit().setValue(std::clamp(value.toDouble(), edit().minimum(), edit().maximum()));
    }

private:
    SpinEdit& edit() const { return *static_cast<SpinEdit*>(widget()); }
    double shown(double value) const
    {
        // Takes the text before the first space and parses it in the default locale: "5.0 S" gives
        // 5.0.
        return QLocale().toDouble(edit().textFromValue(value).section(QLatin1Char(' '), 0, 0));
    }
};

} // namespace

void ExposeToScreenReaders(const ParamPageControls& ui)
{
    const auto full = [](const char* key) -> const SettingDescription& {
        return settings::Described(Family::Full850, QLatin1String(key));
    };
    const auto compact = [](const char* key) -> const SettingDescription& {
        return settings::Described(Family::Compact855, QLatin1String(key));
    };
    const std::pair<QSlider*, const SettingDescription&> sliders[] = {
        {ui.rztrAngle, full("travel")},
        {ui.rztrNeutral, full("neutral")},
        {ui.rztrDamping, full("damping")},
        {ui.rztrPWM, full("pwm_power_percent")},
        {ui.rztrSensi, full("sensitivity")},
        {ui.rztrPPM, full("ppm_range")},
        {ui.rztr3, compact("pwm_power_percent")},
        {ui.rztr2, compact("protection_time_seconds")},
    };
    for (const auto& [slider, setting] : sliders)
        ReplaceAccessible(new SettingSliderAccessible(*slider, setting));
    for (SpinEdit* edit : {ui.edtL1Time, ui.edtL1PWM, ui.edtL2Time, ui.edtL2PWM, ui.edtL3Time, ui.edtL3PWM})
        ReplaceAccessible(new SpinEditAccessible(*edit));
    NameListByWhatItSets(*ui.cbbLostPPM);
    ReplaceAccessible(new LinkAccessible(*ui.img8));
}
