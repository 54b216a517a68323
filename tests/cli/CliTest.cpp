/*
 * Exercises the subcommands read, write, default, diff, info, list and flash through RunCli
 * against the simulation. The tests check exit codes, the exact text or JSON on stdout and stderr,
 * and which reports reached the simulated adapter. The CliTest fixture gives each test one adapter
 * with a family-850 servo and a temporary folder. Helpers read raw blocks from files, write text
 * files, build a settings document with one travel value and match table rows. Many tests end by
 * asserting that the adapter received nothing, or no write-block report, which shows that a
 * refusal came before the servo was touched.
 */
#include "cli/ExitCode.h"
#include "link/Protocol.h"
#include "params/SettingsFile.h"
#include "tests/cli/CliRun.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

#include <unistd.h>

namespace {

using namespace settings;

// Shared by the tests that shorten the wait for an adapter or a servo.
const QString kTimeout = QStringLiteral("--timeout");

// A file of any size other than kParamBlockSize is flagged as a test failure, but the copy still
// runs, taking at most one block's worth and leaving any remainder zero.
ParamBlockBytes bytesOf(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ParamBlockBytes block{};
    EXPECT_EQ(bytes.size(), kParamBlockSize);
    std::copy_n(bytes.begin(), std::min<qsizetype>(bytes.size(), kParamBlockSize), block.begin());
    return block;
}

void writeText(const QString& path, const QByteArray& text)
{
    QFile file(path);
    // ASSERT in a void helper returns from this helper only, so a file that cannot be opened fails
    // the test while the caller carries on.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A settings document made from a family-850 block with the travel changed.
QByteArray settingsWithTravel(const ParamBlockBytes& block, int travel)
{
    // Turns the block into JSON, replaces settings.travel and removes the raw member; the travel
    // goes in unchecked, so a value such as 256 reaches the file for the range test.
    QJsonObject o = QJsonDocument::fromJson(ToJson(Family::Full850, block, {})).object();
    QJsonObject s = o.value(QStringLiteral("settings")).toObject();
    s.insert(QStringLiteral("travel"), travel);
    o.insert(QStringLiteral("settings"), s);
    o.remove(QStringLiteral("raw"));
    return QJsonDocument(o).toJson();
}

// A row of a table: the key, blanks, the value.
bool hasRow(const QString& table, const char* key, const char* value)
{
    // MultilineOption anchors the match to each line: the key at the start, one or more spaces,
    // the value at the end; both are escaped so that dots and brackets in keys like
    // levels[0].seconds match literally.
    const QRegularExpression row(QStringLiteral("^%1 +%2$").arg(QRegularExpression::escape(QLatin1String(key)),
                                                                  QRegularExpression::escape(QLatin1String(value))),
                                 QRegularExpression::MultilineOption);
    return table.contains(row);
}

// Built anew for each test: one is a fresh single-servo simulation, and dir is a new temporary
// folder that is removed when the test ends.
class CliTest : public testing::Test {
protected:
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }

    OneServo one;
    QTemporaryDir dir;
};

TEST_F(CliTest, ReadsTheBlockToBothFormatsAndAsATable)
{
    // Captured before any run, so every output is compared with what the servo held at the start.
    const ParamBlockBytes held = one.servo().memory;
    // The extension chooses the format: the .svo must hold the raw block byte for byte, and the
    // .json must load back with its family and the same block.
    const CliRun svo = RunCli(one.sim, {QStringLiteral("read"), QStringLiteral("-o"), file("a.svo")});
    EXPECT_EQ(svo.exitCode, exitcode::kOk) << svo.err.toStdString();
    EXPECT_EQ(bytesOf(file("a.svo")), held);

    const CliRun json = RunCli(one.sim, {QStringLiteral("read"), QStringLiteral("-o"), file("a.json")});
    EXPECT_EQ(json.exitCode, exitcode::kOk);
    const SettingsSource source = LoadSettingsFile(file("a.json"));
    EXPECT_EQ(source.family, Family::Full850);
    EXPECT_EQ(source.block, held);

    // Without -o the settings are printed as a table of key and value rows.
    const CliRun table = RunCli(one.sim, {QStringLiteral("read")});
    EXPECT_EQ(table.exitCode, exitcode::kOk);
    EXPECT_TRUE(hasRow(table.out, "name", "SP 850"));
    EXPECT_TRUE(hasRow(table.out, "travel", "120"));
    EXPECT_TRUE(hasRow(table.out, "pwm_power_percent", "90.2 %"));
    EXPECT_TRUE(hasRow(table.out, "sensitivity", "High"));
    EXPECT_TRUE(hasRow(table.out, "overload_protection.levels[0].seconds", "1.4 s"));
    EXPECT_TRUE(hasRow(table.out, "overload_protection.levels[2].power_percent", "28.6 %"));
    EXPECT_TRUE(table.err.isEmpty());
}

TEST_F(CliTest, WritesVerifiesAndKeepsTheBytesTheSettingsDoNotCover)
{
    const ParamBlockBytes before = one.servo().memory;
    writeText(file("s.json"), settingsWithTravel(before, 207));
    const CliRun run = RunCli(one.sim, {QStringLiteral("write"), file("s.json")});
    EXPECT_EQ(run.exitCode, exitcode::kOk) << run.err.toStdString();
    EXPECT_EQ(run.out, QStringLiteral("adapter: sim:1\nverified\n"));

    // The expected block starts from the old bytes and has only travel replaced through StoreFull,
    // so bytes that the settings do not cover must come back unchanged.
    ParamBlockBytes expected = before;
    FullSettings values = ShowFull(before);
    values.travel = 207;
    StoreFull(values, expected);
    EXPECT_EQ(one.servo().memory, expected);
    // Travel is held in two places in the block, and both must change.
    EXPECT_EQ(one.servo().memory[blk::kTravel], 207);
    EXPECT_EQ(one.servo().memory[blk::kTravelCopy], 207);
    // The block went out once, in its two chunks, and was read back after.
    EXPECT_EQ(one.adapter->receivedWith(proto::kCmdWriteBlock).size(), 2U);
}

TEST_F(CliTest, AServoThatIgnoresTheWriteFailsVerification)
{
    one.servo().ignoresBlockWrites = true;
    const ParamBlockBytes before = one.servo().memory;
    writeText(file("s.json"), settingsWithTravel(before, 207));
    const CliRun run = RunCli(one.sim, {QStringLiteral("write"), file("s.json")});
    EXPECT_EQ(run.exitCode, exitcode::kUnverified);
    // The read-back differs only in travel, printed on stdout as sent -> held (207 -> 120), while
    // the error goes to stderr.
    EXPECT_EQ(run.out, QStringLiteral("adapter: sim:1\ntravel: 207 -> 120\n"));
    EXPECT_EQ(run.err, QStringLiteral("servoprog-cli: verification failed: the servo does not hold what was written\n"));
    EXPECT_EQ(one.servo().memory, before);

    // With --json the same failure becomes one error object on stdout, whose details hold the
    // difference lines and whose exit_status is the numeric status.
    const CliRun json = RunCli(one.sim, {QStringLiteral("--json"), QStringLiteral("write"), file("s.json")});
    EXPECT_EQ(json.out, QStringLiteral("{\"error\":{\"details\":[\"travel: 207 -> 120\"],\"exit_status\":6,\"message\":"
                                       "\"verification failed: the servo does not hold what was written\"}}\n"));
}

TEST_F(CliTest, WriteRefusesSettingsOfAnotherFamily)
{
    ParamBlockBytes block = one.servo().memory;
    // A document that declares family 855 is refused on a family-850 servo on the family alone,
    // before any write-block report.
    writeText(file("c.json"), ToJson(Family::Compact855, block, {}));
    const CliRun run = RunCli(one.sim, {QStringLiteral("write"), file("c.json")});
    EXPECT_EQ(run.exitCode, exitcode::kBadInput);
    EXPECT_EQ(run.err, QStringLiteral("servoprog-cli: the settings are for family 855, the servo is family 850\n"));
    EXPECT_TRUE(one.adapter->receivedWith(proto::kCmdWriteBlock).empty());
}

// A file saved from another model names it in its name field (a .svo) or its servo (a .json):
// refused before anything is sent, written with --force.
TEST_F(CliTest, SettingsOfAnotherModelAreWrittenOnlyWithForce)
{
    SimController sim;
    SimAdapter* adapter = sim.plugAdapter();
    adapter->servo = SimServo::family855();
    const ParamBlockBytes held = adapter->servo->memory;
    SaveSettingsFile(file("850.svo"), Family::Full850, SimServo::family850().memory, {});
    // The JSON file holds the servo's own 855 block but names SP 856 as its servo, so only the
    // model name differs.
    SaveSettingsFile(file("856.json"), Family::Compact855, held, {QStringLiteral("SP 856"), {}, {}});
    for (const char* name : {"850.svo", "856.json"}) {
        const CliRun run = RunCli(sim, {QStringLiteral("write"), file(name)});
        EXPECT_EQ(run.exitCode, exitcode::kBadInput) << name;
        // The model in the expected message is the first three characters of the file name: 850 or
        // 856.
        EXPECT_EQ(run.err, QStringLiteral("servoprog-cli: %1 was saved from an SP %2; the servo attached is an SP 855: "
                                          "nothing was written (--force writes it anyway)\n")
                               .arg(file(name), QLatin1String(name).left(3)));
        EXPECT_FALSE(run.out.contains(QLatin1String("verified")));
    }
    EXPECT_TRUE(adapter->receivedWith(proto::kCmdWriteBlock).empty());
    EXPECT_EQ(adapter->servo->memory, held);

    // --force sends the 850 file anyway; the compact PWM byte then matches the 850 block, which
    // shows that the foreign bytes really went out.
    const CliRun forced = RunCli(sim, {QStringLiteral("write"), file("850.svo"), QStringLiteral("--force")});
    EXPECT_EQ(forced.exitCode, exitcode::kOk) << forced.err.toStdString();
    EXPECT_EQ(forced.out, QStringLiteral("adapter: sim:1\nverified\n"));
    EXPECT_EQ(adapter->servo->memory[blk::kCompactPwm], SimServo::family850().memory[blk::kCompactPwm]);
}

// The pages are made for two models of one firmware version each: any other servo gets nothing
// written, at once rather than after the timeout.
TEST_F(CliTest, WriteRefusesAServoWithoutAPage)
{
    // The same family as a servo that has a page, but with another firmware version, so the
    // version decides and not only the family.
    SimServo otherVersion = SimServo::family855();
    otherVersion.version = {0x02, 0x0F, 0x01};
    struct Case {
        SimServo servo;
        const char* refusal;
    };
    const Case cases[] = {
        {SimServo::family760(), "the servo is SP 760 of family 760 with firmware V010E00"},
        {otherVersion, "the servo is SP 855 of family 855 with firmware V020F01"},
        {SimServo::unknown(9), "the servo is of an unknown type"},
    };
    SaveSettingsFile(file("a.json"), Family::Full850, one.servo().memory, {});
    for (const Case& c : cases) {
        SimController sim;
        SimAdapter* adapter = sim.plugAdapter();
        adapter->servo = c.servo;
        // --force is passed and changes nothing: a servo without a page is refused whatever the
        // file holds.
        const CliRun run = RunCli(sim, {QStringLiteral("write"), file("a.json"), QStringLiteral("--force")});
        EXPECT_EQ(run.exitCode, exitcode::kBadInput) << c.refusal;
        EXPECT_EQ(run.err, QStringLiteral("servoprog-cli: %1, whose settings cannot be edited here: nothing was written\n")
                               .arg(QLatin1String(c.refusal)));
        // Only the adapter line is printed, because the refusal follows directly on identifying
        // the servo.
        EXPECT_EQ(run.out, QStringLiteral("adapter: sim:1\n"));
        EXPECT_TRUE(adapter->receivedWith(proto::kCmdWriteBlock).empty());
    }
}

// info names every model as the other commands do, a servo without a page too.
TEST_F(CliTest, InfoNamesEveryModel)
{
    const struct {
        SimServo servo;
        const char* name;
    } cases[] = {
        {SimServo::family850(), "SP 850"},
        {SimServo::family855(), "SP 855"},
        {SimServo::family760(), "SP 760"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimController sim;
        SimAdapter* adapter = sim.plugAdapter();
        adapter->servo = c.servo;
        const CliRun json = RunCli(sim, {QStringLiteral("info"), QStringLiteral("--json")});
        ASSERT_EQ(json.exitCode, exitcode::kOk) << json.err.toStdString();
        // The name is checked in the servo object of the JSON output and as the padded name row of
        // the text output.
        EXPECT_EQ(QJsonDocument::fromJson(json.out.toUtf8())[QStringLiteral("servo")][QStringLiteral("name")].toString(),
                  QLatin1String(c.name));
        const CliRun text = RunCli(sim, {QStringLiteral("info")});
        EXPECT_TRUE(text.out.contains(QStringLiteral("\nname              %1\n").arg(QLatin1String(c.name)))) << text.out.toStdString();
    }
}

TEST_F(CliTest, BadSettingsFilesAreRefusedBeforeTheServoIsTouched)
{
    const ParamBlockBytes block = one.servo().memory;
    writeText(file("syntax.json"), "{\"format\": \"servoprog-settings\",");
    QByteArray family = ToJson(Family::Full850, block, {});
    // The text replacement works only because ToJson writes the key exactly as "family": 850; the
    // result declares an unknown family.
    family.replace("\"family\": 850", "\"family\": 851");
    writeText(file("family.json"), family);
    // 256 is one above the largest allowed travel of 255.
    writeText(file("range.json"), settingsWithTravel(block, 256));
    struct Case {
        const char* file;
        const char* message;
    };
    const Case cases[] = {
        {"syntax.json", "syntax.json: not valid JSON"},
        {"family.json", "family.json: servo.family: unknown family 851 (known: 850, 855, 760)"},
        {"range.json", "range.json: settings.travel: 256 is outside the allowed range 1 to 255"},
        {"missing.svo", "Cannot open file"},
    };
    for (const Case& c : cases) {
        const CliRun run = RunCli(one.sim, {QStringLiteral("write"), file(c.file)});
        EXPECT_EQ(run.exitCode, exitcode::kBadInput) << c.file;
        EXPECT_TRUE(run.err.contains(QLatin1String(c.message))) << run.err.toStdString();
    }
    // Not even a read reached the adapter, so every check runs before the adapter is used.
    EXPECT_TRUE(one.adapter->received.empty());
}

TEST_F(CliTest, DefaultAsksOnATerminalAndRefusesWithoutOne)
{
    // Counts restore-defaults reports, so the refused and declined runs can be shown to have sent
    // none.
    const auto restores = [this] { return one.adapter->receivedWith(proto::kCmdRestoreDefaults).size(); };
    // A changed travel makes a restore visible: afterwards the memory equals the factory block
    // again.
    one.servo().memory[blk::kTravel] = 33;

    // No terminal and no --yes: refused without a prompt.
    const CliRun refused = RunCli(one.sim, {QStringLiteral("default")});
    EXPECT_EQ(refused.exitCode, exitcode::kBadInput);
    EXPECT_TRUE(refused.err.contains(QLatin1String("confirm on a terminal or pass --yes")));
    // On a terminal the prompt goes to stderr, and the answer n declines.
    const CliRun declined = RunCli(one.sim, {QStringLiteral("default")}, {true, {QStringLiteral("n")}});
    EXPECT_EQ(declined.exitCode, exitcode::kBadInput);
    EXPECT_TRUE(declined.err.contains(QLatin1String("Restore the factory settings of servo SP 850? [y/N] ")));
    EXPECT_EQ(restores(), 0U);
    EXPECT_EQ(one.servo().memory[blk::kTravel], 33);

    const CliRun asked = RunCli(one.sim, {QStringLiteral("default")}, {true, {QStringLiteral("y")}});
    EXPECT_EQ(asked.exitCode, exitcode::kOk);
    EXPECT_EQ(asked.out, QStringLiteral("adapter: sim:1\nSuccess to default!\n"));
    EXPECT_EQ(one.servo().memory, one.servo().factory);

    const CliRun yes = RunCli(one.sim, {QStringLiteral("default"), QStringLiteral("--yes")});
    EXPECT_EQ(yes.exitCode, exitcode::kOk);
    // Two restores in all: one from the confirmed run and one from --yes.
    EXPECT_EQ(restores(), 2U);
}

TEST_F(CliTest, DefaultRefusesWhereTheWindowWould)
{
    // With this earlier production date the program refuses the restore, even with --yes, and
    // sends no restore report.
    one.servo().setProductionDate(2020, 4, 30);
    const CliRun run = RunCli(one.sim, {QStringLiteral("default"), QStringLiteral("--yes")});
    EXPECT_EQ(run.exitCode, exitcode::kBadInput);
    EXPECT_TRUE(run.err.contains(QLatin1String("cannot restore its factory settings")));
    EXPECT_TRUE(one.adapter->receivedWith(proto::kCmdRestoreDefaults).empty());
}

TEST_F(CliTest, DiffOfFilesAndOfAFileAgainstTheServo)
{
    const ParamBlockBytes block = one.servo().memory;
    SaveSettingsFile(file("a.svo"), Family::Full850, block, {});
    SaveSettingsFile(file("a.json"), Family::Full850, block, {});
    writeText(file("b.json"), settingsWithTravel(block, 207));

    // The same block in .svo and .json compares equal: no output and the OK status.
    const CliRun equal = RunCli(one.sim, {QStringLiteral("diff"), file("a.svo"), file("a.json")});
    EXPECT_EQ(equal.exitCode, exitcode::kOk);
    EXPECT_TRUE(equal.out.isEmpty());
    const CliRun differ = RunCli(one.sim, {QStringLiteral("diff"), file("a.svo"), file("b.json")});
    EXPECT_EQ(differ.exitCode, exitcode::kDiffers);
    EXPECT_EQ(differ.out, QStringLiteral("travel: 120 -> 207\n"));
    EXPECT_TRUE(one.adapter->received.empty()); // files alone never wake the adapter

    // The word servo as an operand reads the attached servo; each difference is printed as first
    // -> second, here 207 -> 120.
    const CliRun servo = RunCli(one.sim, {QStringLiteral("diff"), file("b.json"), QStringLiteral("servo")});
    EXPECT_EQ(servo.exitCode, exitcode::kDiffers);
    EXPECT_EQ(servo.out, QStringLiteral("adapter: sim:1\ntravel: 207 -> 120\n"));
    // Swapping the operands swaps a and b in the JSON: the servo's 120 is a and the file's 207 is
    // b.
    const CliRun json = RunCli(one.sim, {QStringLiteral("diff"), QStringLiteral("servo"), file("b.json"),
                                         QStringLiteral("--json")});
    EXPECT_EQ(json.exitCode, exitcode::kDiffers);
    EXPECT_EQ(json.out, QStringLiteral("{\"adapter\":\"sim:1\",\"differences\":[{\"a\":120,\"b\":207,\"key\":\"travel\"}],"
                                       "\"equal\":false,\"servo\":{\"family\":850,\"firmware_version\":\"V010E05\","
                                       "\"name\":\"SP 850\",\"production_date\":\"2021-05-17\"}}\n"));
    const CliRun files = RunCli(one.sim, {QStringLiteral("diff"), file("a.svo"), file("a.json"), QStringLiteral("--json")});
    // With no servo operand, adapter and servo are null.
    EXPECT_EQ(files.out, QStringLiteral("{\"adapter\":null,\"differences\":[],\"equal\":true,\"servo\":null}\n"));
}

TEST_F(CliTest, NoAdapterNoServoAndAnAdapterThatCannotBeOpened)
{
    SimController empty;
    const CliRun none = RunCli(empty, {QStringLiteral("info"), kTimeout, QStringLiteral("0.2")});
    EXPECT_EQ(none.exitCode, exitcode::kNoAdapter);
    EXPECT_EQ(none.err, QStringLiteral("servoprog-cli: no adapter found within 0.2 s\n"));

    SimController locked;
    locked.plugAdapter()->servo = SimServo::family850();
    // The adapter is found but cannot be opened; the open error text becomes the message, with the
    // no-adapter status.
    locked.setOpenError(QStringLiteral("No permission to open sim:1 (install the udev rule from README)."));
    const CliRun closed = RunCli(locked, {QStringLiteral("read"), kTimeout, QStringLiteral("0.5")});
    EXPECT_EQ(closed.exitCode, exitcode::kNoAdapter);
    EXPECT_EQ(closed.err, QStringLiteral("servoprog-cli: No permission to open sim:1 (install the udev rule from README).\n"));

    SimController bare;
    // An adapter with no servo: after the timeout the run exits with the no-servo status and,
    // under --json, prints the error object on stdout.
    bare.plugAdapter();
    const CliRun noServo = RunCli(bare, {QStringLiteral("info"), kTimeout, QStringLiteral("0.3"), QStringLiteral("--json")});
    EXPECT_EQ(noServo.exitCode, exitcode::kNoServo);
    EXPECT_EQ(noServo.out,
              QStringLiteral("{\"error\":{\"exit_status\":4,\"message\":\"no servo on the adapter within 0.3 s\"}}\n"));
}

TEST_F(CliTest, PicksTheAdapterByItsPath)
{
    SimAdapter* second = one.sim.plugAdapter();
    second->servo = SimServo::family855();
    const CliRun run = RunCli(one.sim, {QStringLiteral("info"), QStringLiteral("--adapter"), QStringLiteral("sim:2")});
    EXPECT_EQ(run.exitCode, exitcode::kOk);
    EXPECT_TRUE(hasRow(run.out, "family", "855"));
    EXPECT_TRUE(hasRow(run.out, "name", "SP 855"));
    // The first adapter received nothing, so --adapter keeps all traffic on sim:2.
    EXPECT_TRUE(one.adapter->received.empty());

    const CliRun list = RunCli(one.sim, {QStringLiteral("list"), QStringLiteral("--json")});
    const QJsonArray adapters = QJsonDocument::fromJson(list.out.toUtf8()).object()[QStringLiteral("adapters")].toArray();
    ASSERT_EQ(adapters.size(), 2);
    EXPECT_EQ(adapters[1][QStringLiteral("adapter")].toString(), QStringLiteral("sim:2"));
    EXPECT_TRUE(adapters[1][QStringLiteral("can_open")].toBool());

    // A path of another kind of HID device is refused at once, with the device's ids.
    one.sim.plugDevice(0x046d, 0xc52b, QStringLiteral("Receiver"));
    // The 60 s timeout would make the test slow if the refusal waited for it; the refusal has to
    // come from the device's ids at once.
    const CliRun other = RunCli(one.sim, {QStringLiteral("info"), QStringLiteral("--adapter"), QStringLiteral("sim:3"),
                                          kTimeout, QStringLiteral("60")});
    EXPECT_EQ(other.exitCode, exitcode::kNoAdapter);
    EXPECT_EQ(other.err, QStringLiteral("servoprog-cli: sim:3 is not a servo programming adapter (a HID device 046d:c52b)\n"));
}

TEST_F(CliTest, FlashBacksTheBlockUpFirstAndUpdates)
{
    const ParamBlockBytes held = one.servo().memory;
    const CliRun run = RunCli(one.sim, {QStringLiteral("flash"), QStringLiteral(SERVOPROG_DEMO_PACKAGE),
                                        QStringLiteral("--backup"), file("backup.svo")});
    EXPECT_EQ(run.exitCode, exitcode::kOk) << run.err.toStdString();
    // The backup is written before flashing, so it holds the block as it was.
    EXPECT_EQ(bytesOf(file("backup.svo")), held);
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    EXPECT_EQ(lines.first(), QStringLiteral("adapter: sim:1"));
    EXPECT_EQ(lines.at(1), QStringLiteral("backup: ") + file("backup.svo"));
    EXPECT_EQ(lines.at(2), QStringLiteral("Boot Version:V1.3"));
    EXPECT_EQ(lines.at(3), QStringLiteral("Update....Don't Remove device!"));
    EXPECT_EQ(lines.at(4), QStringLiteral("0%"));
    // A transfer that ran to its end shows 100 % before the update's last line.
    EXPECT_EQ(lines.mid(lines.size() - 3), QStringList({QStringLiteral("95%"), QStringLiteral("100%"),
                                                         QStringLiteral("Success Update!")}));
    // The servo received firmware data and left the bootloader afterwards.
    EXPECT_FALSE(one.servo().written.empty());
    EXPECT_TRUE(one.servo().leftBootloader);
}

TEST_F(CliTest, FlashBacksUpToTheDataFolderByDefault)
{
    const CliRun run = RunCli(one.sim, {QStringLiteral("flash"), QStringLiteral(SERVOPROG_DEMO_PACKAGE)});
    EXPECT_EQ(run.exitCode, exitcode::kOk) << run.err.toStdString();
    // If XDG_DATA_HOME is unset, the expected prefix becomes /servoprog/backups/.
    const QString folder = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/servoprog/backups/");
    // The backup path is the second output line with its "backup: " prefix cut off.
    const QString path = run.out.section(QLatin1Char('\n'), 1, 1).mid(QStringLiteral("backup: ").size());
    // The file name starts with the servo's name, its space replaced by an underscore, and then a
    // dash.
    EXPECT_TRUE(path.startsWith(folder + QStringLiteral("SP_850-"))) << path.toStdString();
    EXPECT_TRUE(path.endsWith(QLatin1String(".svo")));
    // Compared with factory, which assumes that the fixture servo's memory still equals its
    // factory block.
    EXPECT_EQ(bytesOf(path), one.servo().factory);
}

TEST_F(CliTest, BadPackagesAreRefusedBeforeTheBootloaderIsEntered)
{
    QFile demo(QStringLiteral(SERVOPROG_DEMO_PACKAGE));
    ASSERT_TRUE(demo.open(QIODevice::ReadOnly));
    const QByteArray whole = demo.readAll();
    // Cutting off the last 32 bytes gives a damaged package.
    writeText(file("cut.sfw"), whole.left(whole.size() - 32));
    // A different key in SERVOPROG_PACKAGE_KEY makes the demo package fail as packed with another
    // key; the variable is removed right after, so later runs in this process do not see it.
    qputenv("SERVOPROG_PACKAGE_KEY", "00112233445566778899aabbccddeeff");
    const CliRun wrongKey = RunCli(one.sim, {QStringLiteral("flash"), QStringLiteral(SERVOPROG_DEMO_PACKAGE)});
    qunsetenv("SERVOPROG_PACKAGE_KEY");
    EXPECT_EQ(wrongKey.exitCode, exitcode::kBadInput);
    EXPECT_TRUE(wrongKey.err.contains(QLatin1String("packed with another key"))) << wrongKey.err.toStdString();
    const CliRun cut = RunCli(one.sim, {QStringLiteral("flash"), file("cut.sfw")});
    EXPECT_EQ(cut.exitCode, exitcode::kBadInput);
    EXPECT_TRUE(cut.err.contains(QLatin1String("damaged"))) << cut.err.toStdString();
    EXPECT_TRUE(one.adapter->received.empty());
}

// A servo whose firmware is damaged answers no identity: there is no block to back up, and the
// model cannot be told, so the update needs both --no-backup and a confirmation.
TEST_F(CliTest, FlashOfAnUnidentifiedServo)
{
    // A type code of 9 and an empty name leave the servo unidentified.
    one.servo().typeCode = 9;
    one.servo().setName("");
    const QStringList flash{QStringLiteral("flash"), QStringLiteral(SERVOPROG_DEMO_PACKAGE), kTimeout,
                            QStringLiteral("0.5")};
    // Without --no-backup the run stops with the no-servo status before any boot greeting is sent.
    const CliRun noBackup = RunCli(one.sim, flash);
    EXPECT_EQ(noBackup.exitCode, exitcode::kNoServo);
    EXPECT_TRUE(noBackup.err.contains(QLatin1String("pass --no-backup"))) << noBackup.err.toStdString();
    EXPECT_TRUE(one.adapter->receivedWith(proto::kCmdBootGreeting).empty());

    // With --no-backup but with no terminal and no --yes, the update stops before any program
    // frame and prints the bootloader's termination message.
    const CliRun unconfirmed = RunCli(one.sim, flash + QStringList{QStringLiteral("--no-backup")});
    EXPECT_EQ(unconfirmed.exitCode, exitcode::kBadInput);
    EXPECT_TRUE(unconfirmed.err.contains(QLatin1String("needs confirmation: confirm on a terminal or pass --yes")));
    EXPECT_TRUE(unconfirmed.out.contains(QLatin1String("Error 1032:Firmware upgrade is terminated.")));
    EXPECT_TRUE(one.adapter->receivedWith(proto::kCmdBootProgram).empty());

    const CliRun confirmed =
        RunCli(one.sim, flash + QStringList{QStringLiteral("--no-backup"), QStringLiteral("--yes")});
    EXPECT_EQ(confirmed.exitCode, exitcode::kOk) << confirmed.err.toStdString();
    EXPECT_FALSE(one.adapter->receivedWith(proto::kCmdBootProgram).empty());
}

TEST_F(CliTest, UsageErrors)
{
    // Malformed command lines: empty, an unknown subcommand, a missing operand, an option the
    // subcommand does not take, conflicting backup options, an unknown option and a negative
    // timeout.
    const QStringList cases[] = {
        {},
        {QStringLiteral("frobnicate")},
        {QStringLiteral("write")},
        {QStringLiteral("read"), QStringLiteral("--count"), QStringLiteral("3")},
        {QStringLiteral("flash"), QStringLiteral("p.sfw"), QStringLiteral("--backup"), QStringLiteral("b.svo"),
         QStringLiteral("--no-backup")},
        {QStringLiteral("info"), QStringLiteral("--adapters"), QStringLiteral("2")},
        {QStringLiteral("info"), kTimeout, QStringLiteral("-1")},
    };
    for (const QStringList& args : cases) {
        const CliRun run = RunCli(one.sim, args);
        EXPECT_EQ(run.exitCode, exitcode::kBadInput) << args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.err.startsWith(QLatin1String("servoprog-cli: "))) << run.err.toStdString();
        // Each error is exactly one line on stderr.
        EXPECT_EQ(run.err.count(QLatin1Char('\n')), 1);
    }
    EXPECT_TRUE(one.adapter->received.empty());
}

// A .svo file has no family of its own: write reads it as the servo's, diff as --family (or the
// other side's, or 850), and refuses what that family's settings cannot be before anything is sent.
TEST_F(CliTest, ConfigFilesAreCheckedAsTheFamilyTheyAreReadAs)
{
    // The first 95 bytes of a settings document: a name of text, and settings of nonsense.
    const QByteArray document = ToJson(Family::Full850, one.servo().memory, {});
    // Cutting the document to kParamBlockSize bytes gives a file of block size, which write reads
    // as a raw block.
    writeText(file("text.svo"), document.left(kParamBlockSize));
    const CliRun text = RunCli(one.sim, {QStringLiteral("write"), file("text.svo")});
    EXPECT_EQ(text.exitCode, exitcode::kBadInput);
    // Read as a family-850 block, these bytes give a damping outside its range, and only one error
    // line is printed.
    EXPECT_TRUE(text.err.contains(QLatin1String("text.svo: damping: "))) << text.err.toStdString();
    EXPECT_TRUE(text.err.endsWith(QLatin1String(" is outside the allowed range 50 to 600\n")));
    EXPECT_EQ(text.err.count(QLatin1Char('\n')), 1);
    EXPECT_TRUE(one.adapter->receivedWith(proto::kCmdWriteBlock).empty());

    // A family-855 block whose bytes mean nothing to family 855 but are beyond family 850's damping.
    SimServo compact = SimServo::family855();
    // The first drive set's damping word is set to 65535.
    PutWord(compact.memory, blk::kDriveSets[0].damping, 0xFFFF);
    SaveSettingsFile(file("compact.svo"), Family::Compact855, compact.memory, {});
    const QStringList diff{QStringLiteral("diff"), file("compact.svo"), file("compact.svo"), QStringLiteral("--family")};
    // Read as 855 the file passes; read as 850, damping 65535 is outside 50 to 600, and the error
    // names the file.
    EXPECT_EQ(RunCli(one.sim, diff + QStringList{QStringLiteral("855")}).exitCode, exitcode::kOk);
    const CliRun as850 = RunCli(one.sim, diff + QStringList{QStringLiteral("850")});
    EXPECT_EQ(as850.exitCode, exitcode::kBadInput);
    EXPECT_EQ(as850.err, QStringLiteral("servoprog-cli: %1: damping: 65535 is outside the allowed range 50 to 600\n")
                             .arg(file("compact.svo")));

    SimController sim;
    SimAdapter* adapter = sim.plugAdapter();
    adapter->servo = SimServo::family855();
    // write reads the .svo as the attached servo's family: accepted on an 855 and refused on the
    // fixture's 850 before any write-block report.
    const CliRun written = RunCli(sim, {QStringLiteral("write"), file("compact.svo")});
    EXPECT_EQ(written.exitCode, exitcode::kOk) << written.err.toStdString();
    const CliRun refused = RunCli(one.sim, {QStringLiteral("write"), file("compact.svo")});
    EXPECT_EQ(refused.exitCode, exitcode::kBadInput);
    EXPECT_TRUE(one.adapter->receivedWith(proto::kCmdWriteBlock).empty());
}

// Three signals during a transfer abandon it between two frames: the bootloader is left and the
// program says that the servo needs a new update.
TEST_F(CliTest, ThreeSignalsAbandonTheTransferAndLeaveTheBootloader)
{
    // Slow enough that the signals are counted long before the last frame.
    one.adapter->bootReplyDelayMs = 50;
    bool signalled = false;
    // Only the first program frame sends the signals; SIGINT, SIGTERM and SIGHUP are sent
    // together, and the three together abandon the transfer.
    one.adapter->onReport = [&signalled](const Report& report) {
        if (report[1] != proto::kCmdBootProgram || signalled)
            return;
        signalled = true;
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
            ::kill(::getpid(), signal);
    };
    const CliRun run = RunCli(one.sim, {QStringLiteral("flash"), QStringLiteral(SERVOPROG_DEMO_PACKAGE),
                                        QStringLiteral("--no-backup")});
    // Cleared because the callback captures a local that goes out of scope, while one.adapter
    // lives on in the fixture.
    one.adapter->onReport = nullptr;
    EXPECT_EQ(run.exitCode, exitcode::kInterrupted);
    EXPECT_EQ(run.err, QStringLiteral("finishing the firmware update: stopping now would leave the servo without "
                                      "firmware\nservoprog-cli: the firmware update was stopped: the servo has no "
                                      "working firmware; flash it again\n"));
    EXPECT_TRUE(run.out.contains(QLatin1String("Error Update,please check connect.")));
    ASSERT_FALSE(one.adapter->received.empty());
    // The last report sent is the leave-bootloader command, so an abandoned transfer still leaves
    // the bootloader.
    EXPECT_EQ(one.adapter->received.back()[1], proto::kCmdBootLeave);
    EXPECT_TRUE(one.servo().leftBootloader);
}

} // namespace
