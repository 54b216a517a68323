// What the window does for UPF: its file dialog and confirmation dialog, the message box for a
// package that cannot be used, and the repainting of the log while the update keeps the event
// loop waiting. The update's protocol is tested on the session.
#include "common/StatusLines.h"
#include "firmware/Package.h"
#include "firmware/Unit2.h"
#include "link/Protocol.h"
#include "tests/app/SimWindow.h"
#include "tests/support/Files.h"
#include "tests/support/QtEnvironment.h"
#include "tests/support/Wine.h"
#include "widgets/CornerButton.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QTest>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QMenu>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>
#include <tuple>
#include <utility>

using namespace firmware;

namespace {

const QString kVersion = QStringLiteral("Boot Version:V1.3");

QByteArray demoText()
{
    return fileBytes(QStringLiteral(SERVOPROG_DEMO_TEXT));
}

// Counts the paints of a widget while `counting` says so.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(std::function<bool()> counting)
        : counting_(std::move(counting))
    {
    }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && counting_())
            ++paints;
        return false;
    }

private:
    std::function<bool()> counting_;
};

class UpdateDialogs : public ::testing::Test {
protected:
    // Starts the shown window on an adapter named `product` in servo mode with `servo` behind it,
    // which the first poll identifies; the log holds the version line only.
    TForm1& start(const SimServo& servo, const QString& product = QStringLiteral("USB Servo Programmer 1.2"))
    {
        adapter = sim.jv1.plugAdapter(product);
        adapter->mode = proto::kModeServo;
        adapter->servo = servo;
        TForm1& form = sim.start();
        form.show();
        form.tmr1Timer();
        form.statusLog().clear();
        return form;
    }

    QString pack(const QByteArray& text)
    {
        const QString package = work.filePath(QStringLiteral("package.sfw"));
        packText(xs1, text, package);
        return package;
    }

    void clickUpf(std::vector<std::function<void(QWidget*)>> steps)
    {
        withModals([this] { control<QAbstractButton>(sim.form(), "vgcrnrbtnCornerButton5")->click(); },
                   std::move(steps));
    }

    SimWindow sim;
    SimAdapter* adapter = nullptr;
    TXAes xs1;
    QTemporaryDir work;
};

// The package is chosen among packages, whichever filter OPEN left selected; a servo whose model
// cannot be told brings the question up next to the window, and the answer is kept.
TEST_F(UpdateDialogs, ChoosesThePackageAndAsksBeforeFlashing)
{
    TForm1& form = start(SimServo::unknown(9), QStringLiteral("USB Servo Programmer 2.0"));
    form.move(250, 130);
    // The widest module name must fit as well.
    for (const auto& [yes, header, module] : {std::tuple{false, "@8501SP850   x", "SP850"},
                                               std::tuple{true, "@8501WWWWWWWW", "WWWWWWWW"}}) {
        SCOPED_TRACE(module);
        QByteArray text = demoText();
        text.replace(0, text.indexOf('\n'), header);
        const QString package = pack(text);
        form.statusLog().clear();
        withModals([&form] { form.imgOpenClick(); }, {cancelDialog()});
        QString filter;
        ShownQuestion question;
        clickUpf({chooseFile(package, &filter), answerConfirmation(yes, &question)});
        EXPECT_EQ(filter, QStringLiteral("Servo firewire file(*.sfw)"));
        EXPECT_TRUE(question.text.startsWith(QLatin1String("Unable to determine the current module model.")));
        EXPECT_TRUE(question.text.contains(QStringLiteral("module [ %1 ]").arg(QLatin1String(module))));
        EXPECT_EQ(question.place, QPoint(420, 330));
        if (!RunningUnderWine()) {
            EXPECT_TRUE(question.fits);
        }
        EXPECT_EQ(form.Form2().Confirmed, yes ? 1 : 0);
        EXPECT_EQ(sim.log().constLast(),
                  yes ? lines::kUpdateDone : lines::kUpdateDeclined);
        EXPECT_TRUE(form.controls().tmr1->isActive());
    }

    // A cancelled choice lets the poll go on, so that a servo swapped meanwhile is seen.
    clickUpf({cancelDialog()});
    EXPECT_EQ(sim.log().constLast(), lines::kUpdateNotConnected);
    EXPECT_TRUE(form.controls().tmr1->isActive());
    if (RunningUnderWine())
        GTEST_SKIP() << kWineQuestionTaller;
}

// A path typed into the name field brings up the completer's list, which can still be open when
// the dialog is accepted. Nothing may stay drawn over the window while the update keeps the event
// loop waiting. (A menu stands in for the list here: offscreen, the completer's list opens only
// now and then, and both are popups alike.)
TEST_F(UpdateDialogs, NoPopupStaysOverTheWindowDuringTheUpdate)
{
    start(SimServo::family850());
    const QString package = pack(demoText());
    std::optional<bool> popupWhileSending; // at the mask exchange, the first report after the choice
    adapter->onReport = [&](const Report& report) {
        if (report[1] == proto::kCmdBootMask)
            popupWhileSending = QApplication::activePopupWidget() != nullptr;
    };
    QMenu list;
    list.addAction(QStringLiteral("package.sfw"));
    const auto chooseWithListOpen = [&](QWidget* modal) {
        auto* name = modal->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(package);
        list.popup(name->mapToGlobal(QPoint(0, name->height())));
        ASSERT_EQ(QApplication::activePopupWidget(), &list);
        QMetaObject::invokeMethod(static_cast<QDialog*>(modal), &QDialog::accept, Qt::QueuedConnection);
    };
    clickUpf({chooseWithListOpen});
    EXPECT_EQ(sim.log().constLast(), lines::kUpdateDone);
    EXPECT_EQ(popupWhileSending, false);
    EXPECT_FALSE(list.isVisible());
}

// The records go out while the event loop stands still: the log is repainted as it changes.
// 200 package lines: a header, four erase records and what objcopy made of the binary.
TEST_F(UpdateDialogs, LogIsRepaintedWhileTheEventLoopWaits)
{
    TForm1& form = start(SimServo::family850());
    const QString package = pack("@8501SP850   image from objcopy\r\n$0000\r\n$0001\r\n$0002\r\n$0003\r\n" +
                                 fileBytes(QStringLiteral(SERVOPROG_IMAGE_HEX)));

    bool transferring = false;
    std::optional<bool> eventLoopRanDuringTransfer; // nullopt: the event loop has not run since
    QObject timerOwner;
    adapter->onReport = [&](const Report& report) {
        if (report[1] == proto::kCmdBootLeave)
            transferring = false;
        if (report[1] == proto::kCmdBootProgram && !eventLoopRanDuringTransfer && !transferring) {
            transferring = true;
            QTimer::singleShot(0, &timerOwner, [&] { eventLoopRanDuringTransfer = transferring; });
        }
    };
    PaintCounter counter([&] { return transferring; });
    form.controls().cxm1->viewport()->installEventFilter(&counter);

    clickUpf({chooseFile(package)});
    QCoreApplication::processEvents();

    EXPECT_EQ(sim.log(), (QStringList{kVersion, "99%", "Success Update!"}));
    // The records were sent while the event loop stood still, and the log was repainted once for
    // each percentage it showed once they had started: 1% to 99%, two package lines each.
    EXPECT_EQ(eventLoopRanDuringTransfer, false);
    EXPECT_EQ(counter.paints, 99);
}

// Beside the log's percentages, a bar shows the transfer as it goes, painted while the event loop
// waits, and reaches 100 % when the update succeeds; the log's lines stay as they are.
TEST_F(UpdateDialogs, ProgressBarFollowsTheTransferToTheEnd)
{
    TForm1& form = start(SimServo::family850());
    QProgressBar* bar = form.updateProgress();
    EXPECT_FALSE(bar->isVisible());
    QList<int> shown;
    QObject::connect(bar, &QProgressBar::valueChanged, bar, [&shown](int value) { shown << value; });
    PaintCounter counter([] { return true; });
    bar->installEventFilter(&counter);

    clickUpf({chooseFile(pack(demoText()))});

    EXPECT_TRUE(bar->isVisible());
    ASSERT_GE(shown.size(), 3);
    EXPECT_EQ(shown.constFirst(), 0);
    EXPECT_EQ(shown.constLast(), 100);
    EXPECT_EQ(sim.log(), (QStringList{kVersion, lines::Progress(shown[shown.size() - 2]), lines::kUpdateDone}));
    EXPECT_TRUE(std::is_sorted(shown.begin(), shown.end()));
    EXPECT_GE(counter.paints, shown.size() - 1);
}

// Clicks made while the update kept the event loop waiting were made on a window that did not
// answer: they are dropped, not run once the update is over (READ here, or EXIT).
TEST_F(UpdateDialogs, ClicksDuringTheUpdateAreDropped)
{
    TForm1& form = start(SimServo::family850());
    const QString package = pack(demoText());
    auto* read = control<QAbstractButton>(form, "vgcrnrbtnCornerButton1");
    bool clicked = false;
    adapter->onReport = [&](const Report& report) {
        if (report[1] != proto::kCmdBootProgram || clicked)
            return;
        clicked = true;
        const QPointF centre = QRectF(read->rect()).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease})
            QCoreApplication::postEvent(read, new QMouseEvent(type, centre, read->mapToGlobal(centre), Qt::LeftButton,
                                                              type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                                                              Qt::NoModifier));
        QCoreApplication::postEvent(&form, new QKeyEvent(QEvent::KeyPress, Qt::Key_R, Qt::AltModifier));
    };
    clickUpf({chooseFile(package)});
    QCoreApplication::processEvents();
    ASSERT_TRUE(clicked);
    EXPECT_EQ(sim.log(), (QStringList{kVersion, "95%", "Success Update!"}));
}

// A package that cannot be used is shown in a message box, with the bootloader left and the poll
// running again; nothing is programmed.
TEST_F(UpdateDialogs, UnusablePackageIsShownInAMessageBox)
{
    TForm1& form = start(SimServo::family850());
    const QString raw = work.filePath(QStringLiteral("raw.sfw"));
    writeFileBytes(raw, "plain text, not a package");
    QByteArray damaged = demoText();
    damaged.replace(":08010000799EC3E80D32577C23", ":08010000799EC3E80D32577C24");
    const std::pair<QString, const char*> rows[] = {
        {raw, "is not a firmware package"},
        {pack(damaged), "line 23: the checksum is 24, the record needs 23"},
    };
    for (const auto& [package, error] : rows) {
        SCOPED_TRACE(error);
        form.statusLog().clear();
        adapter->received.clear();
        QString text;
        QString caption;
        clickUpf({chooseFile(package), answerMessage(&text, 0, &caption)});
        EXPECT_TRUE(text.contains(QLatin1String(error))) << text.toStdString();
        EXPECT_EQ(caption, "Program Software");
        EXPECT_EQ(sim.log(), QStringList{kVersion});
        EXPECT_TRUE(form.controls().tmr1->isActive());
        EXPECT_EQ(adapter->receivedWith(proto::kCmdBootLeave).size(), 1u);
        EXPECT_TRUE(adapter->receivedWith(proto::kCmdBootProgram).empty());
        EXPECT_TRUE(adapter->servo->erases.empty());
    }
}

// Each showing of the question starts from No: Escape declines after an earlier Yes.
TEST_F(UpdateDialogs, EscapeDeclinesAfterAnEarlierYes)
{
    TForm1& form = start(SimServo::unknown(9), QStringLiteral("USB Servo Programmer 2.0"));
    const QString package = pack(demoText());
    clickUpf({chooseFile(package), answerConfirmation(true)});
    ASSERT_EQ(sim.log().constLast(), lines::kUpdateDone);
    const auto pressEscape = [](QWidget* modal) {
        ASSERT_NE(qobject_cast<TForm2*>(modal), nullptr) << "expected the confirmation dialog";
        QTest::keyClick(modal, Qt::Key_Escape);
    };
    for (const auto& answer : {std::function<void(QWidget*)>(pressEscape), answerConfirmation(false)}) {
        adapter->received.clear();
        clickUpf({chooseFile(package), answer});
        EXPECT_EQ(sim.log().constLast(), lines::kUpdateDeclined);
        EXPECT_EQ(form.Form2().Confirmed, 0);
        EXPECT_TRUE(adapter->receivedWith(proto::kCmdBootProgram).empty());
    }
}

// The file dialogs open on the folder of the last choice with no file selected: a second click
// where the dialog's Open button lies cannot accept the earlier name. Afterwards the keyboard
// focus is back on the window's control that had it.
TEST_F(UpdateDialogs, FileDialogsOpenWithNoFileSelected)
{
    TForm1& form = start(SimServo::family850());
    const QString package = pack(demoText());
    clickUpf({chooseFile(package)});
    ASSERT_EQ(sim.log().constLast(), lines::kUpdateDone);
    form.controls().vgcrnrbtnCornerButton1->setFocus();
    form.tmr1Timer();
    adapter->received.clear();

    QString shownName = QStringLiteral("not shown");
    QString shownFolder;
    bool acceptedAtOnce = true;
    const auto doubleClick = [&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        shownName = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->text();
        shownFolder = dialog->directory().absolutePath();
        static_cast<QDialog*>(dialog)->accept();
        acceptedAtOnce = !dialog->isVisible();
        dialog->reject();
    };
    clickUpf({doubleClick});
    EXPECT_EQ(shownName, QString());
    EXPECT_EQ(shownFolder, QDir(work.path()).absolutePath());
    EXPECT_FALSE(acceptedAtOnce);
    EXPECT_TRUE(adapter->receivedWith(proto::kCmdBootProgram).empty());
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    EXPECT_EQ(form.focusWidget(), static_cast<QWidget*>(form.controls().vgcrnrbtnCornerButton1));

    for (const char* command : {"vgcrnrbtnCornerButton4", "vgcrnrbtnCornerButton3"}) {
        SCOPED_TRACE(command);
        shownName = QStringLiteral("not shown");
        withModals([&form, command] { control<QAbstractButton>(form, command)->click(); },
                   {chooseFile(work.filePath(QStringLiteral("settings.svo")))});
        withModals([&form, command] { control<QAbstractButton>(form, command)->click(); }, {doubleClick});
        EXPECT_EQ(shownName, QString());
        EXPECT_FALSE(acceptedAtOnce);
    }
}

TEST_F(UpdateDialogs, RefusedKeyLengthIsShownInAMessageBox)
{
    TForm1& form = sim.start();
    auto* xs = control<TXAes>(form, "xs1");
    QString text;
    QString caption;
    withModals(
        [xs] {
            QTimer::singleShot(0, xs, [xs] { xs->SetKeyLen(20); });
            QCoreApplication::processEvents();
        },
        {answerMessage(&text, 0, &caption)});
    EXPECT_EQ(caption, QStringLiteral("Error"));
    EXPECT_EQ(text, QStringLiteral("密钥长度只能为16，24，32"));
    EXPECT_EQ(xs->KeyLen(), 16);
}

} // namespace
