#pragma once

#include "app/StatusLog.h"
#include "firmware/Update.h"
#include "link/HidDevice.h"
#include "link/ReportExchange.h"
#include "link/ServoPoll.h"
#include "link/ServoState.h"
#include "params/ParamBlock.h"

#include <QWidget>

#include <memory>
#include <optional>

class ClickArea;
class CornerButton;
class ParamEditor;
class Picture;
class QAbstractButton;
class QCheckBox;
class QComboBox;
class QFileDialog;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;
class QStackedWidget;
class QTimer;
class SpinEdit;
class TForm2;
class TXAes;
class WindowMover;

// The project's web page, opened by a click on the support badge of the parameter page.
inline constexpr char kSupportPage[] = "https://servoprog.example.org/";

// The main window: the composition root that owns the program's state, builds the controls,
// binds their events to the handlers below and calls into the subsystems.
//
// Every handler body runs inside guarded() (app/Guarded.h), so that no exception crosses the
// event loop: write new handlers as `guarded(this, [&] { ... });`.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(HidDeviceController& jv1, QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, by their object names.
    struct Controls {
        QStackedWidget* cxpgcntrl2 = nullptr;
        QWidget* cxtbsht5 = nullptr;
        Picture* img1 = nullptr;
        Picture* img2 = nullptr;
        ClickArea* img7 = nullptr;
        QPushButton* btn2 = nullptr;
        QWidget* rzpnl1 = nullptr;
        QPlainTextEdit* cxm1 = nullptr;
        Picture* imgNoConn = nullptr;
        Picture* imgConn = nullptr;

        QPushButton* btn1 = nullptr;
        QStackedWidget* cxpgcntrl1 = nullptr;
        QWidget* vgscn1 = nullptr;
        CornerButton* vgcrnrbtnCornerButton1 = nullptr; // READ
        CornerButton* vgcrnrbtnCornerButton2 = nullptr; // WRITE
        CornerButton* vgcrnrbtnCornerButton3 = nullptr; // OPEN
        CornerButton* vgcrnrbtnCornerButton4 = nullptr; // SAVE
        CornerButton* vgcrnrbtnCornerButton5 = nullptr; // UPF
        CornerButton* vgcrnrbtnCornerButton9 = nullptr; // DEFAULT
        CornerButton* vgcrnrbtnCornerButton6 = nullptr; // EXIT

        // Parameter page (family 850).
        QWidget* cxtbsht1 = nullptr;
        Picture* img4 = nullptr;
        QLabel* lbl2 = nullptr;
        QSlider* rztrAngle = nullptr;
        QLabel* lbl6 = nullptr;
        QSlider* rztrNeutral = nullptr;
        QLabel* lbl4 = nullptr;
        QSlider* rztrDamping = nullptr;
        QLabel* lbl3 = nullptr;
        QSlider* rztrPWM = nullptr;
        QLabel* lbl5 = nullptr;
        QSlider* rztrSensi = nullptr;
        QCheckBox* ckSoftStart = nullptr;
        QCheckBox* ckInv = nullptr;
        QCheckBox* ckNB = nullptr;
        QCheckBox* ckSSR = nullptr;
        QLabel* lbl1 = nullptr;
        QSlider* rztrPPM = nullptr;
        QLabel* lbl7 = nullptr;
        QComboBox* cbbLostPPM = nullptr;
        QGroupBox* cxgrpbx2 = nullptr;
        QLabel* cxlblServoName = nullptr;
        QLabel* cxlblManuf = nullptr;
        QLabel* cxlblFirm = nullptr;
        QCheckBox* ckOLpro = nullptr;
        QLabel* lbl8 = nullptr;
        SpinEdit* edtL1Time = nullptr;
        SpinEdit* edtL1PWM = nullptr;
        QLabel* lbl9 = nullptr;
        SpinEdit* edtL2Time = nullptr;
        SpinEdit* edtL2PWM = nullptr;
        QLabel* lbl10 = nullptr;
        SpinEdit* edtL3Time = nullptr;
        SpinEdit* edtL3PWM = nullptr;
        ClickArea* img8 = nullptr;
        QLabel* cxlbl1 = nullptr;

        // Compact page (family 855).
        QWidget* cxtbsht4 = nullptr;
        Picture* img9 = nullptr;
        QLabel* lbl13 = nullptr;
        QSlider* rztr3 = nullptr;
        QLabel* lbl12 = nullptr;
        QSlider* rztr2 = nullptr;
        QCheckBox* ck1 = nullptr;
        QGroupBox* cxgrpbx4 = nullptr;
        QLabel* cxlbl7 = nullptr;
        QLabel* cxlbl5 = nullptr;
        QLabel* cxlbl6 = nullptr;
        QLabel* cxlbl4 = nullptr;

        QTimer* tmr1 = nullptr;
        QFileDialog* dlgOpen1 = nullptr;
        QFileDialog* dlgSave1 = nullptr;
    };
    const Controls& controls() const { return ui_; }

    HidDeviceController& jv1() { return jv1_; }
    // The adapter in use (Adapter, AdapterReady) and the report buffers.
    ReportExchange& exchange() { return exchange_; }
    // The servo's identity and the poll's flags.
    ServoState& servoState() { return servo_; }
    // The shared parameter block: filled by WRITE and OPEN, written by WRITE and SAVE.
    ParamBlockBytes& paramBlock() { return ParamBlock; }
    StatusLog& statusLog() { return *log_; }
    ParamEditor& editor() { return *editor_; }
    TForm2& Form2() { return *form2_; }
    // The firmware update's random source and the bootloader state it keeps.
    firmware::FirmwareUpdate& firmwareUpdate() { return update_; }

    // Shows exactly one of the link indicators, at left 16.
    void ShowLinkState(bool connected);

    // The adapter connection: bring a checked-out adapter into servo mode and start the poll,
    // or undo all of that.
    void ConnectAdapter();
    bool PrepareAdapter();
    void DisconnectAdapter();
    // The outcome of the last preparation; decides whether a disconnection is reported.
    bool adapterPrepared() const { return AdapterPrepared; }

public slots:
    // Commands of the command column.
    void imgReadClick();
    void img5Click();
    void vgcrnrbtnCornerButton9Click();
    void imgOpenClick();
    void imgSaveClick();
    void imgUPFClick();
    void imgExitClick();

    void tmr1Timer();
    void jv1Arrival(HidDevice* device);
    void jv1DeviceUnplug(HidDevice* device);

    // Parameter editor.
    void rztrPPMChange();
    void rztrAngleChange();
    void rztrNeutralChange();
    void rztrPWMChange();
    void rztrDampingChange();
    void rztrSensiChange();
    void rztr2Change();
    void rztr3Change();
    void ckNBClick();
    void ckSSRClick();
    void ckOLproClick();

    void img8Click();
    void btn1Click();
    void btn2Click();

private:
    void buildMainPage();
    void buildServoPage();
    void buildCompactPage();
    void buildCommandColumn();
    void buildComponents();
    void bindEditor();
    void FormCreate();
    void FormDestroy();
    void showPluggedInServo(const PollOutcome& outcome);
    void resetIdentityLabels();

    HidDeviceController& jv1_;
    Controls ui_;
    ReportExchange exchange_;
    ServoState servo_;
    ServoPoll poll_;
    bool AdapterPrepared = false;
    ParamBlockBytes ParamBlock{};
    std::optional<StatusLog> log_;
    std::unique_ptr<ParamEditor> editor_;
    TForm2* form2_ = nullptr;
    TXAes* xs1 = nullptr;
    firmware::FirmwareUpdate update_;
    WindowMover* mover_ = nullptr;
};
