#include "app/Unit1.h"
#include "editor/SpinEdit.h"
#include "params/ParamBlock.h"
#include "sim/SimController.h"
#include "tests/support/QtEnvironment.h"

#include <QAbstractSlider>
#include <QAccessible>
#include <QLabel>
#include <QLocale>
#include <QUrl>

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
    // The list's name where the platform takes it from the widget, and its label where AT-SPI
    // takes it from the label relation (there Qt names a list by its current item).
    EXPECT_EQ(control<QWidget>(form, "cbbLostPPM")->accessibleName(), "Lost PPM");
    const auto labels = of("cbbLostPPM")->relations(QAccessible::Label);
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

// Each slider says its value as its label shows it, and its ends as the label would show them;
// a slider of named levels says the level's name.
TEST_F(Accessibility, SlidersSayTheirValuesInTheUnitsTheirLabelsShow)
{
    struct Case {
        const char* slider;
        const char* label;
        int position;
        QString shown;
        QVariant value, minimum, maximum;
    };
    const QString pwm = decimal(90.2) + QStringLiteral(" %");
    const Case cases[] = {
        {"rztrPWM", "lbl3", 230, pwm, 90.2, 39.2, 100.0},
        {"rztr3", "lbl13", 230, pwm, 90.2, 39.2, 100.0},
        {"rztrSensi", "lbl5", 1, "High", "High", "Ultra High", "Low"},
        {"rztrSensi", "lbl5", 3, "Low", "Low", "Ultra High", "Low"},
        {"rztrAngle", "lbl2", 100, "100", 100.0, 1.0, 255.0},
        {"rztrNeutral", "lbl6", -5, "-5", -5.0, -127.0, 127.0},
        {"rztrDamping", "lbl4", 300, "300", 300.0, 50.0, 600.0},
        {"rztr2", "lbl12", 61, decimal(6.1) + QStringLiteral(" s"), 6.1, 0.0, 25.5},
        {"rztrPPM", "lbl1", 1, "900~2100 us", "900~2100 us", "500~2500 us", "1100~1900 us"},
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
        EXPECT_EQ(value->currentValue(), c.value);
        EXPECT_EQ(value->minimumValue(), c.minimum);
        EXPECT_EQ(value->maximumValue(), c.maximum);
    }
}

TEST_F(Accessibility, ACompactSliderWhoseLabelShowsItsCaptionAloneSaysWhatTheLabelWouldShow)
{
    ASSERT_EQ(control<QLabel>(form, "lbl12")->text(), "ProPTL:");
    EXPECT_EQ(of("rztr2")->text(QAccessible::Value), decimal(6.0) + QStringLiteral(" s"));
    EXPECT_EQ(control<QLabel>(form, "lbl12")->text(), "ProPTL:");
}

TEST_F(Accessibility, ASliderSetThroughItsValueMovesAsTheUserWouldMoveIt)
{
    of("rztrPWM")->valueInterface()->setCurrentValue(90.2);
    EXPECT_EQ(control<QAbstractSlider>(form, "rztrPWM")->value(), 230);
    EXPECT_EQ(control<QLabel>(form, "lbl3")->text(), QStringLiteral("PWM Power: ") + decimal(90.2) + QStringLiteral(" %"));

    of("rztrSensi")->valueInterface()->setCurrentValue(QStringLiteral("Low"));
    EXPECT_EQ(control<QAbstractSlider>(form, "rztrSensi")->value(), 3);
    EXPECT_EQ(control<QLabel>(form, "lbl5")->text(), "Sensitivity: Low");
}

// A spin edit keeps the exact value a block gave it (4.998 s for the time code 49) and shows it
// to one decimal; a screen reader gets it as shown, with the edit's range in the same unit.
TEST_F(Accessibility, SpinEditsSayTheirValuesAsShownWithTheirRanges)
{
    struct Case {
        const char* edit;
        double held;
        QString shown;
        double value, minimum, maximum;
    };
    const Case cases[] = {
        {"edtL2Time", TimeCodeToSeconds(49), decimal(5.0) + QStringLiteral(" S"), 5.0, 0.0, 10.5},
        {"edtL1PWM", PwmCodeToPercent(230), decimal(90.2) + QStringLiteral(" %"), 90.2, 29.0, 100.0},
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
    }
    // Set as the user sets it: within the range.
    of("edtL2Time")->valueInterface()->setCurrentValue(20.0);
    EXPECT_EQ(control<SpinEdit>(form, "edtL2Time")->value(), 10.5);
}

} // namespace
