// The UPF command through the main window, against the simulated adapter and its bootloader:
// the file dialog and the confirmation dialog are answered as a user would.
#include "app/Unit1.h"
#include "cipher/XAes.h"
#include "firmware/Package.h"
#include "firmware/Unit2.h"
#include "link/Protocol.h"
#include "sim/SimController.h"
#include "tests/support/QtEnvironment.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTimer>

#include <functional>
#include <optional>
#include <string>
#include <utility>

using namespace firmware;

namespace {

const QString kAdapter12 = QStringLiteral("USB Servo Programmer 1.2");
const QString kAdapter20 = QStringLiteral("USB Servo Programmer 2.0");
const QString kVersion = QStringLiteral("Boot Version:V1.3");
const QString kFailed = QStringLiteral("Error Update,please check connect.");

QByteArray readFile(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

const QByteArray& demoText()
{
    static const QByteArray text = readFile(QStringLiteral(SERVOPROG_DEMO_TEXT));
    return text;
}

// Watches the reports the simulated adapter receives: keeps what the status log showed when the
// leave frame went out, and notes whether the event loop ran while records were being sent.
class Recorder {
public:
    Recorder(SimAdapter& sim, StatusLog& log)
        : log_(log)
    {
        sim.onReport = [this](const Report& report) { see(report); };
    }

    bool sentRecords = false;
    bool transferring = false;
    std::optional<bool> eventLoopRanDuringTransfer; // nullopt: the event loop has not run since
    std::optional<QStringList> logAtLeave; // nullopt: no leave frame was sent

private:
    void see(const Report& report)
    {
        if (report[1] == proto::kCmdBootLeave) {
            transferring = false;
            logAtLeave = log_.lines();
        }
        if (report[1] == proto::kCmdBootProgram && !sentRecords) {
            sentRecords = true;
            transferring = true;
            QTimer::singleShot(0, &timerOwner_, [this] { eventLoopRanDuringTransfer = transferring; });
        }
    }

    StatusLog& log_;
    QObject timerOwner_;
};

// Counts the paints of a widget.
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

// What the simulated user met in the modal dialogs.
struct Seen {
    QStringList fileFilters;  // the selected filter of each showing of the file dialog
    QStringList questions;    // the text of each showing of Form2
    QList<QPoint> questionPlaces;
    QList<bool> questionsFit; // whether the wrapped text fits the label
    QStringList errors;       // the texts of the message boxes
    QStringList errorCaptions;
};

class Update : public ::testing::Test {
public:
    Update()
    {
        form.show();
        QObject::connect(&driver_, &QTimer::timeout, [this] { answerModalDialog(); });
        driver_.start(5);
    }

    // Plugs in an adapter with `servo` behind it, which the window connects, and brings the
    // servo's identification to `family` with the name `name` the way the poll gets there: a servo
    // of no family keeps the name of the one seen before it. The log is empty afterwards.
    void connectAdapter(const SimServo& servo, const QString& product, Family family, const QString& name)
    {
        sim = jv1.plugAdapter(product);
        sim->servo = servo;
        sim->mode = proto::kModeServo;
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        ASSERT_EQ(form.session().adapter(), sim);
        ASSERT_TRUE(form.session().adapterReady());
        ASSERT_TRUE(form.controls().tmr1->isActive());
        recorder.emplace(*sim, form.statusLog());
        // Nothing known to start from: a READ that finds no family forgets family and name.
        sim->servo->typeCode = 9;
        form.imgReadClick();
        if (family != Family::None || !name.isEmpty()) {
            sim->servo->setName(name.toLatin1().constData());
            sim->servo->typeCode = family == Family::Compact855 ? 4 : 3;
            sim->servo->version[1] = 14;
            form.tmr1Timer();
        }
        if (family == Family::None) {
            // Type 4 with another version: no family for the poll, family 855 for READ.
            sim->servo->typeCode = 4;
            sim->servo->version[1] = 9;
            form.tmr1Timer();
        }
        ASSERT_EQ(form.session().family(), family);
        ASSERT_EQ(form.session().servoName(), name);
        ASSERT_FALSE(form.session().pollBusy());
        form.statusLog().clear();
        sim->received.clear();
    }

    // A poll whose exchange failed: the poll stays busy.
    void failPoll()
    {
        sim->addFault({SimFault::Kind::NoReply, proto::kCmdIdentity, 0, 0});
        form.tmr1Timer();
        ASSERT_TRUE(form.session().pollBusy());
        sim->received.clear();
    }

    // The adapter goes, and the one plugged in next cannot be opened: no adapter is ready.
    void replaceWithUnopenableAdapter()
    {
        unplugAdapter();
        jv1.setOpenError(QStringLiteral("taken"));
        sim = jv1.plugAdapter(kAdapter12);
        sim->servo = SimServo::family850();
        sim->mode = proto::kModeServo;
        QCoreApplication::processEvents();
        jv1.setOpenError({});
        ASSERT_FALSE(form.session().adapterReady());
        recorder.emplace(*sim, form.statusLog());
        form.statusLog().clear();
    }

    void unplugAdapter()
    {
        jv1.unplug(sim);
        QCoreApplication::processEvents();
        ASSERT_EQ(form.session().adapter(), nullptr);
    }

    // Packs `text` into a folder of its own: the file dialog's list need not notice new files in
    // a folder that it has shown already.
    QString pack(const QByteArray& text)
    {
        const QString folder = work.filePath(QString::number(packed_++));
        EXPECT_TRUE(QDir().mkpath(folder));
        const QString plain = folder + QStringLiteral("/plain.txt");
        const QString package = folder + QStringLiteral("/package.sfw");
        QFile file(plain);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        PackFile(xs1, plain, package);
        return package;
    }

    // Clicks UPF; the file dialog is answered with `package` (cancelled when empty) and Form2
    // with `yes`.
    void clickUpf(const QString& package, bool yes = true, std::function<void()> whileChoosing = {})
    {
        whileChoosing_ = std::move(whileChoosing);
        package_ = package;
        yes_ = yes;
        control<QAbstractButton>(form, "vgcrnrbtnCornerButton5")->click();
    }

    QStringList logLines() { return form.statusLog().lines(); }

    // The command bytes of the reports the adapter received, runs of one command as "130x21".
    std::string wire() const
    {
        std::string out;
        const auto& received = sim->received;
        for (std::size_t i = 0; i < received.size();) {
            std::size_t run = 1;
            while (i + run < received.size() && received[i + run][1] == received[i][1])
                ++run;
            out += (out.empty() ? "" : " ") + std::to_string(received[i][1]);
            if (run > 1)
                out += "x" + std::to_string(run);
            i += run;
        }
        return out;
    }

    // Checks every boot frame on the wire byte by byte: the greeting and leave frames, the mask
    // drawn from `random` (a copy of the update's generator), and each record unmasked, against
    // the frames of `text` built one by one just before sending them.
    void expectBootFrames(RandomBytes random, const QByteArray& text)
    {
        const QStringList lines = SplitPackageText(text);
        std::vector<Frame> expected;
        Frame mask{};
        for (std::uint8_t& b : mask)
            b = random.next();
        for (qsizetype j = 0; j < lines.size(); ++j) {
            if (IsEraseRecord(lines[j]))
                expected.push_back(BuildEraseFrame(lines[j], static_cast<int>(j), random));
            if (IsDataRecord(lines[j]))
                expected.push_back(BuildDataFrame(lines[j], static_cast<int>(j), random).frame);
        }
        std::size_t record = 0;
        for (const Report& r : sim->received) {
            const std::uint8_t* data = &r[3];
            switch (r[1]) {
            case proto::kCmdBootGreeting:
                EXPECT_EQ(r[0], 4);
                EXPECT_EQ(r[2], 4);
                EXPECT_TRUE(std::equal(proto::kGreetingPattern.begin(), proto::kGreetingPattern.end(), data));
                break;
            case proto::kCmdBootMask:
                EXPECT_EQ(r[2], proto::kBootFrameLen);
                EXPECT_TRUE(std::equal(mask.begin(), mask.end(), data));
                EXPECT_EQ(form.session().firmwareUpdate().BootMask, sim->bootMask());
                break;
            case proto::kCmdBootProgram: {
                EXPECT_EQ(r[2], proto::kBootFrameLen);
                ASSERT_LT(record, expected.size());
                Frame unmasked{};
                for (std::size_t i = 0; i < unmasked.size(); ++i)
                    unmasked[i] = data[i] ^ sim->bootMask()[i];
                EXPECT_EQ(unmasked, expected[record]) << "record " << record;
                ++record;
                break;
            }
            case proto::kCmdBootLeave:
                EXPECT_EQ(r[2], proto::kBootFrameLen);
                EXPECT_TRUE(std::equal(proto::kLeaveGuard.begin(), proto::kLeaveGuard.end(), data));
                break;
            default:
                break;
            }
        }
    }

    SimController jv1;
    TForm1 form{jv1};
    TXAes xs1;
    QTemporaryDir work;
    SimAdapter* sim = nullptr;
    std::optional<Recorder> recorder;
    Seen seen;

private:
    void answerModalDialog()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* files = qobject_cast<QFileDialog*>(modal)) {
            if (package_.isEmpty()) {
                seen.fileFilters << files->selectedNameFilter();
                files->reject();
                return;
            }
            if (whileChoosing_) {
                std::exchange(whileChoosing_, {})();
                return; // what it set off runs before the next tick
            }
            // Chosen from the list, or typed when the list does not show the file (yet): accepted
            // once the dialog reports it as the selected file.
            files->selectFile(package_);
            if (files->selectedFiles() != QStringList{package_})
                control<QLineEdit>(*files, "fileNameEdit")->setText(package_);
            if (files->selectedFiles() == QStringList{package_}) {
                seen.fileFilters << files->selectedNameFilter();
                fileWaits_ = 0;
                QMetaObject::invokeMethod(files, "accept");
            } else if (++fileWaits_ > 400) {
                ADD_FAILURE() << "the file dialog does not select " << package_.toStdString();
                fileWaits_ = 0;
                files->reject();
            }
        } else if (auto* form2 = qobject_cast<TForm2*>(modal)) {
            const QLabel* question = form2->ilbl1();
            seen.questions << question->text();
            seen.questionsFit << (question->heightForWidth(question->width()) <= question->height());
            seen.questionPlaces << form2->pos();
            control<QAbstractButton>(*form2, yes_ ? "btn1" : "btn2")->click();
        } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen.errors << box->text();
            seen.errorCaptions << box->windowTitle();
            box->close();
        }
    }

    QTimer driver_;
    int packed_ = 0;
    int fileWaits_ = 0;
    std::function<void()> whileChoosing_;
    QString package_;
    bool yes_ = true;
};

// Every way out of the update: its status-log lines in order, the reports on the wire, where the
// leave frame went out, whether polling goes on, and the adapter's mode afterwards.
TEST_F(Update, EveryExit)
{
    struct Row {
        const char* name;
        std::function<void(Update&)> arrange;
        QStringList lines;
        std::string wire;
        std::optional<QStringList> logAtLeave; // nullopt: no leave frame
        bool polling = true;
        Family family = Family::Full850;
        const char* servoName = "SP 850";
        QString product = kAdapter12;
        bool choosePackage = true;
        bool yes = true;
        int questions = 0;
        std::uint8_t mode = proto::kModeServo;
    };
    const auto fault = [](SimFault::Kind kind, int command, int skip = 0, std::uint8_t value = 0) {
        return [=](Update& t) { t.sim->addFault({kind, command, skip, value}); };
    };
    const auto bootVersion = [](const char* text) {
        return [=](Update& t) { std::copy_n(text, 4, t.sim->servo->bootVersion.begin()); };
    };
    const QString tooOld = QStringLiteral("Boot Version is too old, Can't update.Please use v1.1 software to update.");
    const QString success = QStringLiteral("Success Update!");
    const QString read = QStringLiteral("Success read parameter!");
    const Row rows[] = {
        {"adapter not ready", [](Update& t) { t.replaceWithUnopenableAdapter(); },
         {"Error :Please check connect of module!"}, "", std::nullopt, false, Family::None, ""},
        {"poll busy", [](Update& t) { t.failPoll(); },
         {"Error :Please check connect of module!"}, "", std::nullopt, false},
        {"greeting unanswered", fault(SimFault::Kind::NoReply, proto::kCmdBootGreeting),
         {"Boot Version:ERROR!"}, "128 131", QStringList{"Boot Version:ERROR!"}},
        {"greeting without V", bootVersion("v1.3"), {"Boot Version:ERROR!"}, "128 131",
         QStringList{"Boot Version:ERROR!"}},
        {"boot version too old", bootVersion("V0.2"), {"Boot Version:V0.2", tooOld}, "128 131",
         QStringList{"Boot Version:V0.2", tooOld}},
        {"boot version 1.2 is not too old", bootVersion("V1.2"), {"Boot Version:V1.2", "95%", success},
         "128 129 130x21 131", QStringList{"Boot Version:V1.2", "95%"}},
        {"boot version 0.3 is not too old", bootVersion("V0.3"), {"Boot Version:V0.3", "95%", success},
         "128 129 130x21 131", QStringList{"Boot Version:V0.3", "95%"}},
        {"file dialog cancelled", {}, {kVersion, kFailed}, "128 131", QStringList{kVersion}, false, Family::Full850,
         "SP 850", kAdapter12, false},
        {"mask exchange unanswered", fault(SimFault::Kind::NoReply, proto::kCmdBootMask),
         {kVersion, "Error Update-01 please check connect."}, "128 129 131", QStringList{kVersion}},
        {"model id differs in its first byte", [](Update& t) { t.sim->servo->modelId = {0x86, 0x01}; },
         {kVersion, "Error 1030:Firmware is incorrect."}, "128 129 131", QStringList{kVersion}},
        {"model id differs in its second byte", [](Update& t) { t.sim->servo->modelId = {0x85, 0x02}; },
         {kVersion, "Error 1030:Firmware is incorrect."}, "128 129 131", QStringList{kVersion}},
        {"module name differs", {}, {kVersion, "Error 1031:Firmware is incorrect."}, "128 129 131",
         QStringList{kVersion}, true, Family::Full850, "SP 855"},
        {"confirmation declined", {}, {kVersion, "Error 1032:Firmware upgrade is terminated."}, "128 129 131",
         QStringList{kVersion}, true, Family::None, "", kAdapter20, true, false, 1},
        {"confirmation given", {}, {kVersion, "95%", success}, "128 129 130x21 131", QStringList{kVersion, "95%"},
         true, Family::None, "", kAdapter20, true, true, 1},
        {"erase reply wrong", fault(SimFault::Kind::ReplyByte, proto::kCmdBootProgram, 0, 0x00),
         {kVersion, "0%", "Error Update-02 Erase error.", kFailed}, "128 129 130 131",
         QStringList{kVersion, "0%", "Error Update-02 Erase error."}, false},
        {"write reply wrong", fault(SimFault::Kind::ReplyByte, proto::kCmdBootProgram, 10, 0x3F),
         {kVersion, "45%", "Error Update-02 Write error.", "-->0x3f at 12 line", kFailed}, "128 129 130x11 131",
         QStringList{kVersion, "45%", "Error Update-02 Write error.", "-->0x3f at 12 line"}, false},
        // Line 9's checksum is 0x00, the value the reply byte holds when nothing was read.
        {"write reply missing where 0 is expected", fault(SimFault::Kind::NoReply, proto::kCmdBootProgram, 7),
         {kVersion, "33%", "Error Update-02 Write error.", "-->0x00 at 9 line", kFailed}, "128 129 130x8 131",
         QStringList{kVersion, "33%", "Error Update-02 Write error.", "-->0x00 at 9 line"}, false},
        {"success", {}, {kVersion, "95%", success}, "128 129 130x21 131", QStringList{kVersion, "95%"}},
        // READ identifies the servo in mode 0, and the name test passes with the name it read.
        {"success after the switch to mode 0", {}, {read, kVersion, "95%", success},
         "144 138 205x2 128 129 130x21 144 131", QStringList{read, kVersion, "95%"}, true, Family::None, ""},
        {"failure after the switch to mode 0", [](Update& t) { t.sim->servo->modelId = {0x85, 0x02}; },
         {read, kVersion, "Error 1030:Firmware is incorrect."}, "144 138 205x2 128 129 131",
         QStringList{read, kVersion}, true, Family::None, "", kAdapter12, true, true, 0, proto::kModeIdle},
        {"no switch for another adapter", {}, {kVersion, "95%", success}, "128 129 130x21 131",
         QStringList{kVersion, "95%"}, true, Family::None, "SP 850", kAdapter20},
    };
    const QString package = pack(demoText());
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Update& t = *this;
        connectAdapter(SimServo::family850(), row.product, row.family, QString::fromLatin1(row.servoName));
        if (row.arrange)
            row.arrange(t);
        seen = {};
        const RandomBytes random(7);
        form.session().firmwareUpdate().random = random;

        clickUpf(row.choosePackage ? package : QString(), row.yes);

        EXPECT_EQ(logLines(), row.lines);
        EXPECT_EQ(wire(), row.wire);
        EXPECT_EQ(recorder->logAtLeave, row.logAtLeave);
        EXPECT_EQ(form.controls().tmr1->isActive(), row.polling);
        EXPECT_EQ(sim->mode, row.mode);
        EXPECT_EQ(seen.questions.size(), row.questions);
        EXPECT_TRUE(seen.errors.isEmpty());
        const bool done = row.lines.endsWith(success);
        EXPECT_EQ(sim->servo->leftBootloader, row.logAtLeave.has_value());
        const bool askedForPackage = row.wire.find("129") != std::string::npos || !row.choosePackage;
        EXPECT_EQ(seen.fileFilters, askedForPackage ? QStringList{"Servo firewire file(*.sfw)"} : QStringList{});
        if (row.questions > 0) {
            EXPECT_EQ(form.Form2().Confirmed, row.yes ? 1 : 0);
        }
        // On success the servo is identified afresh by the next poll.
        if (done) {
            EXPECT_EQ(form.session().family(), Family::None);
        }
        EXPECT_EQ(form.session().servoPresent(), !done && row.family != Family::None);
        expectBootFrames(random, demoText());
        unplugAdapter();
    }
}

// 200 package lines: a header, four erase records and what objcopy made of the binary.
TEST_F(Update, FlashesAnImageThatObjcopyMadeIntoIntelHex)
{
    const QByteArray image = readFile(QStringLiteral(SERVOPROG_IMAGE_BIN));
    const QByteArray text = "@8501SP850   image from objcopy\r\n$0000\r\n$0001\r\n$0002\r\n$0003\r\n" +
                            readFile(QStringLiteral(SERVOPROG_IMAGE_HEX));
    ASSERT_EQ(SplitPackageText(text).size(), 200);
    const QString package = pack(text);
    connectAdapter(SimServo::family850(), kAdapter12, Family::Full850, QStringLiteral("SP 850"));

    // Every text that the log's last line showed.
    QStringList shown;
    QObject::connect(form.controls().cxm1->document(), &QTextDocument::contentsChanged, [&] {
        const QString last = logLines().value(logLines().size() - 1);
        if (!last.isEmpty() && (shown.isEmpty() || shown.last() != last))
            shown << last;
    });
    PaintCounter counter([&] { return recorder->transferring; });
    form.controls().cxm1->viewport()->installEventFilter(&counter);

    clickUpf(package);
    QCoreApplication::processEvents();

    const std::vector<std::uint8_t>& flash = sim->servo->flash;
    ASSERT_GE(flash.size(), static_cast<std::size_t>(image.size()));
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin(),
                           [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
    EXPECT_TRUE(std::all_of(flash.begin() + image.size(), flash.end(), [](std::uint8_t b) { return b == 0xFF; }));
    const std::vector<std::array<std::uint8_t, 2>> erases{{0, 0}, {0, 1}, {0, 2}, {0, 3}};
    EXPECT_EQ(sim->servo->erases, erases);

    QStringList expected{kVersion, QStringLiteral("Update....Don't Remove device!")};
    for (int percent = 0; percent < 100; ++percent)
        expected << QStringLiteral("%1%").arg(percent);
    expected << QStringLiteral("Success Update!");
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(logLines(), (QStringList{kVersion, "99%", "Success Update!"}));
    // The records were sent while the event loop stood still, and the log was repainted once for
    // each percentage it showed once they had started: 1% to 99%, two package lines each.
    EXPECT_EQ(recorder->eventLoopRanDuringTransfer, false);
    EXPECT_EQ(counter.paints, 99);
}

// Once the model id matches, the servo's name decides, or the user does when the servo's model
// cannot be told.
TEST_F(Update, NameTestOrConfirmation)
{
    struct Row {
        Family family;
        const char* servoName;
        const char* header;
        bool asked;
        const char* outcome;
    };
    const char* ok = "Success Update!";
    const char* differs = "Error 1031:Firmware is incorrect.";
    const Row rows[] = {
        {Family::None, "", "@8501SP850   x", true, ok},
        {Family::None, " S ", "@8501SP850   x", true, ok},
        {Family::None, "SP 850", "@8501SP850   x", false, ok},
        {Family::None, "sp 850", "@8501Sp 850  x", false, ok},
        {Family::None, "SP 851", "@8501SP850   x", false, differs},
        {Family::None, "S ", "@8501S       x", true, ok},
        {Family::None, "", "@8501WWWWWWWW", true, ok},
        {Family::Full850, "", "@8501SP850   x", false, differs},
        {Family::Compact855, "", "@8501        x", false, ok},
        {Family::Full850, "SP 850", "@8501SP850", false, ok},
    };
    form.move(250, 130);
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << FamilyNumber(row.family) << " \"" << row.servoName << "\" " << row.header);
        QByteArray text = demoText();
        text.replace(0, text.indexOf('\n'), row.header);
        const QString package = pack(text);
        connectAdapter(SimServo::family850(), kAdapter20, row.family, QString::fromLatin1(row.servoName));
        seen = {};
        clickUpf(package);
        EXPECT_EQ(logLines().constLast(), QLatin1String(row.outcome));
        ASSERT_EQ(seen.questions.size(), row.asked ? 1 : 0);
        if (row.asked) {
            EXPECT_EQ(seen.questionPlaces[0], QPoint(420, 330));
            EXPECT_TRUE(seen.questionsFit[0]);
            const QString module = SplitPackageText(text)[0].mid(5, 8).remove(QLatin1Char(' '));
            EXPECT_EQ(seen.questions[0],
                      "Unable to determine the current module model.The firmware you currently select is suitable for "
                      "module [ " + module + " ].If you select an inappropriate firmware to update to the current "
                      "module, it may cause damage.Please select YES to update, else please choose No.");
        }
        unplugAdapter();
    }
}

// A package that cannot be used stops the update where it is found, before any record is sent;
// the error is shown, and nothing else happens: no leave frame, no line, polling stays stopped.
TEST_F(Update, UnusablePackageStopsBeforeAnyRecord)
{
    struct Row {
        const char* name;
        QByteArray text; // packed, unless `raw`
        bool raw;
        const char* error;
        std::string wire;
    };
    QByteArray badLate = demoText();
    badLate.replace(":08010000799EC3E80D", ":08010000799EC3E8 D");
    QByteArray longLate = demoText();
    longLate.replace(":08010000799EC3E80D32577C23", ":08010000" + QByteArray(120, '0'));
    const Row rows[] = {
        {"not a package", "plain text, not a package", true, "is not a firmware package", "128"},
        {"no text", "", false, "holds no text", "128"},
        {"model id not hexadecimal", "@85X1SP850\r\n", false, "Package line 0", "128 129"},
        {"bad pair late", badLate, false, "Package line 22", "128 129"},
        {"oversize line late", longLate, false, "Package line 22", "128 129"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QString package;
        if (row.raw) {
            package = pack({}) + QStringLiteral(".raw");
            QFile file(package);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(row.text);
        } else {
            package = pack(row.text);
        }
        connectAdapter(SimServo::family850(), kAdapter12, Family::Full850, QStringLiteral("SP 850"));
        seen = {};
        clickUpf(package);
        ASSERT_EQ(seen.errors.size(), 1);
        EXPECT_TRUE(seen.errors[0].contains(QLatin1String(row.error))) << seen.errors[0].toStdString();
        EXPECT_EQ(seen.errorCaptions[0], "Program Software");
        EXPECT_EQ(logLines(), QStringList{kVersion});
        EXPECT_EQ(wire(), row.wire);
        EXPECT_FALSE(recorder->logAtLeave.has_value());
        EXPECT_FALSE(form.controls().tmr1->isActive());
        EXPECT_TRUE(sim->servo->erases.empty());
        EXPECT_TRUE(sim->servo->written.empty());
        unplugAdapter();
    }
}

// The adapter may go while the file dialog is open: the next reply is unreadable, and the update
// ends on the exit of the mask exchange without touching the vanished device.
TEST_F(Update, AdapterRemovedWhileTheFileDialogIsOpen)
{
    connectAdapter(SimServo::family850(), kAdapter12, Family::Full850, QStringLiteral("SP 850"));
    clickUpf(pack(demoText()), true, [this] { jv1.unplug(sim); });
    EXPECT_EQ(form.session().adapter(), nullptr);
    EXPECT_EQ(logLines(), (QStringList{kVersion, "Adapter remove!", "Error Update-01 please check connect."}));
    EXPECT_TRUE(form.controls().tmr1->isActive());
}

// Random bytes are a generator's value modulo 255: a generator that only ever gives 2^32 - 1
// yields 0, never 255, for the mask and for every filler byte of the records.
TEST_F(Update, NoRandomByteIs255)
{
    const RandomBytes random(RandomBytes::Source([] { return 0xFFFFFFFFu; }));
    form.session().firmwareUpdate().random = random;
    connectAdapter(SimServo::family850(), kAdapter12, Family::Full850, QStringLiteral("SP 850"));
    clickUpf(pack(demoText()));
    ASSERT_EQ(logLines().constLast(), "Success Update!");
    const std::vector<Report> masks = sim->receivedWith(proto::kCmdBootMask);
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_TRUE(std::all_of(&masks[0][3], &masks[0][3 + 22], [](std::uint8_t b) { return b == 0; }));
    expectBootFrames(random, demoText());
}

TEST_F(Update, RefusedKeyLengthIsShownInAMessageBox)
{
    auto* xs = control<TXAes>(form, "xs1");
    QTimer::singleShot(0, xs, [xs] { xs->SetKeyLen(20); });
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.errorCaptions, QStringList{"Error"});
    EXPECT_EQ(seen.errors, QStringList{QStringLiteral("密钥长度只能为16，24，32")});
    EXPECT_EQ(xs->KeyLen(), 16);
}

} // namespace
