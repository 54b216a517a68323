// The firmware update of the session, against the simulated adapter and its bootloader; the
// user's answers come from a fake.
#include "cipher/XAes.h"
#include "common/StatusLines.h"
#include "firmware/Package.h"
#include "link/Protocol.h"
#include "tests/session/SimSession.h"
#include "tests/support/Files.h"

#include <QTemporaryDir>

#include <optional>
#include <string>

using namespace firmware;

namespace {

const QString kAdapter12 = QStringLiteral("USB Servo Programmer 1.2");
const QString kAdapter20 = QStringLiteral("USB Servo Programmer 2.0");
const QString kVersion = QStringLiteral("Boot Version:V1.3");
const QString kFailed = lines::kUpdateNotConnected;

const QByteArray& demoText()
{
    static const QByteArray text = fileBytes(QStringLiteral(SERVOPROG_DEMO_TEXT));
    return text;
}

class Update : public SimSession {
public:
    // Plugs in an adapter with `servo` behind it, which the session connects, and brings the
    // servo's identification to `family` with the name `name` the way the poll gets there: a servo
    // of no family keeps the name of the one seen before it. The log is empty afterwards, and the
    // log as it was when the leave frame went out is kept in logAtLeave.
    void connectAdapter(const SimServo& servo, const QString& product, Family family, const QString& name)
    {
        sim = jv1.plugAdapter(product);
        sim->servo = servo;
        sim->mode = proto::kModeServo;
        settle();
        ASSERT_EQ(session.adapter(), sim);
        ASSERT_TRUE(session.adapterReady());
        ASSERT_EQ(pollTimer, true);
        watchLeave();
        // Nothing known to start from: a READ that finds no family forgets family and name.
        sim->servo->typeCode = 9;
        session.read();
        if (family != Family::None || !name.isEmpty()) {
            sim->servo->setName(name.toLatin1().constData());
            sim->servo->typeCode = family == Family::Compact855 ? 4 : 3;
            sim->servo->version[1] = 14;
            session.poll();
        }
        if (family == Family::None) {
            // Type 4 with another version: no family for the poll, family 855 for READ.
            sim->servo->typeCode = 4;
            sim->servo->version[1] = 9;
            session.poll();
        }
        ASSERT_EQ(session.family(), family);
        ASSERT_EQ(session.servoName(), name);
        ASSERT_FALSE(session.pollBusy());
        log.clear();
        sim->received.clear();
    }

    // A poll whose exchange failed: the poll stays busy.
    void failPoll()
    {
        sim->addFault({SimFault::Kind::NoReply, proto::kCmdIdentity, 0, 0});
        session.poll();
        ASSERT_TRUE(session.pollBusy());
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
        settle();
        jv1.setOpenError({});
        ASSERT_FALSE(session.adapterReady());
        watchLeave();
        log.clear();
    }

    void unplugAdapter()
    {
        unplug(sim);
        ASSERT_EQ(session.adapter(), nullptr);
    }

    QString pack(const QByteArray& text)
    {
        const QString package = work.filePath(QStringLiteral("package%1.sfw").arg(packed_++));
        packText(xs1, text, package);
        return package;
    }

    // Runs the update with `package` chosen (cancelled when empty) and every question answered `yes`.
    bool update(const QString& package, bool yes = true)
    {
        prompts.package = package;
        prompts.yes = yes;
        return session.updateFirmware(xs1, prompts).ok();
    }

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
                EXPECT_EQ(session.firmwareUpdate().bootMask(), sim->bootMask());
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

    TXAes xs1;
    QTemporaryDir work;
    SimAdapter* sim = nullptr;
    std::optional<QStringList> logAtLeave; // nullopt: no leave frame was sent

private:
    void watchLeave()
    {
        logAtLeave.reset();
        sim->onReport = [this](const Report& report) {
            if (report[1] == proto::kCmdBootLeave)
                logAtLeave = log;
        };
    }

    int packed_ = 0;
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
    const QString tooOld = lines::kBootVersionTooOld;
    const QString success = lines::kUpdateDone;
    // The servo of these rows is an 855 of a firmware the page does not know: READ shows no settings.
    const QString read = lines::NoSettingsPage(QStringLiteral("SP 850 (version V010905)"));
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
        // The poll goes on, so that a servo swapped while the dialog was open is seen.
        {"package not chosen", {}, {kVersion, kFailed}, "128 131", QStringList{kVersion}, true, Family::Full850,
         "SP 850", kAdapter12, false},
        {"package not chosen after the switch to mode 0", {}, {read, kVersion, kFailed}, "144 138 205x2 128 144 131",
         QStringList{read, kVersion}, true, Family::None, "", kAdapter12, false},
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
        connectAdapter(SimServo::family850(), row.product, row.family, QString::fromLatin1(row.servoName));
        if (row.arrange)
            row.arrange(*this);
        prompts.packageQuestions = 0;
        prompts.questions.clear();
        const RandomBytes random(7);
        session.firmwareUpdate().setRandom(random);

        const bool done = update(row.choosePackage ? package : QString(), row.yes);

        EXPECT_EQ(log, row.lines);
        EXPECT_EQ(done, row.lines.endsWith(success));
        EXPECT_EQ(wire(), row.wire);
        EXPECT_EQ(logAtLeave, row.logAtLeave);
        EXPECT_EQ(pollTimer, row.polling);
        EXPECT_EQ(sim->mode, row.mode);
        EXPECT_EQ(prompts.questions.size(), row.questions);
        EXPECT_EQ(sim->servo->leftBootloader, row.logAtLeave.has_value());
        const bool askedForPackage = row.wire.find("129") != std::string::npos || !row.choosePackage;
        EXPECT_EQ(prompts.packageQuestions, askedForPackage ? 1 : 0);
        // On success the servo is identified afresh by the next poll.
        if (done) {
            EXPECT_EQ(session.family(), Family::None);
        }
        EXPECT_EQ(session.servoPresent(), !done && row.family != Family::None);
        expectBootFrames(random, demoText());
        unplugAdapter();
    }
}

// 200 package lines: a header, four erase records and what objcopy made of the binary.
TEST_F(Update, FlashesAnImageThatObjcopyMadeIntoIntelHex)
{
    const QByteArray image = fileBytes(QStringLiteral(SERVOPROG_IMAGE_BIN));
    const QByteArray text = "@8501SP850   image from objcopy\r\n$0000\r\n$0001\r\n$0002\r\n$0003\r\n" +
                            fileBytes(QStringLiteral(SERVOPROG_IMAGE_HEX));
    ASSERT_EQ(SplitPackageText(text).size(), 200);
    const QString package = pack(text);
    connectAdapter(SimServo::family850(), kAdapter12, Family::Full850, QStringLiteral("SP 850"));

    // Every text that the log's last line showed.
    QStringList shown;
    const auto noteLast = [&] {
        if (shown.isEmpty() || shown.last() != log.last())
            shown << log.last();
    };
    QObject::connect(&session, &ServoSession::lineAdded, noteLast);
    QObject::connect(&session, &ServoSession::lastLineReplaced, noteLast);

    EXPECT_TRUE(update(package));

    const std::vector<std::uint8_t>& flash = sim->servo->flash;
    ASSERT_GE(flash.size(), static_cast<std::size_t>(image.size()));
    EXPECT_TRUE(std::equal(image.begin(), image.end(), flash.begin(),
                           [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }));
    EXPECT_TRUE(std::all_of(flash.begin() + image.size(), flash.end(), [](std::uint8_t b) { return b == 0xFF; }));
    const std::vector<std::array<std::uint8_t, 2>> erases{{0, 0}, {0, 1}, {0, 2}, {0, 3}};
    EXPECT_EQ(sim->servo->erases, erases);

    QStringList expected{kVersion, lines::kUpdating};
    for (int percent = 0; percent < 100; ++percent)
        expected << QStringLiteral("%1%").arg(percent);
    expected << lines::kUpdateDone;
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(log, (QStringList{kVersion, "99%", "Success Update!"}));
    // The log is repainted before the first line and after each of the 200.
    EXPECT_EQ(logRepaints, 201);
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
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << FamilyNumber(row.family) << " \"" << row.servoName << "\" " << row.header);
        QByteArray text = demoText();
        text.replace(0, text.indexOf('\n'), row.header);
        const QString package = pack(text);
        connectAdapter(SimServo::family850(), kAdapter20, row.family, QString::fromLatin1(row.servoName));
        prompts.questions.clear();
        update(package);
        EXPECT_EQ(log.constLast(), QLatin1String(row.outcome));
        ASSERT_EQ(prompts.questions.size(), row.asked ? 1 : 0);
        if (row.asked) {
            const QString module = SplitPackageText(text)[0].mid(5, 8).remove(QLatin1Char(' '));
            EXPECT_EQ(prompts.questions[0],
                      "Unable to determine the current module model.The firmware you currently select is suitable for "
                      "module [ " + module + " ].If you select an inappropriate firmware to update to the current "
                      "module, it may cause damage.Please select YES to update, else please choose No.");
        }
        unplugAdapter();
    }
}

// A package that cannot be used is refused before any programming frame goes out, and the update
// ends safely: out of the bootloader, the adapter back in its mode, polling on, nothing flashed.
TEST_F(Update, UnusablePackageIsRefusedBeforeAnyRecord)
{
    struct Row {
        const char* name;
        QByteArray text; // packed, unless `raw`
        const char* error;
        bool raw = false;
    };
    const QByteArray demo = demoText();
    const auto edited = [&demo](const char* from, const QByteArray& to) {
        QByteArray text = demo;
        text.replace(from, to);
        return text;
    };
    const QByteArray withoutEnd = QByteArray(demo).replace(":00000001FF\n", "");
    const Row rows[] = {
        {"not a package", "plain text, not a package", "is not a firmware package", true},
        {"no text", "", "holds no text"},
        {"model id not hexadecimal", edited("@8501", "@85X1"), "line 1: \"X1\" at positions 4-5"},
        {"checksum wrong", edited(":08010000799EC3E80D32577C23", ":08010000799EC3E80D32577C24"),
         "line 23: the checksum is 24, the record needs 23"},
        {"no end-of-file record", withoutEnd, "the records do not end with an end-of-file record"},
    };
    for (const Row& row : rows) {
        for (const bool switched : {false, true}) {
            SCOPED_TRACE(testing::Message() << row.name << (switched ? ", adapter switched to mode 0" : ""));
            QString package;
            if (row.raw) {
                package = work.filePath(QStringLiteral("raw.sfw"));
                writeFileBytes(package, row.text);
            } else {
                package = pack(row.text);
            }
            // A servo not yet identified on a 1.2 adapter makes the update switch it to mode 0 and READ.
            connectAdapter(SimServo::family850(), kAdapter12, switched ? Family::None : Family::Full850,
                           switched ? QString() : QStringLiteral("SP 850"));
            prompts.package = package;
            const CommandResult refused = session.updateFirmware(xs1, prompts);
            EXPECT_EQ(refused.status, CommandStatus::Refused);
            EXPECT_TRUE(refused.line.isEmpty());
            EXPECT_TRUE(refused.reason.english().contains(QLatin1String(row.error))) << refused.reason.english().toStdString();
            const QStringList before =
                switched ? QStringList{lines::NoSettingsPage(QStringLiteral("SP 850 (version V010905)")), kVersion}
                         : QStringList{kVersion};
            EXPECT_EQ(log, before);
            EXPECT_EQ(wire(), switched ? "144 138 205x2 128 144 131" : "128 131");
            EXPECT_EQ(logAtLeave, before);
            EXPECT_EQ(pollTimer, true);
            EXPECT_EQ(sim->mode, proto::kModeServo);
            EXPECT_TRUE(sim->servo->erases.empty());
            EXPECT_TRUE(sim->servo->written.empty());
            unplugAdapter();
        }
    }
}

// Every byte of a real package's container changed in turn: each change is refused, or the
// package still decrypts to the very same text, so that no changed package is ever flashed.
TEST_F(Update, NoChangedContainerIsFlashed)
{
    const QString package = pack(demoText());
    const QByteArray container = fileBytes(package);
    int refused = 0;
    for (qsizetype i = 0; i < container.size(); ++i) {
        for (const char flip : {'\x01', '\x80', '\xFF'}) {
            QByteArray changed = container;
            changed[i] = static_cast<char>(changed[i] ^ flip);
            try {
                const QStringList lines = PackageLinesOf(xs1, changed, QStringLiteral("changed"));
                EXPECT_EQ(lines, SplitPackageText(demoText())) << "byte " << i << " flipped by " << int(flip);
            } catch (const PackageError&) {
                ++refused;
            }
        }
    }
    // Only flips in the zero padding after the text's end leave the text as it was.
    EXPECT_GT(refused, 3 * container.size() - 3 * 16);
}

// The adapter may go while the package is being chosen (a file dialog runs the event loop): the
// next reply is unreadable, and the update ends on the exit of the mask exchange without touching
// the vanished device.
TEST_F(Update, AdapterRemovedWhileThePackageIsChosen)
{
    connectAdapter(SimServo::family850(), kAdapter12, Family::Full850, QStringLiteral("SP 850"));
    prompts.whileChoosing = [this] { unplug(sim); };
    EXPECT_FALSE(update(pack(demoText())));
    EXPECT_EQ(session.adapter(), nullptr);
    EXPECT_EQ(log, (QStringList{kVersion, "Adapter remove!", "Error Update-01 please check connect."}));
    EXPECT_EQ(pollTimer, true);
}

// Random bytes are a generator's value modulo 255: a generator that only ever gives 2^32 - 1
// yields 0, never 255, for the mask and for every filler byte of the records.
TEST_F(Update, NoRandomByteIs255)
{
    const RandomBytes random(RandomBytes::Source([] { return 0xFFFFFFFFu; }));
    session.firmwareUpdate().setRandom(random);
    connectAdapter(SimServo::family850(), kAdapter12, Family::Full850, QStringLiteral("SP 850"));
    update(pack(demoText()));
    ASSERT_EQ(log.constLast(), "Success Update!");
    const std::vector<Report> masks = sim->receivedWith(proto::kCmdBootMask);
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_TRUE(std::all_of(&masks[0][3], &masks[0][3 + 22], [](std::uint8_t b) { return b == 0; }));
    expectBootFrames(random, demoText());
}

} // namespace
