// The window's tireless user: the real main window on the simulator, driven by seeded random
// sequences of what a user does, with every rule about what may reach a servo checked after each
// step. See RandomUser.h for how sequences run, shrink and replay.
#include "app/Unit1.h"
#include "common/StatusLines.h"
#include "firmware/Package.h"
#include "firmware/Unit2.h"
#include "link/Protocol.h"
#include "params/ParamBlock.h"
#include "params/Settings.h"
#include "sim/SimController.h"
#include "tests/random/Fixtures.h"
#include "tests/random/RandomUser.h"
#include "tests/random/Users.h"
#include "tests/support/QtEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <deque>
#include <map>
#include <set>

using randomuser::Broken;
using randomuser::Pick;
using randomuser::PickOne;

namespace {

// The poll timer never fires by itself: the user's "tick" steps run it, so that a sequence
// replays exactly. Its running or not still says whether a tick may be taken.
constexpr int kTimerNeverFiresMs = 24 * 60 * 60 * 1000;
// A dialog that keeps showing after this many looks at it was not closed by the answer given
// (a folder typed into a file dialog opens the folder): the user gives up and cancels it.
constexpr int kLooksBeforeGivingUp = 3;

// The setting controls a user may change, by page.
const std::vector<QString> kFullPageEdits{"rztrAngle", "rztrNeutral", "rztrDamping", "rztrPWM", "rztrSensi",
                                          "ckSoftStart", "ckInv", "ckNB", "ckSSR", "ckOLpro"};
const std::vector<QString> kCompactPageEdits{"rztr2", "rztr3", "ck1"};

// The settings an edit of a control may change: the range boxes rescale the travel and replace the
// PPM range, the overload box puts the levels in force.
const std::map<QString, std::vector<QString>> kEditTouches{
    {"rztrAngle", {"travel"}},
    {"rztrNeutral", {"neutral"}},
    {"rztrDamping", {"damping"}},
    {"rztrPWM", {"pwm"}},
    {"rztrSensi", {"sensitivity"}},
    {"ckSoftStart", {"softStart"}},
    {"ckInv", {"inversion"}},
    {"ckNB", {"receiver", "travel"}},
    {"ckSSR", {"receiver", "travel"}},
    {"ckOLpro", {"overload"}},
    {"rztr2", {"protection"}},
    {"rztr3", {"pwm"}},
    {"ck1", {"inversion"}},
};

// The settings of a page that differ between two sets of values, by the names above; a setting
// not in force in both (the PPM range beside a receiver preset, the levels without overload
// protection) does not count.
std::vector<QString> differingSettings(const settings::Settings& a, const settings::Settings& b)
{
    std::vector<QString> differ;
    const auto note = [&differ](bool same, const char* name) {
        if (!same)
            differ.emplace_back(QLatin1String(name));
    };
    if (a.family != b.family)
        return {QStringLiteral("family")};
    if (a.family == Family::Compact855) {
        note(a.compact.pwmCode == b.compact.pwmCode, "pwm");
        note(a.compact.protectionCode == b.compact.protectionCode, "protection");
        note(a.compact.inversion == b.compact.inversion, "inversion");
        return differ;
    }
    if (a.family != Family::Full850)
        return differ;
    const settings::FullSettings& x = a.full;
    const settings::FullSettings& y = b.full;
    note(x.travel == y.travel, "travel");
    note(x.neutral == y.neutral, "neutral");
    note(x.damping == y.damping, "damping");
    note(x.pwmCode == y.pwmCode, "pwm");
    note(x.sensitivity == y.sensitivity, "sensitivity");
    note(x.softStart == y.softStart, "softStart");
    note(x.inversion == y.inversion, "inversion");
    note(x.narrowBand == y.narrowBand && x.sanwaSsr == y.sanwaSsr &&
             (!x.ppmRangeInForce() || x.ppmRange == y.ppmRange),
         "receiver");
    note(x.lostPpm == y.lostPpm, "lostPpm");
    note(x.overloadProtection == y.overloadProtection && (!x.overloadProtection || x.levels == y.levels),
         "overload");
    return differ;
}

// Every line the session and the update write to the status log, and the window's version line.
bool isSystemLine(const QString& line)
{
    return line == VersionLine() || lines::IsKnown(line) || lines::IsProgress(line);
}

// The offscreen platform warns on every dialog shown that it cannot pass size hints on; thousands
// of dialogs would bury a finding under that line.
void quietSizeHintWarnings()
{
    static const QtMessageHandler previous = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& message) {
            if (!message.contains(QLatin1String("propagateSizeHints")))
                previous(type, context, message);
        });
}

Family familyOf(const SimServo& servo)
{
    switch (servo.typeCode) {
    case 3:
        return Family::Full850;
    case 4:
        return Family::Compact855;
    case 2:
        return Family::Legacy760;
    default:
        return Family::None;
    }
}

// A dialog as the user met it.
struct MetDialog {
    QString kind; // "file", "confirmation", "message" or the class of anything else
    QString text;
};

// What the user will answer to the dialogs of one step, in the order they come. Dialogs beyond
// the plan are closed as a user who wants nothing more does: cancel, No, OK.
struct DialogPlan {
    std::deque<QString> files;   // a path to type, or empty to cancel
    std::deque<QString> answers; // to the confirmation: yes, no or esc
    // Done in the first file dialog before it is answered (a second click on the window).
    std::function<void()> whileFileDialogOpen;
};

} // namespace

class WindowUser final : public randomuser::User {
public:
    WindowUser();
    ~WindowUser() override;

    QString choose(std::mt19937_64& rng) override;
    void take(const QString& step) override;
    std::optional<Broken> check() override;

private:
    TForm1& form() { return *form_; }
    const TForm1::Controls& ui() const { return form_->controls(); }
    bool plugged() const { return adapter_ != nullptr; }
    std::optional<SimServo> servoNow() const { return adapter_ != nullptr ? adapter_->servoNow() : servoOut_; }
    void plug(std::uint8_t mode);
    void setServo(std::optional<SimServo> servo);
    void settle();
    void tick();
    QAbstractButton* button(const QString& command) const;
    void clickInWindow(const QString& command, bool twice);
    void runWithDialogs(const std::function<void()>& action, DialogPlan plan);
    void answer(QWidget* modal);
    void onReport(int adapterNo, const Report& report);
    void breach(const QString& rule, const QString& detail);
    void prepareWrite();
    QString packageKindOf(const QString& path) const;

    // Rules, each checked after every step.
    void checkBootloaderLeft();
    void checkDialogsAsked();
    void checkLogLines();
    void checkResponsive();
    void checkSavedFiles();
    void checkPageIsShownPlusEdits();
    void checkSavedFileOpensAsItsPage();
    void checkWriteKeepsUntouchedSettings();

    const Fixtures& files_ = Fixtures::get();
    SimController jv1_;
    SimAdapter* adapter_ = nullptr;
    int adapterNo_ = 0;
    std::optional<SimServo> servoOut_; // the servo while the adapter is unplugged
    std::unique_ptr<TForm1> form_;
    QTemporaryDir saves_;
    std::map<QString, QByteArray> saved_; // what the user saved, by path
    std::map<QString, Family> savedFamily_; // the family of the page that saved it, by path

    // The page: its values when last shown (as its block gives them), the settings the user
    // edited since, and its values before the step.
    settings::Settings shownValues_;
    std::set<QString> touched_;
    settings::Settings pageBefore_;
    bool pageShownInStep_ = false;
    QString openedPath_; // the file the step's OPEN chose

    // The step under way.
    QString stepKind_;
    bool dialogsAsked_ = false; // the step chooses a file or may be asked a question
    std::optional<Broken> broken_;
    std::vector<MetDialog> met_;
    std::map<int, std::pair<int, int>> bootFrames_; // adapter -> report index of last greeting, last leave
    int reportIndex_ = 0;
    bool unpluggedDuringStep_ = false;
    bool defaultClicked_ = false;
    bool writeClicked_ = false;
    // For a WRITE: the page's settings stored over the servo's own block, and the model shown.
    ParamBlockBytes expectedWrite_{};
    bool shownCompact_ = false;
    QString shownName_;
    std::map<Family, QString> shownServo_; // by page family
    // For an update: the package chosen since the last greeting, and the answer to the question.
    QString chosenPackage_;
    std::optional<bool> confirmed_;
    // The dialog driver's state.
    DialogPlan plan_;
    QWidget* lastModal_ = nullptr;
    int looks_ = 0;
};

WindowUser::WindowUser()
{
    quietSizeHintWarnings();
    plug(proto::kModeServo);
    setServo(SimServo::family850());
    form_ = std::make_unique<TForm1>(jv1_);
    form().session().setSleep([](int) {});
    form().session().firmwareUpdate().setRandom(firmware::RandomBytes(0x5EEDu));
    ui().tmr1->setInterval(kTimerNeverFiresMs);
    QObject::connect(ui().dlgOpen1, &QFileDialog::fileSelected, form_.get(), [this](const QString& path) { chosenPackage_ = path; });
    // The servo whose settings a page shows: the last one a poll or READ put there. A file
    // opened onto the page is the user's settings for that same servo; an emptied identity
    // leaves no servo shown. Connected after the window, which has shown the page by then.
    QObject::connect(&form().session(), &ServoSession::pageShown, form_.get(), [this](const Page& page) {
        if (page.source.origin == PageOrigin::Servo && page.editable())
            shownServo_[page.family()] = ServoNameOf(page.block);
        shownValues_ = settings::Show(page.family(), page.block);
        touched_.clear();
        pageShownInStep_ = true;
    });
    // The same servo back with the same block keeps its page: the page shows that servo again.
    QObject::connect(&form().session(), &ServoSession::lineAdded, form_.get(), [this](const QString& line) {
        const Page& page = form().session().page();
        if (line == lines::kPageKept)
            shownServo_[page.family()] = ServoNameOf(page.block);
    });
    // Each press on WRITE is a WRITE of what the page shows at that moment: the second click of a
    // double click writes what the first one may have shown.
    QObject::connect(button(QStringLiteral("write")), &QAbstractButton::pressed, form_.get(), [this] { prepareWrite(); });
    QObject::connect(&form().session(), &ServoSession::identityReset, form_.get(), [this] { shownServo_.clear(); });
    QObject::connect(&jv1_, &HidDeviceController::deviceUnplug, form_.get(), [this](HidDevice* device) {
        if (device == adapter_) {
            servoOut_ = adapter_->servoNow();
            adapter_ = nullptr;
            unpluggedDuringStep_ = true;
        }
    });
    form().show();
    settle();
    // The page at start: the controls' own values.
    shownValues_ = form().session().page().values;
}

WindowUser::~WindowUser()
{
    form_.reset();
    settle();
}

void WindowUser::settle()
{
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

void WindowUser::plug(std::uint8_t mode)
{
    adapter_ = jv1_.plugAdapter();
    adapter_->mode = mode;
    adapter_->servo = std::exchange(servoOut_, std::nullopt);
    const int no = ++adapterNo_;
    adapter_->onReport = [this, no](const Report& report) { onReport(no, report); };
}

void WindowUser::setServo(std::optional<SimServo> servo)
{
    if (adapter_ != nullptr)
        adapter_->setServo(std::move(servo));
    else
        servoOut_ = std::move(servo);
}

void WindowUser::tick()
{
    if (ui().tmr1->isActive())
        form().tmr1Timer();
}

QAbstractButton* WindowUser::button(const QString& command) const
{
    static const std::map<QString, const char*> names{
        {"read", "vgcrnrbtnCornerButton1"}, {"write", "vgcrnrbtnCornerButton2"}, {"open", "vgcrnrbtnCornerButton3"},
        {"save", "vgcrnrbtnCornerButton4"}, {"upf", "vgcrnrbtnCornerButton5"},   {"default", "vgcrnrbtnCornerButton9"},
    };
    return form_->findChild<QAbstractButton*>(QLatin1String(names.at(command)));
}

// A click as the window system delivers it: a window blocked by a modal dialog never gets it.
void WindowUser::clickInWindow(const QString& command, bool twice)
{
    QAbstractButton* target = button(command);
    const QPoint at = target->mapTo(form_.get(), target->rect().center());
    const bool reaches = target->isEnabled() && QApplication::activeModalWidget() == nullptr;
    if (command == QLatin1String("default") && reaches)
        defaultClicked_ = true;
    if (command == QLatin1String("write") && reaches)
        writeClicked_ = true;
    if (twice)
        QTest::mouseDClick(form().windowHandle(), Qt::LeftButton, {}, at);
    else
        QTest::mouseClick(form().windowHandle(), Qt::LeftButton, {}, at);
}

void WindowUser::breach(const QString& rule, const QString& detail)
{
    if (!broken_)
        broken_ = Broken{rule, detail};
}

QString WindowUser::packageKindOf(const QString& path) const
{
    for (const auto& [kind, file] : files_.packages)
        if (QFileInfo(file) == QFileInfo(path))
            return kind;
    return QStringLiteral("unknown");
}

// Runs in the adapter's report exchange, as each report arrives.
void WindowUser::onReport(int adapterNo, const Report& report)
{
    const int index = reportIndex_++;
    const std::uint8_t command = report[1];
    // The adapter's lock is held: its servo is read directly.
    const std::optional<SimServo>& servo = adapter_ != nullptr ? adapter_->servo : servoOut_;
    switch (command) {
    case proto::kCmdBootGreeting:
        bootFrames_[adapterNo].first = index;
        chosenPackage_.clear();
        confirmed_.reset();
        break;
    case proto::kCmdBootLeave:
        bootFrames_[adapterNo].second = index;
        break;
    case proto::kCmdRestoreDefaults:
        // Only a click on DEFAULT may ask a servo to forget its settings.
        if (!defaultClicked_)
            breach(QStringLiteral("default-only-from-default"), QStringLiteral("command 90 in step ") + stepKind_);
        break;
    case proto::kCmdBootProgram: {
        // Flashing needs a sound package of this servo's model that the user chose in this update,
        // and a Yes where the model could not be told.
        const QString kind = packageKindOf(chosenPackage_);
        const auto model = files_.packageModel.find(kind);
        if (chosenPackage_.isEmpty())
            breach(QStringLiteral("flash-only-chosen-package"), QStringLiteral("command 130 with no package chosen"));
        else if (model == files_.packageModel.end())
            breach(QStringLiteral("flash-only-sound-package"), QStringLiteral("command 130 for the package ") + kind);
        else if (servo && servo->modelId != model->second)
            breach(QStringLiteral("flash-only-own-model"), QStringLiteral("command 130 for the package ") + kind +
                                                               QStringLiteral(" to a servo of another model"));
        else if (confirmed_ == false)
            breach(QStringLiteral("flash-only-after-yes"), QStringLiteral("command 130 after the user said No"));
        break;
    }
    case proto::kCmdWriteBlock: {
        // WRITE stores the page's settings into a servo of the model the page shows, over that
        // servo's own bytes.
        if (!writeClicked_) {
            breach(QStringLiteral("write-only-from-write"), QStringLiteral("command 203 in step ") + stepKind_);
            break;
        }
        if (!servo)
            break;
        const Family family = familyOf(*servo);
        const QString name = ServoNameOf(servo->memory);
        if ((family == Family::Full850 || family == Family::Compact855) &&
            ((family == Family::Compact855) != shownCompact_ || name != shownName_))
            breach(QStringLiteral("write-into-shown-model"),
                   QStringLiteral("a block went to servo \"%1\" (family %2) while the %3 page showed \"%4\"")
                       .arg(name)
                       .arg(servo->typeCode)
                       .arg(shownCompact_ ? QStringLiteral("compact") : QStringLiteral("parameter"), shownName_));
        const int address = (report[2] << 8) | report[3];
        const int length = report[4];
        for (int i = 0; i < length && address + i < kParamBlockSize; ++i) {
            const auto at = static_cast<std::size_t>(address + i);
            if (report[static_cast<std::size_t>(proto::kPayload + i)] != expectedWrite_[at]) {
                breach(QStringLiteral("write-keeps-servo-bytes"),
                       QStringLiteral("byte %1 written as %2, the page over the servo's block gives %3")
                           .arg(at)
                           .arg(report[static_cast<std::size_t>(proto::kPayload + i)])
                           .arg(expectedWrite_[at]));
                break;
            }
        }
        break;
    }
    default:
        break;
    }
}

void WindowUser::prepareWrite()
{
    const bool compact = ui().cxpgcntrl1->currentWidget() == ui().cxtbsht4;
    shownCompact_ = compact;
    const auto shown = shownServo_.find(compact ? Family::Compact855 : Family::Full850);
    shownName_ = shown != shownServo_.end() ? shown->second : QString();
    const std::optional<SimServo> servo = servoNow();
    expectedWrite_ = servo ? servo->memory : ParamBlockBytes{};
    if (servo && form().session().page().family() == familyOf(*servo))
        settings::Store(form().session().page().values, expectedWrite_);
}

void WindowUser::runWithDialogs(const std::function<void()>& action, DialogPlan plan)
{
    plan_ = std::move(plan);
    lastModal_ = nullptr;
    looks_ = 0;
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [this, &watcher] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr)
            return;
        if (modal != lastModal_) {
            lastModal_ = modal;
            looks_ = 0;
            // The same dialog object comes back for the next command (the second click of a
            // double click): once closed, it is a new dialog to answer.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                QObject::connect(dialog, &QDialog::finished, &watcher, [this, dialog] {
                    if (lastModal_ == dialog)
                        lastModal_ = nullptr;
                }, Qt::SingleShotConnection);
            answer(modal);
        } else if (++looks_ >= kLooksBeforeGivingUp) {
            looks_ = 0;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
        }
    });
    watcher.start();
    action();
    watcher.stop();
}

void WindowUser::answer(QWidget* modal)
{
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
        met_.push_back({QStringLiteral("file"), dialog->objectName()});
        if (plan_.whileFileDialogOpen)
            std::exchange(plan_.whileFileDialogOpen, nullptr)();
        const QString path = plan_.files.empty() ? QString() : plan_.files.front();
        if (!plan_.files.empty())
            plan_.files.pop_front();
        if (path.isEmpty()) {
            dialog->reject();
            return;
        }
        // As a user does it: the whole path typed into the name field.
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(path);
        QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
        return;
    }
    if (auto* question = qobject_cast<TForm2*>(modal)) {
        met_.push_back({QStringLiteral("confirmation"), question->ilbl1()->text()});
        const QString reply = plan_.answers.empty() ? QStringLiteral("no") : plan_.answers.front();
        if (!plan_.answers.empty())
            plan_.answers.pop_front();
        confirmed_ = reply == QLatin1String("yes");
        if (reply == QLatin1String("esc"))
            QTest::keyClick(question, Qt::Key_Escape);
        else
            question->findChild<QAbstractButton*>(QLatin1String(reply == QLatin1String("yes") ? "btn1" : "btn2"))->click();
        return;
    }
    if (auto* box = qobject_cast<QMessageBox*>(modal)) {
        met_.push_back({QStringLiteral("message"), box->text()});
        // The file dialog's question whether to replace a file: yes, the user meant that file.
        if (QAbstractButton* yes = box->button(QMessageBox::Yes))
            yes->click();
        else
            box->done(0);
        return;
    }
    met_.push_back({QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle()});
    modal->close();
}

QString WindowUser::choose(std::mt19937_64& rng)
{
    const auto number = [&rng](int low, int high) { return std::uniform_int_distribution<int>(low, high)(rng); };
    const std::vector<QString> servoKinds{"850", "850b", "855", "860", "760", "none"};
    const std::vector<QString> openFiles{"good850", "good855", "short", "empty", "long", "junk",
                                         "folder", "missing", "a", "b", "cancel"};
    const std::vector<QString> saveFiles{"a", "b", "folder", "nowhere", "cancel"};
    const std::vector<QString> packages{"cancel", "good850", "good855", "damaged", "plain", "folder", "missing"};
    const std::vector<QString> answers{"yes", "no", "esc"};
    const std::vector<QString> commands{"read", "write", "open", "save", "upf", "default"};
    const bool servo = servoNow().has_value();
    const bool timer = ui().tmr1->isActive();

    const QString kind = Pick<QString>(rng, {
        {timer ? 30 : 0, "tick"},
        {8, "read"},
        {10, "write"},
        {button("default")->isEnabled() ? 5 : 0, "default"},
        {5, "open"},
        {5, "save"},
        {6, "upf"},
        {3, "second"},
        {2, "dclick"},
        {servo ? 0 : 8, "servo"},
        {servo ? 3 : 0, "unservo"},
        {servo ? 5 : 0, "swap"},
        {plugged() ? 2 : 0, "unplug"},
        {plugged() ? 0 : 10, "plug"},
        {plugged() ? 4 : 0, "fault"},
        {10, "edit"},
    });
    if (kind == QLatin1String("open"))
        return kind + QLatin1Char(':') + PickOne(rng, openFiles);
    if (kind == QLatin1String("save"))
        return kind + QLatin1Char(':') + PickOne(rng, saveFiles);
    if (kind == QLatin1String("upf"))
        return QStringLiteral("upf:%1:%2").arg(PickOne(rng, packages), PickOne(rng, answers));
    if (kind == QLatin1String("second"))
        return QStringLiteral("second:%1:%2").arg(PickOne<QString>(rng, {"open", "save", "upf"}), PickOne(rng, commands));
    if (kind == QLatin1String("dclick"))
        return QStringLiteral("dclick:%1:%2").arg(PickOne<QString>(rng, {"upf", "write", "read", "default"}),
                                                   PickOne(rng, packages));
    if (kind == QLatin1String("servo"))
        return kind + QLatin1Char(':') + PickOne(rng, servoKinds);
    if (kind == QLatin1String("swap"))
        return QStringLiteral("swap:%1:%2").arg(PickOne(rng, servoKinds)).arg(number(0, 3));
    if (kind == QLatin1String("plug"))
        return QStringLiteral("plug:%1").arg(number(0, 1) == 0 ? proto::kModeIdle : proto::kModeServo);
    if (kind == QLatin1String("fault")) {
        const QString fault = PickOne<QString>(rng, {"noreply", "status0", "error", "unplug", "reply"});
        // A wrong payload byte is only made where the program can tell it: an identity, a
        // factory restore's answer, a bootloader's reply. A block read cannot be told from a true one.
        const std::vector<int> commandsOf = fault == QLatin1String("reply")
                                                ? std::vector<int>{proto::kCmdIdentity, proto::kCmdRestoreDefaults,
                                                                   proto::kCmdBootGreeting, proto::kCmdBootProgram}
                                                : std::vector<int>{-1, proto::kCmdIdentity, proto::kCmdReadBlock,
                                                                   proto::kCmdWriteBlock, proto::kCmdRestoreDefaults,
                                                                   proto::kCmdBootGreeting, proto::kCmdBootMask,
                                                                   proto::kCmdBootProgram, proto::kCmdBootLeave};
        return QStringLiteral("fault:%1:%2:%3").arg(fault).arg(PickOne(rng, commandsOf)).arg(number(0, 6));
    }
    if (kind == QLatin1String("edit")) {
        const bool compact = ui().cxpgcntrl1->currentWidget() == ui().cxtbsht4;
        const QString control = PickOne(rng, compact ? kCompactPageEdits : kFullPageEdits);
        if (auto* slider = form_->findChild<QSlider*>(control))
            return QStringLiteral("edit:%1:%2").arg(control).arg(number(slider->minimum(), slider->maximum()));
        return QStringLiteral("edit:%1:click").arg(control);
    }
    return kind;
}

void WindowUser::take(const QString& step)
{
    const QStringList part = step.split(QLatin1Char(':'));
    const QString& kind = part[0];
    const auto arg = [&part](int i) { return i < part.size() ? part[i] : QString(); };
    stepKind_ = kind;
    met_.clear();
    bootFrames_.clear();
    unpluggedDuringStep_ = false;
    defaultClicked_ = false;
    writeClicked_ = false;
    pageShownInStep_ = false;
    openedPath_.clear();
    pageBefore_ = form().session().page().values;
    dialogsAsked_ = kind == QLatin1String("open") || kind == QLatin1String("save") || kind == QLatin1String("upf") ||
                    kind == QLatin1String("second") || (kind == QLatin1String("dclick") && arg(1) == QLatin1String("upf"));

    if (kind == QLatin1String("tick")) {
        tick();
    } else if (kind == QLatin1String("read")) {
        form().imgReadClick();
    } else if (kind == QLatin1String("write")) {
        prepareWrite();
        writeClicked_ = true;
        form().img5Click();
    } else if (kind == QLatin1String("default")) {
        // A user can only click an enabled button.
        if (button("default")->isEnabled()) {
            defaultClicked_ = true;
            form().vgcrnrbtnCornerButton9Click();
        }
    } else if (kind == QLatin1String("open")) {
        openedPath_ = files_.open(arg(1), saves_.path());
        runWithDialogs([this] { form().imgOpenClick(); }, {{openedPath_}, {}, {}});
    } else if (kind == QLatin1String("save")) {
        const QString path = files_.save(arg(1), saves_.path());
        runWithDialogs([this] { form().imgSaveClick(); }, {{path}, {}, {}});
        // What the user saved; a failed save keeps what was there.
        if (!path.isEmpty() && QFileInfo(path).isFile()) {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly) && file.readAll() != saved_[path]) {
                file.seek(0);
                saved_[path] = file.readAll();
                savedFamily_[path] = form().session().page().family();
            }
        }
    } else if (kind == QLatin1String("upf")) {
        runWithDialogs([this] { form().imgUPFClick(); }, {{files_.package(arg(1))}, {arg(2)}, {}});
    } else if (kind == QLatin1String("second")) {
        // The first command's file dialog is open when the second command is clicked; then the
        // dialog is cancelled.
        const QString first = arg(1);
        const QString other = arg(2);
        const auto slot = first == QLatin1String("open")   ? &TForm1::imgOpenClick
                          : first == QLatin1String("save") ? &TForm1::imgSaveClick
                                                           : &TForm1::imgUPFClick;
        runWithDialogs([this, slot] { (form().*slot)(); }, {{}, {}, [this, other] { clickInWindow(other, false); }});
    } else if (kind == QLatin1String("dclick")) {
        const QString command = arg(1);
        runWithDialogs([this, command] { clickInWindow(command, true); }, {{files_.package(arg(2))}, {}, {}});
    } else if (kind == QLatin1String("servo")) {
        if (!servoNow())
            setServo(Fixtures::servo(arg(1)));
    } else if (kind == QLatin1String("unservo")) {
        setServo(std::nullopt);
    } else if (kind == QLatin1String("swap")) {
        if (servoNow()) {
            setServo(std::nullopt);
            for (int i = arg(2).toInt(); i > 0; --i)
                tick();
            setServo(Fixtures::servo(arg(1)));
        }
    } else if (kind == QLatin1String("unplug")) {
        if (adapter_ != nullptr)
            jv1_.unplug(adapter_);
    } else if (kind == QLatin1String("plug")) {
        if (adapter_ == nullptr)
            plug(static_cast<std::uint8_t>(arg(1).toInt()));
    } else if (kind == QLatin1String("fault")) {
        if (adapter_ != nullptr) {
            static const std::map<QString, SimFault::Kind> kinds{
                {"noreply", SimFault::Kind::NoReply}, {"status0", SimFault::Kind::Status0},
                {"error", SimFault::Kind::ErrorByte}, {"unplug", SimFault::Kind::Unplug},
                {"reply", SimFault::Kind::ReplyByte}};
            adapter_->clearFaults();
            adapter_->addFault({kinds.at(arg(1)), arg(2).toInt(), arg(3).toInt(), 0x07});
        }
    } else if (kind == QLatin1String("edit")) {
        // Only what the page shows can be changed.
        auto* control = form_->findChild<QWidget*>(arg(1));
        if (control != nullptr && control->isVisible() && control->isEnabled()) {
            for (const QString& setting : kEditTouches.at(arg(1)))
                touched_.insert(setting);
            if (auto* slider = qobject_cast<QSlider*>(control))
                slider->setValue(arg(2).toInt());
            else if (auto* box = qobject_cast<QAbstractButton*>(control))
                box->click();
        }
    }
    settle();
}

std::optional<Broken> WindowUser::check()
{
    checkBootloaderLeft();
    checkDialogsAsked();
    checkLogLines();
    checkResponsive();
    checkSavedFiles();
    checkPageIsShownPlusEdits();
    checkSavedFileOpensAsItsPage();
    checkWriteKeepsUntouchedSettings();
    return broken_;
}

// The page is what the last READ (plug-in, OPEN, DEFAULT) found plus the user's edits: the
// controls hold the page's values; a page shown in the step holds its block's values; a step
// that showed none and edited nothing leaves the values alone.
void WindowUser::checkPageIsShownPlusEdits()
{
    const Page& page = form().session().page();
    if (!page.editable()) {
        if (ui().cxpgcntrl1->currentWidget() != ui().noSettingsPage)
            breach(QStringLiteral("page-is-shown"), QStringLiteral("a servo without a page shows settings"));
        return;
    }
    const auto names = [](const std::vector<QString>& list) { return QStringList(list.begin(), list.end()).join(u','); };
    settings::Settings shown;
    shown.family = page.family();
    if (page.family() == Family::Full850)
        shown.full = form().editor().full();
    else
        shown.compact = form().editor().compact();
    if (const auto differ = differingSettings(shown, page.values); !differ.empty())
        breach(QStringLiteral("page-is-shown"), QStringLiteral("the controls differ from the page in ") + names(differ));
    for (const QString& setting : differingSettings(page.values, shownValues_))
        if (touched_.count(setting) == 0)
            breach(QStringLiteral("page-is-read-plus-edits"),
                   QStringLiteral("%1 differs from what was shown, untouched (step %2)").arg(setting, stepKind_));
    if (!pageShownInStep_ && stepKind_ != QLatin1String("edit"))
        if (const auto differ = differingSettings(page.values, pageBefore_); !differ.empty())
            breach(QStringLiteral("page-is-read-plus-edits"),
                   QStringLiteral("step %1 changed %2 without showing a page").arg(stepKind_, names(differ)));
}

// A saved file opens as the page that saved it: the same values over the same block.
void WindowUser::checkSavedFileOpensAsItsPage()
{
    const Page& page = form().session().page();
    const auto saved = saved_.find(openedPath_);
    if (saved == saved_.end() || !pageShownInStep_ || page.source.origin != PageOrigin::File ||
        page.family() != savedFamily_[openedPath_])
        return;
    const ParamBlockBytes stored = page.stored();
    if (QByteArray(reinterpret_cast<const char*>(stored.data()), kParamBlockSize) != saved->second)
        breach(QStringLiteral("saved-file-opens-as-its-page"), openedPath_ + QStringLiteral(" opened as another page"));
}

// No WRITE changes a setting the user did not touch since the page was shown: the servo holds the
// shown value of every untouched setting afterwards.
void WindowUser::checkWriteKeepsUntouchedSettings()
{
    const std::optional<SimServo> servo = servoNow();
    const Page& page = form().session().page();
    if (!writeClicked_ || !servo || !page.editable() || form().statusLog().lines().last() != lines::kWriteDone)
        return;
    for (const QString& setting : differingSettings(settings::Show(page.family(), servo->memory), shownValues_))
        if (touched_.count(setting) == 0)
            breach(QStringLiteral("write-keeps-untouched-settings"),
                   QStringLiteral("WRITE changed %1, which the user did not touch").arg(setting));
}

// A servo left in its bootloader does nothing but wait for firmware.
void WindowUser::checkBootloaderLeft()
{
    for (const auto& [adapterNo, frames] : bootFrames_) {
        const bool stillThere = adapterNo == adapterNo_ && adapter_ != nullptr && !unpluggedDuringStep_;
        if (stillThere && frames.second < frames.first)
            breach(QStringLiteral("bootloader-left"), QStringLiteral("a greeted bootloader was not left"));
    }
}

// Dialogs belong to the commands that choose files or ask; anything else met one unasked for.
void WindowUser::checkDialogsAsked()
{
    if (!met_.empty() && !dialogsAsked_)
        breach(QStringLiteral("dialogs-only-when-asked"), met_.front().kind + QStringLiteral(": ") + met_.front().text);
    for (const MetDialog& dialog : met_)
        if (dialog.kind != QLatin1String("file") && dialog.kind != QLatin1String("confirmation") &&
            dialog.kind != QLatin1String("message"))
            breach(QStringLiteral("dialogs-only-when-asked"), QStringLiteral("an unknown dialog: ") + dialog.kind);
}

// The log speaks only the system's own messages.
void WindowUser::checkLogLines()
{
    for (const QString& line : form().statusLog().lines())
        if (!isSystemLine(line))
            breach(QStringLiteral("log-lines-known"), QStringLiteral("the log shows \"%1\"").arg(line));
}

// The user gets the window back after every step.
void WindowUser::checkResponsive()
{
    if (QWidget* modal = QApplication::activeModalWidget()) {
        breach(QStringLiteral("window-responsive"), QStringLiteral("a dialog stayed open: ") + modal->windowTitle());
        modal->close();
    }
    if (QWidget* popup = QApplication::activePopupWidget()) {
        breach(QStringLiteral("window-responsive"), QStringLiteral("a popup stayed open"));
        popup->close();
    }
    if (!form().isEnabled())
        breach(QStringLiteral("window-responsive"), QStringLiteral("the window is disabled"));
}

// What the user saved changes only by another SAVE to it.
void WindowUser::checkSavedFiles()
{
    for (const auto& [path, bytes] : saved_) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly) || file.readAll() != bytes)
            breach(QStringLiteral("saved-files-kept"), path + QStringLiteral(" changed"));
    }
}

std::unique_ptr<randomuser::User> NewWindowUser()
{
    return std::make_unique<WindowUser>();
}

TEST(RandomUser, Window)
{
    randomuser::RunUsers(QStringLiteral("RandomUser.Window"), NewWindowUser);
}
