/*
 * Checks the main window built over a simulated controller: what it shows at start, the values and
 * limits of its sliders and edits, the labels its handlers write, its colours, fonts and geometry,
 * the components it owns, and how EXIT and the support badge behave. Each test gets a fresh
 * fixture, so a controller and a window over it, and looks up children by object name with
 * control<T>. Tests that open a modal dialog run the action inside withModals with a scripted
 * answer for each dialog expected, so the blocking call returns.
 */
#include "app/GuideWindow.h"
#include "app/Unit1.h"
#include "firmware/Unit2.h"
#include "editor/SpinEdit.h"
#include "sim/SimController.h"
#include "tests/support/Modals.h"
#include "tests/support/QtEnvironment.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// jv1 is declared before form, so it is constructed first and destroyed last; the window is handed
// the controller by reference and must not outlive it.
class MainWindow : public ::testing::Test {
protected:
    SimController jv1;
    TForm1 form{jv1};
};

TEST_F(MainWindow, StartState)
{
    EXPECT_EQ(control<QPlainTextEdit>(form, "cxm1")->toPlainText(), VersionLine());

    const std::pair<const char*, const char*> identity[] = {
        {"cxlblServoName", "Servo: "}, {"cxlblManuf", "Production: "}, {"cxlblFirm", "Version: "},
        {"cxlbl5", "Servo: "},         {"cxlbl6", "Production: "},     {"cxlbl7", "Version: "},
    };
    for (const auto& [name, text] : identity)
        EXPECT_EQ(control<QLabel>(form, name)->text(), QLatin1String(text)) << name;

    // isVisibleTo(&form) asks whether the widget would show once the window shows, so this works
    // even though the fixture never shows the window.
    auto* noConn = control<QWidget>(form, "imgNoConn");
    EXPECT_TRUE(noConn->isVisibleTo(&form));
    EXPECT_EQ(noConn->x(), 16);
    EXPECT_FALSE(control<QWidget>(form, "imgConn")->isVisibleTo(&form));

    EXPECT_EQ(control<QStackedWidget>(form, "cxpgcntrl2")->currentWidget()->objectName(), "cxtbsht5");
    EXPECT_EQ(control<QStackedWidget>(form, "cxpgcntrl1")->currentWidget()->objectName(), "cxtbsht1");
    // isHidden is true only for widgets explicitly hidden, so these are hidden by the window
    // itself, not merely unshown.
    for (const char* hidden : {"rztrPPM", "lbl1", "cxlbl1", "cxlbl4", "btn1", "btn2"})
        EXPECT_TRUE(control<QWidget>(form, hidden)->isHidden()) << hidden;

    const std::pair<const char*, const char*> commands[] = {
        {"vgcrnrbtnCornerButton1", "READ"}, {"vgcrnrbtnCornerButton2", "WRITE"},
        {"vgcrnrbtnCornerButton3", "OPEN"}, {"vgcrnrbtnCornerButton4", "SAVE"},
        {"vgcrnrbtnCornerButton5", "UPF"},  {"vgcrnrbtnCornerButton9", "DEFAULT"},
        {"vgcrnrbtnCornerButton6", "EXIT"},
    };
    for (const auto& [name, text] : commands) {
        auto* button = control<QAbstractButton>(form, name);
        EXPECT_EQ(button->text(), QLatin1String(text));
        EXPECT_TRUE(button->isEnabled()) << name;
        EXPECT_TRUE(button->isVisibleTo(&form)) << name;
    }
}

TEST_F(MainWindow, InitialValues)
{
    struct Slider {
        const char* name;
        int minimum, maximum, position;
    };
    // Each entry is name, minimum, maximum, start value; for example rztrAngle runs 1 to 255 and
    // starts at 22, which the next test expects lbl2 to read as "Travel Range: 22".
    const Slider sliders[] = {
        {"rztrAngle", 1, 255, 22}, {"rztrNeutral", -127, 127, 0}, {"rztrDamping", 50, 600, 50},
        {"rztrPWM", 100, 255, 100}, {"rztrSensi", 0, 3, 1},       {"rztrPPM", 0, 2, 0},
        {"rztr3", 100, 255, 100},   {"rztr2", 0, 255, 60},
    };
    for (const Slider& s : sliders) {
        auto* slider = control<QAbstractSlider>(form, s.name);
        EXPECT_EQ(slider->minimum(), s.minimum) << s.name;
        EXPECT_EQ(slider->maximum(), s.maximum) << s.name;
        EXPECT_EQ(slider->value(), s.position) << s.name;
    }
    for (const char* box : {"ckSoftStart", "ckInv", "ckNB", "ckSSR", "ckOLpro", "ck1"}) {
        EXPECT_FALSE(control<QAbstractButton>(form, box)->isChecked()) << box;
        EXPECT_TRUE(control<QAbstractButton>(form, box)->isEnabled()) << box;
    }

    auto* lostPPM = control<QComboBox>(form, "cbbLostPPM");
    ASSERT_EQ(lostPPM->count(), 3);
    EXPECT_EQ(lostPPM->itemText(0), "Release");
    EXPECT_EQ(lostPPM->itemText(1), "Keep Position");
    EXPECT_EQ(lostPPM->itemText(2), "Go Neutral Position");
    EXPECT_EQ(lostPPM->currentIndex(), 0);
    EXPECT_FALSE(lostPPM->isEditable());

    struct Edit {
        const char* name;
        double value, minimum, maximum, step;
        const char* format;
    };
    const Edit edits[] = {
        {"edtL1Time", 1.5, 0, 10.5, 0.2, "0.0 S"}, {"edtL1PWM", 60, 29, 100, 0.1, "0.0 %"},
        {"edtL2Time", 5, 0, 10.5, 0.2, "0.0 S"},   {"edtL2PWM", 40, 29, 100, 0.1, "0.0 %"},
        {"edtL3Time", 10.5, 0, 10.5, 0.2, "0.0 S"}, {"edtL3PWM", 29, 29, 100, 0.1, "0.0 %"},
    };
    for (const Edit& e : edits) {
        auto* edit = control<SpinEdit>(form, e.name);
        // The value is read through the property system rather than a typed getter.
        EXPECT_EQ(edit->property("value").toDouble(), e.value) << e.name;
        EXPECT_EQ(edit->minimum(), e.minimum) << e.name;
        EXPECT_EQ(edit->maximum(), e.maximum) << e.name;
        EXPECT_EQ(edit->singleStep(), e.step) << e.name;
        EXPECT_EQ(edit->displayFormat(), QLatin1String(e.format)) << e.name;
        // All six edits start disabled; the next test shows ticking ckOLpro enabling edtL3PWM.
        EXPECT_FALSE(edit->isEnabled()) << e.name;
    }
}

// The slider labels are written by the editor's handlers, which start-up runs once and every
// change of a slider or check box runs again, whether the user or the program made it.
TEST_F(MainWindow, SliderLabelsFollowTheirSliders)
{
    // The number is formatted with the current locale, so the decimal separator matches whatever
    // the window writes on the test machine.
    const QString pwm = QStringLiteral("PWM Power: %1 %").arg(QLocale().toString(39.2, 'f', 1));
    const std::pair<const char*, QString> labels[] = {
        {"lbl2", QStringLiteral("Travel Range: 22")},
        {"lbl6", QStringLiteral("Servo Neutral: 0")},
        {"lbl4", QStringLiteral("Damping Factor: 50")},
        {"lbl3", pwm},
        {"lbl5", QStringLiteral("Sensitivity: High")},
        {"lbl1", QStringLiteral("PPM Range: 500~2500 us")},
        {"lbl13", pwm},
        {"lbl12", QStringLiteral("ProPTL: %1 s").arg(QLocale().toString(6.0, 'f', 1))},
    };
    for (const auto& [name, text] : labels)
        EXPECT_EQ(control<QLabel>(form, name)->text(), text) << name;

    // setValue from code fires the change signal just as a drag would, so the label handler runs
    // without user input.
    control<QAbstractSlider>(form, "rztrAngle")->setValue(100);
    EXPECT_EQ(control<QLabel>(form, "lbl2")->text(), "Travel Range: 100");
    // rztr2 moving from 60 to 61 changes lbl12 from 6.0 s to 6.1 s, so this label shows the slider
    // value in tenths.
    control<QAbstractSlider>(form, "rztr2")->setValue(61);
    EXPECT_EQ(control<QLabel>(form, "lbl12")->text(), QStringLiteral("ProPTL: %1 s").arg(QLocale().toString(6.1, 'f', 1)));
    control<QAbstractButton>(form, "ckOLpro")->setChecked(true);
    EXPECT_TRUE(control<SpinEdit>(form, "edtL3PWM")->isEnabled());
}

TEST_F(MainWindow, StartUpColoursAndFonts)
{
    // Background colours are read from the palette roles each widget paints with: Window for
    // panels and labels, Base for the log.
    EXPECT_EQ(control<QWidget>(form, "rzpnl1")->palette().color(QPalette::Window), QColor(35, 24, 21));
    EXPECT_EQ(control<QWidget>(form, "cxm1")->palette().color(QPalette::Base), QColor(42, 42, 42));
    EXPECT_EQ(control<QWidget>(form, "lbl2")->palette().color(QPalette::Window), QColor(71, 80, 86));

    const std::pair<const char*, int> fonts[] = {
        {"lbl2", 15},  {"lbl6", 15},    {"lbl3", 15},       {"lbl4", 15},  {"lbl5", 15},  {"ckOLpro", 15},
        {"lbl8", 15},  {"lbl9", 15},    {"lbl10", 15},      {"lbl7", 15},  {"ckSoftStart", 15},
        {"ckInv", 15}, {"ckNB", 15},    {"ckSSR", 15},      {"cxlblServoName", 12},
        {"cxlblManuf", 12}, {"cxlblFirm", 12}, {"lbl13", 13}, {"lbl12", 13}, {"ck1", 13}, {"cxlbl5", 13},
    };
    // Fonts are checked by pixel size, not point size, so the expected sizes hold whatever the
    // screen's DPI.
    for (const auto& [name, pixels] : fonts) {
        const QWidget* w = control<QWidget>(form, name);
        EXPECT_EQ(w->font().family(), "Arial") << name;
        EXPECT_TRUE(w->font().bold()) << name;
        EXPECT_EQ(w->font().pixelSize(), pixels) << name;
        EXPECT_EQ(w->palette().color(QPalette::WindowText), QColor(Qt::white)) << name;
    }
}

TEST_F(MainWindow, Components)
{
    auto* tmr1 = control<QTimer>(form, "tmr1");
    // The timer has its 300 ms interval already but is not started by construction.
    EXPECT_EQ(tmr1->interval(), 300);
    EXPECT_FALSE(tmr1->isActive());

    auto* open = control<QFileDialog>(form, "dlgOpen1");
    EXPECT_EQ(open->nameFilters(),
              QStringList({QStringLiteral("Servo config file(*.svo)"), QStringLiteral("Servo firewire file(*.sfw)")}));
    // Of the two filters, the config file filter is selected first.
    EXPECT_EQ(open->selectedNameFilter(), "Servo config file(*.svo)");
    EXPECT_EQ(open->acceptMode(), QFileDialog::AcceptOpen);
    auto* save = control<QFileDialog>(form, "dlgSave1");
    EXPECT_EQ(save->nameFilters(), QStringList(QStringLiteral("Servo config file(*.svo)")));
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    for (QFileDialog* dialog : {open, save}) {
        // Parented to the window, so Qt deletes the dialogs along with it.
        EXPECT_EQ(dialog->parent(), &form);
        EXPECT_TRUE(dialog->defaultSuffix().isEmpty());
        EXPECT_TRUE(dialog->testOption(QFileDialog::DontUseNativeDialog));
    }

    auto* form2 = control<TForm2>(form, "Form2");
    // The child found by name and the accessor's reference must be one object, so code using
    // either sees the same Confirmed.
    EXPECT_EQ(form2, &form.Form2());
    EXPECT_TRUE(form2->isHidden());
    EXPECT_EQ(form2->Confirmed, 0);
    EXPECT_EQ(form2->size(), QSize(442, 196));
    EXPECT_TRUE(form2->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(form2->ilbl1()->wordWrap());
    EXPECT_EQ(control<QAbstractButton>(*form2, "btn1")->text(), "Yes");
    EXPECT_EQ(control<QAbstractButton>(*form2, "btn2")->text(), "No");
}

TEST_F(MainWindow, ConfirmationDialogKeepsTheLastAnswer)
{
    TForm2& form2 = form.Form2();
    // Yes, No, Yes in turn checks that each answer overwrites Confirmed rather than the first one
    // sticking.
    for (const auto& [button, confirmed] : {std::pair{"btn1", 1}, std::pair{"btn2", 0}, std::pair{"btn1", 1}}) {
        // exec blocks until the dialog closes; withModals answers it with the scripted Yes or No.
        withModals([&form2] { form2.exec(); }, {answerConfirmation(confirmed == 1)});
        EXPECT_EQ(form2.Confirmed, confirmed) << button;
        EXPECT_TRUE(form2.isHidden());
    }
}

TEST_F(MainWindow, WindowGeometry)
{
    form.show();
    EXPECT_EQ(form.pos(), QPoint(200, 200));
    EXPECT_EQ(form.size(), QSize(748, 638));
    // Equal minimum and maximum sizes fix the window at 748 by 638 so the user cannot resize it.
    EXPECT_EQ(form.minimumSize(), form.maximumSize());
    EXPECT_TRUE(form.windowFlags() & Qt::FramelessWindowHint);

    // Where the pictures and the log lie in the window.
    const std::pair<const char*, QRect> places[] = {
        {"img1", QRect(0, 0, 760, 251)},   {"cxm1", QRect(16, 112, 697, 129)}, {"img2", QRect(-8, 601, 760, 36)},
        {"imgNoConn", QRect(8, 607, 25, 25)}, {"img8", QRect(440, 249, 161, 41)},
    };
    for (const auto& [name, rect] : places) {
        const QWidget* w = control<QWidget>(form, name);
        // mapTo gives each child's origin in window coordinates however deeply it is nested; img1
        // and img2 are 760 wide, wider than the window, and img2 starts at x -8.
        EXPECT_EQ(QRect(w->mapTo(&form, QPoint(0, 0)), w->size()), rect) << name;
    }
}

TEST_F(MainWindow, ExitReleasesTheHeldAdapterWithoutSendingAnything)
{
    SimController own; // the fixture's window would take the adapter from the shared controller
    // The adapter is plugged in before the window exists, so the window finds it when it starts.
    SimAdapter* adapter = own.plugAdapter();
    adapter->mode = 14;
    auto window = std::make_unique<TForm1>(own);
    window->show();
    // Events posted while the first pass runs may wait for the next one; after two passes the
    // session must hold this adapter, which the assertion checks before going on.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    ASSERT_EQ(window->session().adapter(), adapter);
    // Stopping the poll and clearing the record leaves only traffic caused by EXIT to be seen in
    // the last check.
    window->controls().tmr1->stop();
    adapter->received.clear();

    control<QAbstractButton>(*window, "vgcrnrbtnCornerButton6")->click();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(own.isCheckedOut(adapter)); // until the window is destroyed
    // Destroying the window is what returns the adapter to the controller.
    window.reset();
    EXPECT_FALSE(own.isCheckedOut(adapter));
    EXPECT_TRUE(adapter->received.empty());
}

// A click on the support badge, as the user makes it.
void clickBadge(TForm1& form)
{
    auto* badge = control<QWidget>(form, "img8");
    // The badge centre is mapped to global coordinates for the synthetic events.
    const QPoint centre = badge->mapToGlobal(badge->rect().center());
    sendMouse(badge, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, centre);
    // The release reports no buttons still held, as a real release does, after a press that held
    // the left button.
    sendMouse(badge, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, centre);
}

// Without a web address of the project's own, the badge shows the user guide in the program;
// with one, it opens the page in the browser, and when nothing can, a message says what to open.
TEST_F(MainWindow, SupportBadgeOpensTheGuideOrTheWebPage)
{
    form.show();
    QList<QUrl> opened;
    // The opener records each address and reports failure, as if no browser could open it, so the
    // web branch must fall back to a message.
    form.setUrlOpener([&opened](const QUrl& url) {
        opened << url;
        return false;
    });
    QString message;
    // Whether a support page is set decides the branch; only the web branch expects a modal, so
    // only it gets a scripted answer.
    const bool web = !SupportPage().isEmpty();
    withModals([this] { clickBadge(form); },
               web ? std::vector{answerMessage(&message)} : std::vector<std::function<void(QWidget*)>>{});
    if (!web) {
        EXPECT_TRUE(opened.isEmpty());
        // The guide window exists only after the click, so the pointer is checked before use.
        ASSERT_NE(form.guideWindow(), nullptr);
        EXPECT_TRUE(form.guideWindow()->isVisible());
        return;
    }
    EXPECT_EQ(opened, QList<QUrl>{SupportPage()});
    // The message ends with the instruction and the page address, so the user can open it by hand.
    EXPECT_TRUE(message.endsWith(QStringLiteral("Open it by hand in a browser:\n") + SupportPage().toString()))
        << message.toStdString();
}

} // namespace

