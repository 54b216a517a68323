#pragma once

#include "app/StatusLog.h"
#include "common/AppInfo.h"
#include "editor/ParamPages.h"
#include "link/HidDevice.h"
#include "session/ServoSession.h"
#include "widgets/Placement.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class ClickArea;
class GuideWindow;
class HistoryStore;
class HistoryWindow;
class CornerButton;
class Picture;
class QFileDialog;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QUrl;
class TForm2;
class TXAes;
class ToolWindows;
class WindowMover;

// The project's web page, which the support badge of the parameter page opens; empty when the
// build names none, and the badge shows the user guide instead.
QUrl SupportPage();

// The status log's first line: "V" and the program's version.
QString VersionLine();

// The main window: the composition root and the view. It builds the controls, binds their events
// to the handlers below, which call the servo session, and shows what the session reports.
//
// Every handler body runs inside guarded() (widgets/Guarded.h), so that no exception crosses the
// event loop: write new handlers as `guarded(this, [&] { ... });`.
//
// What the window says of itself (tooltips, accessible names, notices) goes through tr(); the
// texts of its fixed look (commands, captions, list items, the title "Program Software"), the
// status log's lines and the file filters never do (app/Translations.h).
class TForm1 : public QWidget {
    Q_OBJECT
public:
    explicit TForm1(HidDeviceController& jv1, QWidget* parent = nullptr);
    // The same window recording every command in `history`, with the History window on Alt+H.
    // Trouble with the history is told once, in a notice beside the window: the status log keeps
    // the servo's lines only. Entries other programs left interrupted are told in one at start.
    TForm1(HidDeviceController& jv1, HistoryStore& history, QWidget* parent = nullptr);
    ~TForm1() override;

    // The controls, by their object names.
    struct Controls : ParamPageControls {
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

        QTimer* tmr1 = nullptr;
        QFileDialog* dlgOpen1 = nullptr;
        QFileDialog* dlgSave1 = nullptr;

        // Where the settings on the page came from: "from servo", "from file x.svo", ...
        QLabel* pageSource = nullptr;
    };
    const Controls& controls() const { return ui_; }

    HidDeviceController& jv1() { return jv1_; }
    // The adapter, the servo and every command; the window shows what it reports.
    ServoSession& session() { return session_; }
    StatusLog& statusLog() { return *log_; }
    // Below the log from the first record of a firmware transfer on: how much of it was sent,
    // 100 % once the update succeeded.
    QProgressBar* updateProgress() const { return updateProgress_; }
    ParamEditor& editor() { return pages_->editor(); }
    TForm2& Form2() { return *form2_; }

    // Shows exactly one of the link indicators, at left 16.
    void ShowLinkState(bool connected);
    // Opens the History window (Alt+H) and gives it the keyboard; nothing when the window keeps
    // no history.
    void showHistory();
    // The History window, once it was opened.
    HistoryWindow* historyWindow() const { return historyWindow_.get(); }
    // Opens the user guide in a window of its own (F1).
    void showGuide();
    GuideWindow* guideWindow() const { return guideWindow_.get(); }
    // Shows `tool` beside this window and keeps it there as its tool windows are kept
    // (widgets/ToolWindows.h).
    void keepBeside(QWidget& tool);

    // What opens a page in the user's browser or viewer; false when nothing could be started.
    // QDesktopServices::openUrl unless a test gives its own.
    using UrlOpener = std::function<bool(const QUrl&)>;
    void setUrlOpener(UrlOpener opener) { openUrl_ = std::move(opener); }

    // Where the room on the screen comes from (the screens' own unless a test gives its own);
    // fits the window into the room at its place at once.
    void setAvailableGeometry(AvailableGeometry room);
    // The scroll area that shows the window's content: all of it where the screen has room,
    // else as much as fits, scrolled so that the commands and the footer show.
    QScrollArea* contentView() const { return contentView_; }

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
    // The fixed look (Unit1Layout.cpp).
    void buildMainPage();
    void buildPages();
    void buildCommandColumn();
    void buildComponents();
    void bindSession();
    void bindKeyboard();
    void applyStartupState();
    void fitOnScreen(QPoint wanted);
    void showPage(const Page& page);
    // Hands the values of the page's controls to the session's page model.
    void pageEdited();

    HidDeviceController& jv1_;
    Controls ui_;
    ServoSession session_;
    std::optional<StatusLog> log_;
    std::unique_ptr<ParamPages> pages_;
    TForm2* form2_ = nullptr;
    TXAes* xs1 = nullptr;
    WindowMover* mover_ = nullptr;
    HistoryStore* history_ = nullptr;
    QScrollArea* contentView_ = nullptr;
    AvailableGeometry room_ = ScreenAvailableGeometry;
    UrlOpener openUrl_;
    ToolWindows* tools_ = nullptr;
    QProgressBar* updateProgress_ = nullptr;
    // Windows of their own, gone before the session they show.
    std::unique_ptr<HistoryWindow> historyWindow_;
    std::unique_ptr<GuideWindow> guideWindow_;
};
