#include "app/Unit1.h"
#include "editor/SpinEdit.h"
#include "params/ParamBlock.h"
#include "params/SettingDescriptions.h"
#include "params/SettingsFile.h"
#include "sim/SimController.h"
#include "tests/support/QtEnvironment.h"

#include <QAbstractSlider>
#include <QAccessible>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLocale>
#include <QUrl>

#include <map>

namespace {

// What a screen reader learns of the window, asked in-process as an assistive technology's bridge
// asks: through the accessible interfaces Qt hands out for the real controls.
class Accessibility : public ::testing::Test {
protected:
    SimController jv1;
    TForm1 form{jv1};

    QAccessibleInterface* of(const char* name)
    {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(control<QObject>(form, name));
        EXPECT_NE(accessible, nullptr) << name;
        return accessible;
    }
};

QString decimal(double value)
{
    return QLocale().toString(value, 'f', 1);
}

TEST_F(Accessibility, TheLogTheLostPpmListAndTheSupportBadgeHaveNames)
{
    EXPECT_EQ(of("cxm1")->text(QAccessible::Name), "Status log");
    // The list is named by what it sets, its item is its value; its caption labels it too.
    QAccessibleInterface* list = of("cbbLostPPM");
    EXPECT_EQ(list->role(), QAccessible::ComboBox);
    EXPECT_EQ(list->text(QAccessible::Name), "Lost PPM");
    EXPECT_EQ(list->text(QAccessible::Value), "Release");
    const auto labels = list->relations(QAccessible::Label);
    ASSERT_EQ(labels.size(), 1);
    EXPECT_EQ(labels.constFirst().first->object(), control<QObject>(form, "lbl7"));

    QList<QUrl> opened;
    form.setUrlOpener([&opened](const QUrl& url) {
        opened << url;
        return true;
    });
    QAccessibleInterface* badge = of("img8");
    EXPECT_EQ(badge->role(), QAccessible::Link);
    EXPECT_EQ(badge->text(QAccessible::Name), "Support page");
    EXPECT_FALSE(badge->text(QAccessible::Description).isEmpty());
    QAccessibleActionInterface* actions = badge->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    if (SupportPage().isEmpty())
        EXPECT_NE(form.guideWindow(), nullptr);
    else
        EXPECT_EQ(opened, QList<QUrl>{SupportPage()});
}

// Each slider says its value as its label shows it, with its range and step in the same unit; a
// slider of named levels says the level's number among them and its name.
TEST_F(Accessibility, SlidersSayTheirValuesRangesAndStepsInTheUnitsTheirLabelsShow)
{
    struct Case {
        const char* slider;
        const char* label;
        int position;
        QString shown;
        double value, minimum, maximum, step;
    };
    const QString pwm = decimal(90.2) + QStringLiteral(" %");
    const Case cases[] = {
        {"rztrPWM", "lbl3", 230, pwm, 90.2, 39.2, 100.0, 0.4},
        {"rztr3", "lbl13", 230, pwm, 90.2, 39.2, 100.0, 0.4},
        {"rztrSensi", "lbl5", 0, "Ultra High", 0, 0, 3, 1},
        {"rztrSensi", "lbl5", 3, "Low", 3, 0, 3, 1},
        {"rztrAngle", "lbl2", 100, "100", 100, 1, 255, 1},
        {"rztrNeutral", "lbl6", -5, "-5", -5, -127, 127, 1},
        {"rztrDamping", "lbl4", 300, "300", 300, 50, 600, 1},
        {"rztr2", "lbl12", 61, decimal(6.1) + QStringLiteral(" s"), 6.1, 0.0, 25.5, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slider);
        control<QAbstractSlider>(form, c.slider)->setValue(c.position);
        QAccessibleInterface* slider = of(c.slider);
        EXPECT_EQ(slider->role(), QAccessible::Slider);
        EXPECT_FALSE(slider->text(QAccessible::Name).isEmpty());
        EXPECT_EQ(slider->text(QAccessible::Value), c.shown);
        EXPECT_TRUE(control<QLabel>(form, c.label)->text().endsWith(QLatin1Char(' ') + c.shown));
        QAccessibleValueInterface* value = slider->valueInterface();
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->currentValue(), QVariant(c.value));
        EXPECT_EQ(value->minimumValue(), QVariant(c.minimum));
        EXPECT_EQ(value->maximumValue(), QVariant(c.maximum));
        EXPECT_EQ(value->minimumStepSize(), QVariant(c.step));
    }
}

TEST_F(Accessibility, ACompactSliderSaysWhatItsLabelShowsFromTheStart)
{
    EXPECT_EQ(of("rztr2")->text(QAccessible::Value), decimal(6.0) + QStringLiteral(" s"));
    EXPECT_EQ(control<QLabel>(form, "lbl12")->text(), QStringLiteral("ProPTL: ") + decimal(6.0) + QStringLiteral(" s"));
}

TEST_F(Accessibility, ASliderSetThroughItsValueMovesAsTheUserWouldMoveIt)
{
    of("rztrPWM")->valueInterface()->setCurrentValue(90.2);
    EXPECT_EQ(control<QAbstractSlider>(form, "rztrPWM")->value(), 230);
    EXPECT_EQ(control<QLabel>(form, "lbl3")->text(), QStringLiteral("PWM Power: ") + decimal(90.2) + QStringLiteral(" %"));

    of("rztrSensi")->valueInterface()->setCurrentValue(QStringLiteral("Low"));
    EXPECT_EQ(control<QAbstractSlider>(form, "rztrSensi")->value(), 3);
    EXPECT_EQ(control<QLabel>(form, "lbl5")->text(), "Sensitivity: Low");
    of("rztrSensi")->valueInterface()->setCurrentValue(2.0);
    EXPECT_EQ(control<QLabel>(form, "lbl5")->text(), "Sensitivity: Midium");
}

// A spin edit keeps the exact value a block gave it (4.998 s for the time code 49) and shows it
// to one decimal; a screen reader gets it as shown, with the edit's range in the same unit,
// widened to hold a value below what the user may type (28.6 % for the power code 73).
TEST_F(Accessibility, SpinEditsSayTheirValuesAsShownWithRangesThatHoldThem)
{
    struct Case {
        const char* edit;
        double held;
        QString shown;
        double value, minimum, maximum, step;
    };
    const Case cases[] = {
        {"edtL2Time", TimeCodeToSeconds(49), decimal(5.0) + QStringLiteral(" S"), 5.0, 0.0, 10.5, 0.2},
        {"edtL1PWM", PwmCodeToPercent(230), decimal(90.2) + QStringLiteral(" %"), 90.2, 29.0, 100.0, 0.1},
        {"edtL3PWM", PwmCodeToPercent(73), decimal(28.6) + QStringLiteral(" %"), 28.6, 28.6, 100.0, 0.1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edit);
        control<SpinEdit>(form, c.edit)->setValue(c.held);
        QAccessibleInterface* edit = of(c.edit);
        EXPECT_EQ(edit->role(), QAccessible::SpinBox);
        EXPECT_EQ(edit->text(QAccessible::Value), c.shown);
        QAccessibleValueInterface* value = edit->valueInterface();
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(value->currentValue(), QVariant(c.value));
        EXPECT_EQ(value->minimumValue(), QVariant(c.minimum));
        EXPECT_EQ(value->maximumValue(), QVariant(c.maximum));
        EXPECT_EQ(value->minimumStepSize(), QVariant(c.step));
    }
    // Set as the user sets it: within the range.
    of("edtL2Time")->valueInterface()->setCurrentValue(20.0);
    EXPECT_EQ(control<SpinEdit>(form, "edtL2Time")->value(), 10.5);
}

// Every object a screen reader can reach from the window, depth first; but for the horizontal
// scroll bar that the log (a text box of Qt's) lists whether it is shown or not.
void Walk(QAccessibleInterface* node, QList<QAccessibleInterface*>& all)
{
    all << node;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (child != nullptr && child->object()->objectName() != QLatin1String("qt_scrollarea_hcontainer"))
            Walk(child, all);
    }
}

// The window is a window; what is kept hidden (the hidden buttons and labels, the page not on
// view) is not in the tree, and what is shown is.
TEST_F(Accessibility, TheTreeHoldsTheShownControlsOnly)
{
    form.show();
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&form);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->role(), QAccessible::Window);
    QList<QAccessibleInterface*> all;
    Walk(window, all);
    QStringList names;
    for (QAccessibleInterface* node : all) {
        EXPECT_FALSE(node->state().invisible) << node->object()->objectName().toStdString();
        names << node->object()->objectName();
    }
    for (const char* hidden : {"btn1", "btn2", "lbl1", "rztrPPM", "cxlbl1", "cxtbsht4", "rztr3", "updateProgress"})
        EXPECT_FALSE(names.contains(QLatin1String(hidden))) << hidden;
    for (const char* shown : {"cxm1", "rztrAngle", "edtL3PWM", "cbbLostPPM", "img8", "vgcrnrbtnCornerButton6"})
        EXPECT_TRUE(names.contains(QLatin1String(shown))) << shown;
}

// The object of a settings document that holds a setting, and the document with another value there.
QJsonValue valueIn(const QJsonObject& settings, const settings::SettingDescription& d)
{
    const QJsonObject overload = settings.value(QStringLiteral("overload_protection")).toObject();
    switch (d.place) {
    case settings::SettingPlace::Top:
        return settings.value(d.key);
    case settings::SettingPlace::Overload:
        return overload.value(d.key);
    case settings::SettingPlace::Level:
        break;
    }
    return overload.value(QStringLiteral("levels")).toArray().at(d.level).toObject().value(d.key);
}

QByteArray documentWith(const QByteArray& json, const settings::SettingDescription& d, const QJsonValue& value)
{
    QJsonObject root = QJsonDocument::fromJson(json).object();
    QJsonObject s = root.value(QStringLiteral("settings")).toObject();
    if (d.place == settings::SettingPlace::Top) {
        s.insert(d.key, value);
    } else {
        QJsonObject overload = s.value(QStringLiteral("overload_protection")).toObject();
        if (d.place == settings::SettingPlace::Overload) {
            overload.insert(d.key, value);
        } else {
            QJsonArray levels = overload.value(QStringLiteral("levels")).toArray();
            QJsonObject level = levels.at(d.level).toObject();
            level.insert(d.key, value);
            levels.replace(d.level, level);
            overload.insert(QStringLiteral("levels"), levels);
        }
        s.insert(QStringLiteral("overload_protection"), overload);
    }
    root.insert(QStringLiteral("settings"), s);
    return QJsonDocument(root).toJson();
}

// Every setting of both pages as its description has it: the document's key and value, the text
// of the command line's lists, the check of a document, and on the window the control's range,
// label, accessible value, name, description and tooltip. Every expected text is the
// description's own, so an entry changed (its decimals, its unit, its range) changes all of them.
TEST_F(Accessibility, EverySettingFollowsItsDescription)
{
    using namespace settings;
    struct Control {
        const char* object;
        const char* label; // the slider's label, or nothing
    };
    const std::map<QString, Control> fullControls{
        {"travel", {"rztrAngle", "lbl2"}},
        {"neutral", {"rztrNeutral", "lbl6"}},
        {"damping", {"rztrDamping", "lbl4"}},
        {"pwm_power_percent", {"rztrPWM", "lbl3"}},
        {"sensitivity", {"rztrSensi", "lbl5"}},
        {"soft_start", {"ckSoftStart", nullptr}},
        {"inversion", {"ckInv", nullptr}},
        {"narrow_band", {"ckNB", nullptr}},
        {"sanwa_ssr", {"ckSSR", nullptr}},
        {"ppm_range", {"rztrPPM", "lbl1"}},
        {"lost_ppm", {"cbbLostPPM", nullptr}},
        {"overload_protection.enabled", {"ckOLpro", nullptr}},
        {"overload_protection.levels[0].seconds", {"edtL1Time", nullptr}},
        {"overload_protection.levels[0].power_percent", {"edtL1PWM", nullptr}},
        {"overload_protection.levels[1].seconds", {"edtL2Time", nullptr}},
        {"overload_protection.levels[1].power_percent", {"edtL2PWM", nullptr}},
        {"overload_protection.levels[2].seconds", {"edtL3Time", nullptr}},
        {"overload_protection.levels[2].power_percent", {"edtL3PWM", nullptr}},
    };
    const std::map<QString, Control> compactControls{
        {"pwm_power_percent", {"rztr3", "lbl13"}},
        {"protection_time_seconds", {"rztr2", "lbl12"}},
        {"inversion", {"ck1", nullptr}},
    };
    // A block in which every setting is in force.
    ParamBlockBytes block = SimServo::family850().memory;
    SetFlag(block, blk::kFlagOverload, true);
    SetFlag(block, blk::kFlagNarrowBand, false);
    SetFlag(block, blk::kFlagSsr, false);
    for (const auto& [family, controls] : {std::pair{Family::Full850, &fullControls},
                                           std::pair{Family::Compact855, &compactControls}}) {
        const Settings values = Show(family, block);
        const QByteArray json = ToJson(family, block, {});
        const QJsonObject document = QJsonDocument::fromJson(json).object().value(QStringLiteral("settings")).toObject();
        const std::vector<SettingItem> items = Items(values);
        ASSERT_EQ(items.size(), Descriptions(family).size());
        ASSERT_EQ(controls->size(), Descriptions(family).size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            const SettingDescription& d = Descriptions(family)[i];
            SCOPED_TRACE(d.fullKey().toStdString());
            const double shown = d.value(values);
            EXPECT_EQ(items[i].key, d.fullKey());
            EXPECT_EQ(items[i].shown, d.text(shown));
            EXPECT_EQ(valueIn(document, d), d.json(shown));

            // A value the description does not allow is refused, naming the key and the range.
            const QString at = QStringLiteral("settings.") + d.fullKey() + QStringLiteral(": ");
            const bool ranged = d.kind == SettingKind::Whole || d.kind == SettingKind::Number;
            const QJsonValue beyond = ranged ? QJsonValue(d.maximum + 1) : QJsonValue(QStringLiteral("x"));
            try {
                FromJson(documentWith(json, d, beyond), QStringLiteral("doc"));
                ADD_FAILURE() << "accepted";
            } catch (const SettingsError& e) {
                const QString message = QString::fromStdString(e.what());
                EXPECT_TRUE(message.startsWith(QStringLiteral("doc: ") + at)) << e.what();
                if (ranged) {
                    EXPECT_TRUE(message.endsWith(QStringLiteral(" to %1").arg(QString::number(d.maximum)))) << e.what();
                }
            }

            const Control& c = controls->at(d.fullKey());
            auto* widget = control<QWidget>(form, c.object);
            EXPECT_EQ(widget->accessibleName(), d.name());
            EXPECT_EQ(widget->accessibleDescription(), d.describedRange());
            EXPECT_EQ(widget->toolTip(), d.tip());
            if (auto* slider = qobject_cast<QAbstractSlider*>(widget)) {
                EXPECT_EQ(slider->minimum(), d.positionOf(d.pageMinimum));
                EXPECT_EQ(slider->maximum(), d.positionOf(d.pageMaximum));
                const int position = (slider->minimum() + slider->maximum() + 1) / 2;
                slider->setValue(position);
                const QString text = d.text(d.shownAt(position), QLocale());
                EXPECT_EQ(control<QLabel>(form, c.label)->text(), d.caption + QStringLiteral(": ") + text);
                EXPECT_EQ(of(c.object)->text(QAccessible::Value), text);
            } else if (auto* edit = qobject_cast<SpinEdit*>(widget)) {
                EXPECT_EQ(edit->minimum(), d.pageMinimum);
                EXPECT_EQ(edit->maximum(), d.pageMaximum);
                edit->setValue(shown);
                // The control says its unit as the fixed look spells it there.
                QString text = d.text(shown, QLocale());
                if (!d.controlUnit.isEmpty())
                    text.replace(text.size() - d.unit.size(), d.unit.size(), d.controlUnit);
                EXPECT_EQ(of(c.object)->text(QAccessible::Value), text);
            }
        }
    }
}

} // namespace
