#include "app/Unit1.h"
#include "sim/SimController.h"
#include "tests/support/QtEnvironment.h"
#include "widgets/CornerButton.h"
#include "widgets/FocusMarker.h"
#include "widgets/Picture.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QPlainTextEdit>
#include <QCheckBox>
#include <QComboBox>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

namespace {

class Keyboard : public ::testing::Test {
protected:
    // The keys go to the active window.
    Keyboard()
    {
        form.show();
        QApplication::setActiveWindow(&form);
        EXPECT_TRUE(QTest::qWaitForWindowActive(&form));
    }

    QString focusName() const
    {
        const QWidget* focus = QApplication::focusWidget();
        return focus == nullptr ? QString() : focus->objectName();
    }

    // The object names the focus visits, pressing `key` from the log until it is back there.
    QStringList walk(Qt::Key key)
    {
        control<QWidget>(form, "cxm1")->setFocus(Qt::TabFocusReason);
        QStringList visited;
        for (int i = 0; i < 50; ++i) {
            QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            if (focusName() == QLatin1String("cxm1"))
                return visited;
            visited << focusName();
        }
        ADD_FAILURE() << "the focus never came back to the log";
        return visited;
    }

    SimController jv1;
    TForm1 form{jv1};
};

TEST_F(Keyboard, TabVisitsThePageThenTheCommandsInReadingOrder)
{
    // At start the overload levels are disabled and the PPM slider hidden: Tab passes them by.
    const QStringList order{"rztrAngle", "rztrNeutral", "rztrDamping", "rztrPWM", "rztrSensi",
                            "ckSoftStart", "ckInv", "ckNB", "ckSSR", "cbbLostPPM", "ckOLpro", "img8",
                            "vgcrnrbtnCornerButton1", "vgcrnrbtnCornerButton2", "vgcrnrbtnCornerButton3",
                            "vgcrnrbtnCornerButton4", "vgcrnrbtnCornerButton5", "vgcrnrbtnCornerButton9",
                            "vgcrnrbtnCornerButton6"};
    EXPECT_EQ(walk(Qt::Key_Tab), order);
    QStringList backwards = order;
    std::reverse(backwards.begin(), backwards.end());
    EXPECT_EQ(walk(Qt::Key_Backtab), backwards);

    // With overload protection on, its six levels join in after the box.
    control<QAbstractButton>(form, "ckOLpro")->setChecked(true);
    const QStringList withLevels = walk(Qt::Key_Tab);
    const qsizetype box = withLevels.indexOf(QStringLiteral("ckOLpro"));
    EXPECT_EQ(withLevels.mid(box + 1, 7), (QStringList{"edtL1Time", "edtL1PWM", "edtL2Time", "edtL2PWM", "edtL3Time",
                                                       "edtL3PWM", "img8"}));
}

TEST_F(Keyboard, TheFocusedControlIsMarked)
{
    const auto* marker = form.findChild<FocusMarker*>();
    ASSERT_NE(marker, nullptr);
    control<QWidget>(form, "cxm1")->setFocus(Qt::TabFocusReason);
    for (const char* name : {"rztrAngle", "rztrNeutral"}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        const QWidget* focus = QApplication::focusWidget();
        ASSERT_EQ(focus->objectName(), QLatin1String(name));
        EXPECT_EQ(marker->marked(), focus);
        EXPECT_TRUE(marker->isVisible());
        EXPECT_TRUE(marker->geometry().contains(QRect(focus->mapTo(&form, QPoint(0, 0)), focus->size())));
    }
}

// On a screen too short for the window its content scrolls; Tab brings a control scrolled out
// of view back into it, and the mark stays around the control wherever the content lies.
TEST_F(Keyboard, OnAShortScreenTabScrollsToTheControlAndTheMarkFollowsIt)
{
    form.setAvailableGeometry([](QPoint) { return QRect(0, 0, 910, 480); });
    QCoreApplication::processEvents();
    const auto* marker = form.findChild<FocusMarker*>();
    const QWidget* viewport = form.contentView()->viewport();
    const auto shownWhole = [viewport](const QWidget* w) {
        return viewport->rect().contains(QRect(w->mapTo(viewport, QPoint(0, 0)), w->size()));
    };
    const auto marksWhole = [&](const QWidget* w) {
        return marker->geometry().contains(QRect(w->mapTo(&form, QPoint(0, 0)), w->size()))
            && marker->geometry().size() == w->size() + QSize(4, 4);
    };

    auto* log = control<QWidget>(form, "cxm1");
    ASSERT_FALSE(shownWhole(log)); // the header is what a short screen cuts
    auto* read = control<QWidget>(form, "vgcrnrbtnCornerButton1");
    read->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(marksWhole(read));
    form.contentView()->verticalScrollBar()->setValue(0);
    EXPECT_TRUE(marksWhole(read));

    // From the last command, Tab comes round to the log, which comes into view.
    form.contentView()->verticalScrollBar()->setValue(form.contentView()->verticalScrollBar()->maximum());
    control<QWidget>(form, "vgcrnrbtnCornerButton6")->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < 50 && QApplication::focusWidget() != log; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), log);
    EXPECT_TRUE(shownWhole(log));
    EXPECT_TRUE(marksWhole(log));
}

TEST_F(Keyboard, AltShortcutsRunTheCommandsAndKeepTheCaptions)
{
    // Without an adapter READ and WRITE answer with their errors; the captions stay.
    QTest::keyClick(&form, Qt::Key_R, Qt::AltModifier);
    QTest::keyClick(&form, Qt::Key_W, Qt::AltModifier);
    EXPECT_EQ(form.statusLog().lines(), (QStringList{VersionLine(), "Error 01:Please check connect of module!",
                                                     "Error 05:Please check connect or module"}));
    // Space and Return on a focused command work like a click.
    auto* read = control<CornerButton>(form, "vgcrnrbtnCornerButton1");
    read->setFocus(Qt::TabFocusReason);
    QTest::keyClick(read, Qt::Key_Return);
    QTest::keyClick(read, Qt::Key_Space);
    EXPECT_EQ(form.statusLog().lines().size(), 5);
    const QStringList captions{"READ", "WRITE", "OPEN", "SAVE", "UPF", "DEFAULT", "EXIT"};
    QStringList shown;
    for (const CornerButton* button : form.findChildren<CornerButton*>())
        shown << button->text();
    EXPECT_EQ(shown, captions);
}

TEST_F(Keyboard, EveryPictureButtonSliderSpinEditAndCommandHasANameAndDescription)
{
    QList<QWidget*> described;
    for (QWidget* w : form.findChildren<QWidget*>()) {
        // The log's scroll bar is a slider too; the dialogs are windows of their own.
        if (w->window() != &form || qobject_cast<QScrollBar*>(w))
            continue;
        const bool pictureButton = w->objectName() == QLatin1String("img8");
        if (pictureButton || qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
            qobject_cast<CornerButton*>(w))
            described << w;
    }
    EXPECT_EQ(described.size(), 1 + 8 + 6 + 7);
    for (const QWidget* w : described) {
        SCOPED_TRACE(w->objectName().toStdString());
        const QString name = w->accessibleName().isEmpty() ? w->property("text").toString() : w->accessibleName();
        EXPECT_FALSE(name.isEmpty());
        EXPECT_FALSE(w->accessibleDescription().isEmpty());
    }
}

// Help where a newcomer needs it: every setting says, as its tooltip, what it does to the servo,
// and with no adapter the link indicator says what to plug in.
TEST_F(Keyboard, EverySettingSaysWhatItDoesAndTheLinkSaysWhatToPlugIn)
{
    int settings = 0;
    for (QWidget* w : form.findChildren<QWidget*>()) {
        const bool setting = qobject_cast<QAbstractSlider*>(w) || qobject_cast<QAbstractSpinBox*>(w)
            || qobject_cast<QCheckBox*>(w) || qobject_cast<QComboBox*>(w);
        if (w->window() != &form || qobject_cast<QScrollBar*>(w) || !setting)
            continue;
        ++settings;
        EXPECT_GT(w->toolTip().size(), 20) << w->objectName().toStdString();
    }
    EXPECT_EQ(settings, 8 + 6 + 6 + 1);
    const QWidget* noAdapter = form.controls().imgNoConn;
    ASSERT_TRUE(noAdapter->isVisibleTo(&form));
    EXPECT_EQ(noAdapter->toolTip(), QStringLiteral("Plug in the USB programming adapter."));
    EXPECT_EQ(noAdapter->accessibleDescription(), noAdapter->toolTip());
}

} // namespace