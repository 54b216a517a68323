/*
 * Builds the simulator's tool window and turns its clicks into changes on one simulated adapter
 * and its servo. The panel keeps its own state: the adapter pointer, whether a servo should be
 * attached, and the last servo taken out. Plugging, attaching and model changes read that state to
 * decide which servo goes in: the one kept in removed_, or a fresh one of the chosen model. The
 * controller's unplug signal clears the adapter pointer, so the panel never keeps a removed
 * adapter.
 */
#include "app/SimulatorPanel.h"

#include "link/Protocol.h"
#include "sim/SimController.h"
#include "widgets/AccessibleControls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// One combo-box entry: the entry's position in kModels is also its index in modelBox_.
struct Model {
    const char* name;
    SimServo (*make)();
};

// The fourth entry is a family-855 servo with its second version byte set to 9.
const Model kModels[] = {
    {QT_TRANSLATE_NOOP("SimulatorPanel", "SP 850 (family 850)"), [] { return SimServo::family850(); }},
    {QT_TRANSLATE_NOOP("SimulatorPanel", "SP 855 (family 855)"), [] { return SimServo::family855(); }},
    {QT_TRANSLATE_NOOP("SimulatorPanel", "SP 760 (family 760, READ only)"), [] { return SimServo::family760(); }},
    {QT_TRANSLATE_NOOP("SimulatorPanel", "Family 855, other version (READ only)"),
     [] {
         SimServo s = SimServo::family855();
         s.version[1] = 9;
         return s;
     }},
    {QT_TRANSLATE_NOOP("SimulatorPanel", "Unknown model (type 9)"), [] { return SimServo::unknown(9); }},
};

// The error byte a failing reply carries.
constexpr std::uint8_t kReplyError = 1;

} // namespace

SimulatorPanel::SimulatorPanel(SimController& controller, SimAdapter* adapter, QWidget* parent)
    : QWidget(parent, Qt::Window)
    , controller_(controller)
    , adapter_(adapter)
{
    setObjectName(QStringLiteral("simulatorPanel"));
    setWindowTitle(tr("Simulator"));
    auto* layout = new QVBoxLayout(this);

    adapterButton_ = new QPushButton(this);
    adapterButton_->setObjectName(QStringLiteral("adapterButton"));
    adapterButton_->setToolTip(tr("Plugs the simulated USB adapter in or out"));
    connect(adapterButton_, &QPushButton::clicked, this, &SimulatorPanel::toggleAdapter);
    layout->addWidget(adapterButton_);

    auto* servo = new QGroupBox(tr("Servo"), this);
    auto* servoLayout = new QVBoxLayout(servo);
    modelBox_ = new QComboBox(servo);
    modelBox_->setObjectName(QStringLiteral("modelBox"));
    modelBox_->addItems(modelNames());
    modelBox_->setAccessibleName(tr("Servo model"));
    modelBox_->setToolTip(tr("The model the simulated servo is; another one is plugged in at once"));
    NameListByWhatItSets(*modelBox_);
    // Another model takes the place of the attached one, swapped as a hand does it: out, then in.
    connect(modelBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Clearing the kept servo makes the next attach use the newly chosen model instead of the
        // old servo's memory.
        removed_.reset();
        if (adapter_ != nullptr && servoAttached_)
            replug(model(index));
    });
    servoLayout->addWidget(modelBox_);
    servoButton_ = new QPushButton(servo);
    servoButton_->setObjectName(QStringLiteral("servoButton"));
    servoButton_->setToolTip(tr("Takes the servo out of the adapter, keeping its memory, or puts it back"));
    connect(servoButton_, &QPushButton::clicked, this, &SimulatorPanel::toggleServo);
    servoLayout->addWidget(servoButton_);
    auto* fresh = new QPushButton(tr("New servo"), servo);
    fresh->setObjectName(QStringLiteral("newServoButton"));
    fresh->setToolTip(tr("Plugs in a servo fresh from the factory in place of this one"));
    // If the servo is attached with no adapter, only the kept servo is dropped; the fresh one goes
    // in at the next adapter plug.
    connect(fresh, &QPushButton::clicked, this, [this] {
        removed_.reset();
        if (adapter_ != nullptr && servoAttached_) {
            replug(model(modelBox_->currentIndex()));
        } else if (!servoAttached_) {
            // removed_ was just cleared, so attaching here makes a fresh servo of the selected
            // model.
            toggleServo();
        }
    });
    servoLayout->addWidget(fresh);
    layout->addWidget(servo);

    auto* faults = new QGroupBox(tr("Make the next command fail"), this);
    auto* faultLayout = new QVBoxLayout(faults);
    const struct {
        const char* name;
        const char* text;
        SimFault::Kind kind;
        const char* tip;
    } kinds[] = {
        {"noReplyButton", QT_TR_NOOP("No reply"), SimFault::Kind::NoReply,
         QT_TR_NOOP("The adapter will not answer the next command")},
        {"status0Button", QT_TR_NOOP("Status 0"), SimFault::Kind::Status0,
         QT_TR_NOOP("The next reply will say that the command failed")},
        {"errorByteButton", QT_TR_NOOP("Error byte"), SimFault::Kind::ErrorByte,
         QT_TR_NOOP("The next reply will carry an error byte")},
    };
    for (const auto& k : kinds) {
        auto* button = new QPushButton(tr(k.text), faults);
        button->setObjectName(QLatin1String(k.name));
        button->setToolTip(tr(k.tip));
        // The kind is captured by value, so each button keeps its own fault kind after the loop
        // ends.
        connect(button, &QPushButton::clicked, this, [this, kind = k.kind] { failNextReply(kind); });
        faultLayout->addWidget(button);
    }
    nextPollBox_ = new QCheckBox(tr("the next poll instead"), faults);
    nextPollBox_->setObjectName(QStringLiteral("nextPollBox"));
    nextPollBox_->setToolTip(tr("The fault hits the next poll instead of the next command"));
    faultLayout->addWidget(nextPollBox_);
    layout->addWidget(faults);

    // An adapter unplugged by a fault is gone as well.
    connect(&controller_, &HidDeviceController::deviceUnplug, this, [this](HidDevice* device) {
        // Unplugging from toggleAdapter clears adapter_ first, so this only matches an unplug the
        // panel did not start.
        if (device == adapter_) {
            adapter_ = nullptr;
            refresh();
        }
    });
    if (adapter_ != nullptr && adapter_->servo) {
        const std::uint8_t type = adapter_->servo->typeCode;
        // Type code 4 selects the second entry, 2 the third, and any other code the first.
        modelBox_->setCurrentIndex(type == 4 ? 1 : type == 2 ? 2 : 0);
    }
    refresh();
}

QStringList SimulatorPanel::modelNames()
{
    QStringList names;
    for (const Model& m : kModels)
        names << tr(m.name);
    return names;
}

SimServo SimulatorPanel::model(int index)
{
    // The index is clamped into the table, so -1 (no current item) gives entry 0 and 7 gives the
    // last entry, 4.
    return kModels[std::clamp(index, 0, static_cast<int>(std::size(kModels)) - 1)].make();
}

void SimulatorPanel::toggleAdapter()
{
    if (adapter_ != nullptr) {
        SimAdapter* gone = adapter_;
        adapter_ = nullptr;
        // The servo's memory is kept so that plugging the adapter in again restores the same
        // servo.
        if (gone->servo)
            removed_ = gone->servo;
        controller_.unplug(gone);
    } else {
        adapter_ = controller_.plugAdapter();
        // With no adapter yet, toggleServo only flipped the flag; the servo is put in here.
        if (servoAttached_)
            adapter_->servo = removed_.value_or(model(modelBox_->currentIndex()));
    }
    refresh();
}

void SimulatorPanel::toggleServo()
{
    // The flag flips even with no adapter, and toggleAdapter applies it at the next plug.
    servoAttached_ = !servoAttached_;
    if (adapter_ != nullptr) {
        if (servoAttached_) {
            adapter_->servo = removed_.value_or(model(modelBox_->currentIndex()));
        } else {
            removed_ = adapter_->servo;
            adapter_->servo.reset();
        }
    }
    refresh();
}

void SimulatorPanel::replug(SimServo fresh)
{
    adapter_->servo.reset();
    // The timer is tied to this panel, so it is dropped if the panel is destroyed first.
    QTimer::singleShot(kReplugMs, this, [this, fresh = std::move(fresh)] {
        // Anything done meanwhile wins: an unplugged adapter, a removed servo, or a servo already
        // attached stops the delayed attach.
        if (adapter_ != nullptr && servoAttached_ && !adapter_->servo)
            adapter_->servo = fresh;
    });
}

void SimulatorPanel::failNextReply(SimFault::Kind kind)
{
    if (adapter_ == nullptr)
        return;
    // With the box checked, the fault targets the identity command, which is what the poll sends.
    const int command = nextPollBox_->isChecked() ? proto::kCmdIdentity : SimFault::kNotIdentity;
    adapter_->addFault({kind, command, 0, kReplyError});
}

void SimulatorPanel::refresh()
{
    adapterButton_->setText(adapter_ != nullptr ? tr("Unplug adapter") : tr("Plug adapter in"));
    servoButton_->setText(servoAttached_ ? tr("Remove servo") : tr("Attach servo"));
}
