/*
 * Tests SpinEdit through a percent field that PercentEdit sets to the range 29 to 100, a step of
 * 0.1, one decimal and a starting value of 60. Values the program sets are kept exactly, even
 * outside the range. Typed values are clamped when Return is pressed. Focus changes, and a program
 * value that replaces half-typed text, leave valueChanged silent.
 */
#include "editor/SpinEdit.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

struct PercentEdit {
    PercentEdit()
    {
        edit.setRange(29, 100);
        edit.setSingleStep(0.1);
        edit.setDisplayFormat(QStringLiteral("0.0 %"));
        edit.setValue(60);
    }
    // Gets the text entry inside the spin edit so that tests can select its text before typing.
    QLineEdit* line() { return edit.findChild<QLineEdit*>(); }

    SpinEdit edit;
};

TEST(SpinEdit, KeepsTheExactValueTheProgramSets)
{
    PercentEdit e;
    // 73 × 100 / 255 ≈ 28.63, which is below the minimum of 29, yet value() returns it unchanged
    // while the text rounds it to "28.6 %". The values 250.25 and -1 check the same thing above
    // and below the range.
    const double codes73 = 73 * 100 * (1.0 / 255.0);
    const std::pair<double, const char*> cases[] = {{codes73, "28.6 %"}, {250.25, "250.3 %"}, {-1, "-1.0 %"}};
    for (const auto& [value, text] : cases) {
        e.edit.setValue(value);
        EXPECT_EQ(e.edit.value(), value);
        EXPECT_EQ(e.edit.text(), QString::fromLatin1(text));
    }
}

// A value the program set outside the user's range stays as it is shown when the field only gets
// and loses the focus, or Return is pressed without typing.
TEST(SpinEdit, FocusAloneChangesNothing)
{
    QWidget window;
    PercentEdit e;
    e.edit.setParent(&window);
    QLineEdit other(&window);
    window.show();
    window.activateWindow();
    // Focus changes only take effect in an active window, so the test waits for the window before
    // moving focus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const double code73 = 73 * 100 * (1.0 / 255.0);
    e.edit.setValue(code73);
    QSignalSpy changed(&e.edit, &SpinEdit::valueChanged);
    e.edit.setFocus();
    ASSERT_TRUE(e.edit.hasFocus());
    QTest::keyClick(&e.edit, Qt::Key_Return);
    other.setFocus();
    ASSERT_FALSE(e.edit.hasFocus());
    EXPECT_EQ(e.edit.text(), QStringLiteral("28.6 %"));
    EXPECT_EQ(e.edit.value(), code73);
    EXPECT_EQ(changed.count(), 0);
}

TEST(SpinEdit, TypedValuesAreLimitedToTheRange)
{
    struct Case {
        const char* typed;
        double value;
    };
    // "150" and "3 %" are clamped to the range ends 100 and 29. "abc" is no number, so the value
    // stays at the starting 60.
    const Case cases[] = {{"45.5", 45.5}, {"150", 100}, {"3 %", 29}, {"abc", 60}};
    for (const Case& c : cases) {
        PercentEdit e;
        e.line()->selectAll();
        QTest::keyClicks(&e.edit, QString::fromLatin1(c.typed));
        QTest::keyClick(&e.edit, Qt::Key_Return);
        EXPECT_DOUBLE_EQ(e.edit.value(), c.value) << c.typed;
        EXPECT_EQ(e.edit.text(), e.edit.textFromValue(c.value));
    }
}

TEST(SpinEdit, StepsStartFromTheTypedValue)
{
    PercentEdit e;
    e.line()->selectAll();
    QTest::keyClicks(&e.edit, QStringLiteral("45"));
    // Up steps from the typed 45 rather than from the 60 held before, giving 45.1.
    QTest::keyClick(&e.edit, Qt::Key_Up);
    EXPECT_DOUBLE_EQ(e.edit.value(), 45.1);
    EXPECT_EQ(e.edit.text(), QStringLiteral("45.1 %"));

    e.edit.setValue(99.95);
    // 99.95 + 0.1 = 100.05, which passes the maximum, so the step stops at 100.
    e.edit.stepBy(1);
    EXPECT_EQ(e.edit.value(), 100);
}

TEST(SpinEdit, ProgramValueReplacesAHalfTypedEntry)
{
    PercentEdit e;
    QSignalSpy changed(&e.edit, &SpinEdit::valueChanged);
    e.line()->selectAll();
    QTest::keyClicks(&e.edit, QStringLiteral("77"));
    // setValue discards the unconfirmed "77". The Return that follows keeps 60, and no
    // valueChanged is counted.
    e.edit.setValue(60);
    EXPECT_EQ(e.edit.text(), QStringLiteral("60.0 %"));
    QTest::keyClick(&e.edit, Qt::Key_Return);
    EXPECT_EQ(e.edit.value(), 60);
    EXPECT_EQ(changed.count(), 0);
}

} // namespace
