// servoprog-cli as a script meets it, through the real program: errors as JSON, the keys every
// command shares, output that cannot be written, values the servo rounds, the system's reasons
// for files, adapters by path, backups that would replace a file, and convert.
#include "cli/ExitCode.h"
#include "params/SettingsFile.h"
#include "sim/SimServo.h"
#include "tests/cli/CliRun.h"
#include "tests/cli/ProcessRun.h"
#include "tests/support/Files.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <set>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace settings;

// The `--simulate` flag used across the runs: with it, the program reaches simulated adapters
// named `sim:1`, `sim:2` and so on instead of real hardware, so no device is needed.
const QString kSimulate = QStringLiteral("--simulate");
const QString kJson = QStringLiteral("--json");

// Parses one line of output. A parse failure is only an EXPECT, recorded with the offending line,
// and the empty object returned then makes the caller's later comparisons fail too, instead of
// aborting the test here.
QJsonObject objectOf(const QString& line)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << line.toStdString();
    return document.object();
}

// Every line of a --json run's stdout: each one compact object on a line of its own.
std::vector<QJsonObject> jsonLines(const Finished& run)
{
    // Blank parts are skipped, so the final newline yields no extra empty object; whether that
    // newline is there at all is checked separately below.
    std::vector<QJsonObject> objects;
    for (const QString& line : run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        objects.push_back(objectOf(line));
        // Serialising the parsed object compactly and comparing it with the raw line rejects
        // indented or spaced output. Since QJsonObject keeps its keys sorted, it also requires the
        // program to print keys in alphabetical order.
        EXPECT_EQ(QString::fromUtf8(QJsonDocument(objects.back()).toJson(QJsonDocument::Compact)), line);
    }
    // An empty stdout fails here as well, so every run handed to jsonLines must print at least one
    // object.
    EXPECT_TRUE(run.out.endsWith(QLatin1Char('\n'))) << run.out.toStdString();
    return objects;
}

// The identity the simulated 850 servo reports. It is compared with whole-object equality, so an
// extra or missing key in a command's `servo` object fails just as a wrong value does.
const QJsonObject kSimulatedServo{{QStringLiteral("family"), 850},
                                  {QStringLiteral("name"), QStringLiteral("SP 850")},
                                  {QStringLiteral("production_date"), QStringLiteral("2021-05-17")},
                                  {QStringLiteral("firmware_version"), QStringLiteral("V010E05")}};

// Fixture that gives each test a fresh temporary folder holding its files and its own program
// history.
class Scripting : public testing::Test {
protected:
    // Only builds a path inside the temporary folder; the file need not exist.
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }
    // The program with a history of this test's own.
    Finished run(const QStringList& arguments) const
    {
        // Pointing `XDG_DATA_HOME` into the temporary folder keeps history away from the user's
        // own. Runs within one test share it, so history written by earlier runs in the same test
        // is visible to later ones.
        return RunCliProcess(arguments, {QStringLiteral("XDG_DATA_HOME=") + dir.filePath(QStringLiteral("data"))});
    }
    // A settings document of the simulated servo with some settings replaced.
    QString settingsWith(const char* name, const std::function<void(QJsonObject& settings)>& change) const
    {
        // Starts from the complete settings document that ToJson builds for the simulated 850's
        // memory, so only the values `change` touches differ from what the servo holds.
        QJsonObject document = QJsonDocument::fromJson(ToJson(Family::Full850, SimServo::family850().memory, {})).object();
        // QJsonObject values come out as copies, so the edited settings have to be inserted back
        // into the document afterwards or the change is lost.
        QJsonObject values = document[QStringLiteral("settings")].toObject();
        change(values);
        document.insert(QStringLiteral("settings"), values);
        // Written indented (the default of toJson), unlike the compact lines the program prints;
        // the file is overwritten if the name is reused.
        writeFileBytes(file(name), QJsonDocument(document).toJson());
        return file(name);
    }

    // Removed with all its contents when the fixture is destroyed, together with the history kept
    // under it.
    QTemporaryDir dir;
};

// Every error, also one found while the command line is read, with --json anywhere on it.
TEST_F(Scripting, EveryErrorIsOneJsonObjectOnStdoutAndOneLineOnStderr)
{
    // One command line and the exit status its error must carry, both in the process status and in
    // the JSON `exit_status`.
    struct Case {
        QStringList arguments;
        int status;
    };
    // `--json` sits first, last or in the middle, and the failures range from an unknown command
    // and a missing operand to a bad option value, a missing file and an absent adapter. This
    // shows the JSON error form applies even to errors found while parsing arguments.
    const Case cases[] = {
        {{kJson, QStringLiteral("bogus")}, exitcode::kBadInput},
        {{QStringLiteral("write"), kJson}, exitcode::kBadInput},
        {{kJson, QStringLiteral("program"), QStringLiteral("x.json"), QStringLiteral("--count"), QStringLiteral("0")},
         exitcode::kBadInput},
        {{kSimulate, QStringLiteral("--adapters"), QStringLiteral("1000"), QStringLiteral("info"), kJson},
         exitcode::kBadInput},
        {{QStringLiteral("info"), QStringLiteral("--timeout"), QStringLiteral("-5"), kJson}, exitcode::kBadInput},
        {{kJson, kSimulate, QStringLiteral("write"), file("missing.json")}, exitcode::kBadInput},
        {{kJson, kSimulate, QStringLiteral("--adapter"), QStringLiteral("sim:9"), QStringLiteral("info")},
         exitcode::kNoAdapter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Finished done = run(c.arguments);
        EXPECT_EQ(done.exitCode, c.status);
        // Exactly one newline on stderr means the message is a single line. ASSERT ends the whole
        // test at the first bad case, because the slicing below depends on this shape.
        ASSERT_EQ(done.err.count(QLatin1Char('\n')), 1) << done.err.toStdString();
        // The prefix is 15 characters long, which is why the message is taken from offset 15
        // below.
        ASSERT_TRUE(done.err.startsWith(QLatin1String("servoprog-cli: ")));
        const std::vector<QJsonObject> objects = jsonLines(done);
        ASSERT_EQ(objects.size(), 1U) << done.out.toStdString();
        // The JSON message must equal the stderr text without prefix and newline: `"servoprog-cli:
        // x\n"` gives `"x"`. The object may hold only `error`, and inside it only `message` and
        // `exit_status`.
        const QJsonObject expected{
            {QStringLiteral("error"),
             QJsonObject{{QStringLiteral("message"), done.err.mid(15).chopped(1)}, {QStringLiteral("exit_status"), c.status}}}};
        EXPECT_EQ(objects.front(), expected) << done.out.toStdString();
    }
}

// Each command that works on a servo names its adapter and the servo with the same keys, and
// writes compact JSON, one object a line.
TEST_F(Scripting, CommandsShareTheAdapterAndServoKeys)
{
    // Produces `s.json` for the write, diff and program cases that follow; it runs in this test's
    // history folder like every other run.
    ASSERT_EQ(run({kSimulate, QStringLiteral("read"), QStringLiteral("-o"), file("s.json")}).exitCode, exitcode::kOk);
    struct Case {
        QStringList arguments;
        // Index into the command's output lines; -1 picks the last line.
        int line; // which object of the output names them
    };
    // Flash appears twice so that both its first object and its final result object must carry the
    // adapter and servo keys.
    const Case cases[] = {
        {{QStringLiteral("info")}, 0},
        {{QStringLiteral("read")}, 0},
        {{QStringLiteral("read"), QStringLiteral("--output"), file("t.json")}, 0},
        {{QStringLiteral("write"), file("s.json")}, 0},
        {{QStringLiteral("diff"), QStringLiteral("servo"), file("s.json")}, 0},
        {{QStringLiteral("default"), QStringLiteral("--yes")}, 0},
        {{QStringLiteral("flash"), QStringLiteral(SERVOPROG_DEMO_PACKAGE), QStringLiteral("--no-backup")}, 0},
        {{QStringLiteral("flash"), QStringLiteral(SERVOPROG_DEMO_PACKAGE), QStringLiteral("--no-backup")}, -1},
        {{QStringLiteral("program"), file("s.json"), QStringLiteral("--count"), QStringLiteral("1")}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Finished done = run(QStringList{kSimulate, kJson} + c.arguments);
        // Any status up to `exitcode::kDiffers` passes, so `diff servo` reporting differences
        // still counts as a successful run here.
        ASSERT_LE(done.exitCode, exitcode::kDiffers) << done.err.toStdString();
        const std::vector<QJsonObject> objects = jsonLines(done);
        ASSERT_FALSE(objects.empty());
        // `at` throws if the output has fewer lines than the case expects, which gtest reports as
        // a failure.
        const QJsonObject& o = c.line < 0 ? objects.back() : objects.at(static_cast<std::size_t>(c.line));
        EXPECT_EQ(o[QStringLiteral("adapter")].toString(), QStringLiteral("sim:1")) << done.out.toStdString();
        EXPECT_EQ(o[QStringLiteral("servo")].toObject(), kSimulatedServo) << done.out.toStdString();
    }

    // A flash without a backup still reports `backup`. Through the const `operator[]` a missing
    // key reads as undefined, not null, so `isNull` holds only if the key is present with a null
    // value.
    const Finished flash = run({kSimulate, kJson, QStringLiteral("flash"), QStringLiteral(SERVOPROG_DEMO_PACKAGE),
                                QStringLiteral("--no-backup")});
    const QJsonObject result = jsonLines(flash).back();
    EXPECT_EQ(result[QStringLiteral("result")].toString(), QStringLiteral("ok"));
    EXPECT_TRUE(result[QStringLiteral("backup")].isNull()) << flash.out.toStdString();

    const Finished list = run({kSimulate, kJson, QStringLiteral("list")});
    // The first adapter of the first list object; at least one simulated adapter is expected.
    const QJsonObject adapter = jsonLines(list).front()[QStringLiteral("adapters")].toArray().at(0).toObject();
    EXPECT_EQ(adapter[QStringLiteral("adapter")].toString(), QStringLiteral("sim:1"));
    // Simulated adapters are listed without a `path` key, whereas a real adapter is addressed by
    // path.
    EXPECT_FALSE(adapter.contains(QStringLiteral("path")));

    // The history keeps each operation with the same servo object; the write above is there.
    const Finished history = run({kJson, QStringLiteral("history"), QStringLiteral("--command"), QStringLiteral("write")});
    // One entry a line.
    const std::vector<QJsonObject> entries = jsonLines(history);
    // Only the write case of the loop above has written so far in this test; the text write comes
    // later. So exactly one entry must match.
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0][QStringLiteral("servo")].toObject(), kSimulatedServo);
    EXPECT_EQ(entries[0][QStringLiteral("adapter")].toString(), QStringLiteral("sim:1"));
    // As with `backup`, `package` must be present as null for a write, which installs no firmware.
    EXPECT_TRUE(entries[0][QStringLiteral("package")].isNull());

    // In text, the same date and the adapter.
    const Finished info = run({kSimulate, QStringLiteral("info")});
    // Text output names the adapter on its first line, with the value aligned in a column.
    EXPECT_TRUE(info.out.startsWith(QLatin1String("adapter           sim:1\n"))) << info.out.toStdString();
    EXPECT_TRUE(info.out.contains(QLatin1String("\nproduction date   2021-05-17\n"))) << info.out.toStdString();
    const Finished write = run({kSimulate, QStringLiteral("write"), file("s.json")});
    // A text write prints exactly two lines, the adapter and the verification, with nothing else
    // on stdout.
    EXPECT_EQ(write.out, QStringLiteral("adapter: sim:1\nverified\n"));
}

// Blocks without settings (family 760) differ byte by byte; both values are given.
TEST_F(Scripting, DiffOfBlocksWithoutSettingsGivesBothValues)
{
    // A copy of the simulated 760's block, used for the family whose files carry raw bytes instead
    // of named settings.
    ParamBlockBytes block = SimServo::family760().memory;
    SaveSettingsFile(file("a.json"), Family::Legacy760, block, {});
    // Only byte 0 changes between the two files, so exactly one difference is expected.
    block[0] = static_cast<std::uint8_t>(block[0] + 1);
    SaveSettingsFile(file("b.json"), Family::Legacy760, block, {});
    // The original value of byte 0, read as an int so the expected values can be built from it.
    const int a = SimServo::family760().memory[0];
    const Finished json = run({kJson, QStringLiteral("diff"), file("a.json"), file("b.json")});
    // Files that differ end with `kDiffers` rather than `kOk`, which lets a script test the status
    // alone.
    EXPECT_EQ(json.exitCode, exitcode::kDiffers);
    // A block without settings has its differences keyed by byte index, with both sides' values;
    // if byte 0 held 7, the entry would be key `byte 0`, a 7, b 8.
    EXPECT_EQ(jsonLines(json).front()[QStringLiteral("differences")].toArray(),
              QJsonArray({QJsonObject{{QStringLiteral("key"), QStringLiteral("byte 0")},
                                      {QStringLiteral("a"), a},
                                      {QStringLiteral("b"), a + 1}}}));
    const Finished text = run({QStringLiteral("diff"), file("a.json"), file("b.json")});
    // The same difference in text reads `byte 0: 7 -> 8` for that example.
    EXPECT_EQ(text.out, QStringLiteral("byte 0: %1 -> %2\n").arg(a).arg(a + 1));
}

// Standard output on a full disk: the output is lost, so the command fails and says why.
TEST_F(Scripting, OutputThatCannotBeWrittenFails)
{
    // `/dev/full` is the Linux device whose writes fail with "No space left on device"; without it
    // the test cannot be run.
    if (!QFileInfo::exists(QStringLiteral("/dev/full")))
        GTEST_SKIP() << "/dev/full is missing";
    // JSON output, text output, help text and even an error run are all covered. The error run's
    // JSON error object goes to stdout too, so it must fail the same way.
    const QStringList cases[] = {
        {kSimulate, kJson, QStringLiteral("info")},
        {kSimulate, QStringLiteral("read")},
        {QStringLiteral("--help")},
        {kJson, QStringLiteral("bogus")},
    };
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        // A QProcess is used directly because stdout has to be redirected to a file, which run()
        // does not offer.
        QProcess process;
        process.setStandardOutputFile(QStringLiteral("/dev/full"));
        process.start(QStringLiteral(SERVOPROG_CLI), arguments);
        ASSERT_TRUE(process.waitForFinished(kFinishMs));
        // Every case, `--help` included, must end with `kBadInput` once its output is lost.
        EXPECT_EQ(process.exitCode(), exitcode::kBadInput);
        // Only the end of stderr is checked, so other lines may come before the final reason.
        EXPECT_TRUE(process.readAllStandardError().endsWith(
            "servoprog-cli: the output cannot be written: No space left on device\n"));
    }
}

// Numbers the servo cannot hold as given: each is said once, as text on stderr or in the
// result's "rounded" list, by write, program and convert alike.
TEST_F(Scripting, ValuesTheServoRoundsAreReported)
{
    // Three values are changed: one top-level setting and two inside the nested overload levels,
    // so the report must give full dotted and indexed key paths.
    const QString asked = settingsWith("asked.json", [](QJsonObject& s) {
        s.insert(QStringLiteral("pwm_power_percent"), 55);
        // Nested values are copies, so each level is edited and put back from the inside out:
        // level object, then levels array, then overload object.
        QJsonObject overload = s[QStringLiteral("overload_protection")].toObject();
        QJsonArray levels = overload[QStringLiteral("levels")].toArray();
        QJsonObject first = levels[0].toObject();
        first.insert(QStringLiteral("power_percent"), 55);
        levels.replace(0, first);
        QJsonObject second = levels[1].toObject();
        second.insert(QStringLiteral("seconds"), 3.0);
        levels.replace(1, second);
        overload.insert(QStringLiteral("levels"), levels);
        s.insert(QStringLiteral("overload_protection"), overload);
    });
    // One notice per value, each prefixed by the settings file's path and in the order the keys
    // appear in `rounded`.
    const QString notices = QStringLiteral("servoprog-cli: %1: pwm_power_percent: 55 is stored as 54.9\n"
                                           "servoprog-cli: %1: overload_protection.levels[0].power_percent: 55 is "
                                           "stored as 54.902\n"
                                           "servoprog-cli: %1: overload_protection.levels[1].seconds: 3 is stored as "
                                           "2.958\n")
                                .arg(asked);
    // The JSON form of the same three notices: key path, requested value and stored value.
    const QJsonArray rounded{
        QJsonObject{{QStringLiteral("key"), QStringLiteral("pwm_power_percent")},
                    {QStringLiteral("requested"), 55},
                    {QStringLiteral("stored"), 54.9}},
        QJsonObject{{QStringLiteral("key"), QStringLiteral("overload_protection.levels[0].power_percent")},
                    {QStringLiteral("requested"), 55},
                    {QStringLiteral("stored"), 54.902}},
        QJsonObject{{QStringLiteral("key"), QStringLiteral("overload_protection.levels[1].seconds")},
                    {QStringLiteral("requested"), 3},
                    {QStringLiteral("stored"), 2.958}}};

    const Finished write = run({kSimulate, QStringLiteral("write"), asked});
    EXPECT_EQ(write.exitCode, exitcode::kOk) << write.err.toStdString();
    // stderr must hold exactly the three notices, nothing more, while the write still succeeds.
    EXPECT_EQ(write.err, notices);
    const Finished writeJson = run({kSimulate, kJson, QStringLiteral("write"), asked});
    // With `--json` the notices move into the result's `rounded` list and stderr stays empty.
    EXPECT_TRUE(writeJson.err.isEmpty()) << writeJson.err.toStdString();
    EXPECT_EQ(jsonLines(writeJson).front()[QStringLiteral("rounded")].toArray(), rounded);

    // Two servos are programmed, yet stderr equals the notices exactly, so they are reported once
    // per run and not once per servo.
    const Finished program = run({kSimulate, QStringLiteral("program"), asked, QStringLiteral("--count"), QStringLiteral("2")});
    EXPECT_EQ(program.exitCode, exitcode::kOk) << program.err.toStdString();
    EXPECT_EQ(program.err, notices);
    const Finished programJson = run({kSimulate, kJson, QStringLiteral("program"), asked, QStringLiteral("--count"),
                                      QStringLiteral("1")});
    // For program, the list sits in the `summary` of the last output object.
    EXPECT_EQ(jsonLines(programJson).back()[QStringLiteral("summary")][QStringLiteral("rounded")].toArray(), rounded);

    // Convert runs without `--simulate`, since it touches no servo, but rounds and reports exactly
    // as write does.
    const Finished convert = run({QStringLiteral("convert"), asked, file("asked.svo")});
    EXPECT_EQ(convert.exitCode, exitcode::kOk);
    EXPECT_EQ(convert.err, notices);
    // Writes `asked.svo` again; the file read below comes from whichever convert ran last.
    const Finished convertJson = run({kJson, QStringLiteral("convert"), asked, file("asked.svo")});
    EXPECT_EQ(jsonLines(convertJson).front()[QStringLiteral("rounded")].toArray(), rounded);

    // What the servo stores is read back as the stored values, which need no rounding.
    ASSERT_EQ(run({QStringLiteral("convert"), file("asked.svo"), file("stored.json")}).exitCode, exitcode::kOk);
    const Finished exact = run({kSimulate, kJson, QStringLiteral("write"), file("stored.json")});
    // Writing those values needs no rounding; note that `toArray` on a missing key would also
    // yield an empty array.
    EXPECT_EQ(jsonLines(exact).front()[QStringLiteral("rounded")].toArray(), QJsonArray());
    // Diff finds no difference between the asked values and the stored ones, so values that store
    // as the same number count as equal.
    const Finished same = run({QStringLiteral("diff"), asked, file("stored.json")});
    EXPECT_EQ(same.exitCode, exitcode::kOk) << same.out.toStdString();
}

// A file that cannot be read or written: the error ends with the system's reason.
TEST_F(Scripting, FileErrorsGiveTheSystemsReason)
{
    // A folder carrying a settings file's name, so writing to it fails with "Is a directory".
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.json")));
    // A regular file used as a parent folder, so `plain/s.svo` fails with "Not a directory".
    writeFileBytes(file("plain"), "not a folder");
    // Gives the convert case a valid source file, so only its output path can fail.
    ASSERT_EQ(run({kSimulate, QStringLiteral("read"), QStringLiteral("-o"), file("s.json")}).exitCode, exitcode::kOk);
    struct Case {
        QStringList arguments;
        QString ending;
    };
    // A vector rather than an array, because the permission cases are appended only when they can
    // occur. Some endings hold Qt's whole message with the path, others only the system's reason.
    std::vector<Case> cases{
        {{kSimulate, QStringLiteral("write"), file("missing.json")}, QStringLiteral(": No such file or directory")},
        {{kSimulate, QStringLiteral("read"), QStringLiteral("-o"), file("none/s.json")},
         QStringLiteral("Cannot create file %1: No such file or directory").arg(file("none/s.json"))},
        {{kSimulate, QStringLiteral("read"), QStringLiteral("-o"), file("folder.json")},
         QStringLiteral(": Is a directory")},
        {{QStringLiteral("convert"), file("s.json"), file("plain/s.svo")}, QStringLiteral(": Not a directory")},
        {{kSimulate, QStringLiteral("flash"), file("missing.sfw")},
         QStringLiteral("Cannot open file %1: No such file or directory").arg(file("missing.sfw"))},
        {{QStringLiteral("history"), QStringLiteral("export"), QStringLiteral("--csv"), file("none/h.csv")},
         QStringLiteral(": No such file or directory")},
    };
    // Root ignores file permissions, so a file with mode 0 would still open; the permission cases
    // are added only for other users.
    if (::geteuid() != 0) {
        writeFileBytes(file("locked.json"), "{}");
        ::chmod(QFile::encodeName(file("locked.json")).constData(), 0);
        cases.push_back({{kSimulate, QStringLiteral("write"), file("locked.json")}, QStringLiteral(": Permission denied")});
        cases.push_back({{kSimulate, QStringLiteral("flash"), file("locked.json")}, QStringLiteral(": Permission denied")});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(QLatin1Char(' ')).toStdString());
        const Finished done = run(c.arguments);
        // Every file problem is a bad input for a script, never another status.
        EXPECT_EQ(done.exitCode, exitcode::kBadInput);
        // The message must end with the reason and the newline, whatever text comes before it.
        EXPECT_TRUE(done.err.endsWith(c.ending + QLatin1Char('\n'))) << done.err.toStdString();
    }

    // A package's lines are counted from 1: the damaged record is the file's line 23.
    QByteArray text = fileBytes(QStringLiteral(SERVOPROG_DEMO_TEXT));
    ASSERT_EQ(text.split('\n').indexOf(QByteArrayLiteral(":08010000799EC3E80D32577C23")), 22);
    // Only the record's last two digits change, which the expected error names as its checksum:
    // the record now says 24, but its content needs 23.
    text.replace(":08010000799EC3E80D32577C23", ":08010000799EC3E80D32577C24");
    TXAes cipher;
    // Packs the edited text into a package file with the cipher, so the damage is found only after
    // the program unpacks it.
    packText(cipher, text, file("damaged.sfw"));
    const Finished damaged = run({kSimulate, QStringLiteral("flash"), file("damaged.sfw")});
    EXPECT_EQ(damaged.exitCode, exitcode::kBadInput);
    EXPECT_TRUE(damaged.err.contains(QLatin1String("line 23: the checksum is 24, the record needs 23")))
        << damaged.err.toStdString();
}

// A package made for another model is refused by the update as the window refuses it; for a
// script that is a bad input, not a failure on the wire.
TEST_F(Scripting, APackageForAnotherModelIsABadInput)
{
    // Each case starts from this unchanged text.
    const QByteArray demo = fileBytes(QStringLiteral(SERVOPROG_DEMO_TEXT));
    TXAes cipher;
    struct Case {
        const char* header;
        const char* line;
    };
    // Each header changes one field of the demo's first line; the expected text is the refusal the
    // update gives for it.
    const Case cases[] = {
        {"@8505SP855   demo firmware V1.00", "Error 1030:Firmware is incorrect."}, // another model id
        {"@8501SP855   demo firmware V1.00", "Error 1031:Firmware is incorrect."}, // another module name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        QByteArray text = demo;
        // Replaces everything before the first newline, that is the whole first line, and keeps
        // the rest of the package.
        text.replace(0, text.indexOf('\n'), c.header);
        packText(cipher, text, file("other.sfw"));
        const Finished json = run({kSimulate, kJson, QStringLiteral("flash"), file("other.sfw"), QStringLiteral("--no-backup")});
        EXPECT_EQ(json.exitCode, exitcode::kBadInput);
        // stderr holds only the refusal, with the program's prefix.
        EXPECT_EQ(json.err, QStringLiteral("servoprog-cli: %1\n").arg(QLatin1String(c.line)));
        // The last JSON object is the error, carrying the same bad-input status as the process.
        EXPECT_EQ(jsonLines(json).back()[QStringLiteral("error")][QStringLiteral("exit_status")].toInt(), exitcode::kBadInput);
    }
}

// --adapter: list shows only that adapter, and a path with no adapter fails at once, not after
// the timeout; real paths too.
TEST_F(Scripting, AdaptersByPath)
{
    // Three simulated adapters exist, but `--adapter` after the command narrows the list to the
    // one named.
    const Finished listed = run({kSimulate, QStringLiteral("--adapters"), QStringLiteral("3"), kJson, QStringLiteral("list"),
                                 QStringLiteral("--adapter"), QStringLiteral("sim:2")});
    const QJsonArray adapters = jsonLines(listed).front()[QStringLiteral("adapters")].toArray();
    ASSERT_EQ(adapters.size(), 1);
    EXPECT_EQ(adapters[0][QStringLiteral("adapter")].toString(), QStringLiteral("sim:2"));

    // `sim:9` is beyond the simulated adapters, and the last case names a device path that does
    // not exist, without `--simulate`.
    const QStringList cases[] = {
        {kSimulate, QStringLiteral("--adapter"), QStringLiteral("sim:9"), QStringLiteral("list")},
        {kSimulate, QStringLiteral("--adapter"), QStringLiteral("sim:9"), QStringLiteral("info")},
        {kSimulate, QStringLiteral("--adapter"), QStringLiteral("sim:9"), QStringLiteral("flash"),
         QStringLiteral(SERVOPROG_DEMO_PACKAGE)},
        {kSimulate, QStringLiteral("--adapter"), QStringLiteral("sim:9"), QStringLiteral("program"), file("none.json")},
        {QStringLiteral("--adapter"), file("hidraw-not-here"), QStringLiteral("info")},
    };
    // A valid settings file, so the program case gets past loading it and fails only on the
    // adapter.
    writeFileBytes(file("none.json"), ToJson(Family::Full850, SimServo::family850().memory, {}));
    for (const QStringList& arguments : cases) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        QElapsedTimer elapsed;
        elapsed.start();
        // A 60 second timeout is added to every case.
        const Finished done = run(arguments + QStringList{QStringLiteral("--timeout"), QStringLiteral("60")});
        // Finishing in under 20 s, well short of that timeout, shows the missing adapter is
        // reported at once instead of after waiting.
        EXPECT_LT(elapsed.elapsed(), 20000);
        // A missing adapter has its own status, separate from bad input, for every command in the
        // list.
        EXPECT_EQ(done.exitCode, exitcode::kNoAdapter);
        EXPECT_TRUE(done.err.startsWith(QLatin1String("servoprog-cli: there is no adapter at "))) << done.err.toStdString();
    }
}

// --backup FILE never replaces a file by surprise.
TEST_F(Scripting, ABackupReplacesAFileOnlyWithForce)
{
    // Content that must survive a refused backup.
    writeFileBytes(file("kept.svo"), "precious");
    const QStringList flash{kSimulate, QStringLiteral("flash"), QStringLiteral(SERVOPROG_DEMO_PACKAGE),
                            QStringLiteral("--backup"), file("kept.svo")};
    // Flash would back up the servo's settings into an existing file.
    const Finished refused = run(flash);
    EXPECT_EQ(refused.exitCode, exitcode::kBadInput);
    // The refusal names the file and both ways out.
    EXPECT_EQ(refused.err, QStringLiteral("servoprog-cli: %1 exists: pass --force to replace it, or back up to another "
                                          "file\n")
                               .arg(file("kept.svo")));
    // Nothing is printed on stdout and the file is untouched, so the refusal happens before any
    // work.
    EXPECT_TRUE(refused.out.isEmpty());
    EXPECT_EQ(fileBytes(file("kept.svo")), QByteArrayLiteral("precious"));

    // With `--force` the same flash succeeds and replaces the file.
    const Finished forced = run(flash + QStringList{QStringLiteral("--force")});
    EXPECT_EQ(forced.exitCode, exitcode::kOk) << forced.err.toStdString();
    const ParamBlockBytes held = SimServo::family850().memory;
    // The backup is the servo's raw parameter block: exactly `kParamBlockSize` bytes equal to the
    // simulated 850's memory.
    EXPECT_EQ(fileBytes(file("kept.svo")), QByteArray(reinterpret_cast<const char*>(held.data()), kParamBlockSize));

    // `--force` without `--backup FILE` is itself refused, as there is nothing it could apply to.
    const Finished alone = run({kSimulate, QStringLiteral("flash"), QStringLiteral(SERVOPROG_DEMO_PACKAGE), QStringLiteral("--force")});
    EXPECT_EQ(alone.exitCode, exitcode::kBadInput);
    EXPECT_TRUE(alone.err.startsWith(QLatin1String("servoprog-cli: --force goes with --backup FILE")));
}

// convert: both ways by the extensions, every byte kept, checked as write checks, written whole.
TEST_F(Scripting, ConvertBetweenBothFormats)
{
    // The `.svo` extension makes read store the raw block.
    ASSERT_EQ(run({kSimulate, QStringLiteral("read"), QStringLiteral("-o"), file("servo.svo")}).exitCode, exitcode::kOk);
    const Finished toJson = run({QStringLiteral("convert"), file("servo.svo"), file("servo.json")});
    EXPECT_EQ(toJson.exitCode, exitcode::kOk) << toJson.err.toStdString();
    // Text output names the written file and nothing else; stderr stays empty.
    EXPECT_EQ(toJson.out, QStringLiteral("written to %1\n").arg(file("servo.json")));
    EXPECT_TRUE(toJson.err.isEmpty());
    // Loading the converted file back shows it carries the family and servo name the block came
    // from.
    const SettingsSource document = LoadSettingsFile(file("servo.json"));
    EXPECT_EQ(document.family, Family::Full850);
    EXPECT_EQ(document.servo.name, QStringLiteral("SP 850"));

    const Finished back = run({kJson, QStringLiteral("convert"), file("servo.json"), file("back.svo")});
    // The JSON result holds exactly the target, the source and an empty rounding list.
    EXPECT_EQ(jsonLines(back).front(), QJsonObject({{QStringLiteral("written"), file("back.svo")},
                                                    {QStringLiteral("from"), file("servo.json")},
                                                    {QStringLiteral("rounded"), QJsonArray()}}));
    // Going `.svo` to `.json` and back gives byte-identical output, so no byte is lost on the way.
    EXPECT_EQ(fileBytes(file("back.svo")), fileBytes(file("servo.svo")));

    // A .svo file read as family 855 keeps its bytes and gets that family's settings.
    ASSERT_EQ(run({QStringLiteral("convert"), file("servo.svo"), file("compact.json"), QStringLiteral("--family"),
                   QStringLiteral("855")})
                  .exitCode,
              exitcode::kOk);
    EXPECT_EQ(LoadSettingsFile(file("compact.json")).family, Family::Compact855);

    // What write refuses, convert refuses, and the file it would have replaced stays.
    writeFileBytes(file("bad.json"), "{\"format\": \"servoprog-settings\",");
    const Finished bad = run({QStringLiteral("convert"), file("bad.json"), file("back.svo")});
    EXPECT_EQ(bad.exitCode, exitcode::kBadInput);
    EXPECT_TRUE(bad.err.contains(QLatin1String("bad.json: not valid JSON"))) << bad.err.toStdString();
    // The failed convert leaves `back.svo` as it was, so a bad source never damages the target.
    EXPECT_EQ(fileBytes(file("back.svo")), fileBytes(file("servo.svo")));
    // The target's extension is neither `.svo` nor `.json`.
    const Finished kind = run({QStringLiteral("convert"), file("servo.svo"), file("servo.txt")});
    EXPECT_EQ(kind.exitCode, exitcode::kBadInput);
    EXPECT_TRUE(kind.err.contains(QLatin1String("unknown kind of file"))) << kind.err.toStdString();
    // A refused conversion creates no file at all.
    EXPECT_FALSE(QFileInfo::exists(file("servo.txt")));
    // QStringList::filter matches substrings, so any file named like `back.svo.<something>` would
    // be counted; none may remain after the refused conversions.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).filter(QStringLiteral(".svo.")).size(), 0);
}

} // namespace

namespace {

// help CMD, --, --quiet, and files a script names: output names checked before a servo is touched,
// no folder made, a FIFO written to and left a FIFO.
TEST_F(Scripting, ScriptConventions)
{
    // `help CMD` prints the same text as `CMD --help`.
    EXPECT_EQ(run({QStringLiteral("help"), QStringLiteral("set")}).out,
              run({QStringLiteral("set"), QStringLiteral("--help")}).out);
    // Help for an unknown command is a bad input.
    EXPECT_EQ(run({QStringLiteral("help"), QStringLiteral("nosuch")}).exitCode, exitcode::kBadInput);

    // After --, a word that begins with "-" is an operand.
    SaveSettingsFile(file("-a.json"), Family::Full850, SimServo::family850().memory, {});
    // `--` ends the options, so the words after it are read only as files; a file compared with
    // itself ends with `kOk`.
    const Finished diffed = run({QStringLiteral("diff"), QStringLiteral("--"), file("-a.json"), file("-a.json")});
    EXPECT_EQ(diffed.exitCode, exitcode::kOk) << diffed.err.toStdString();

    const Finished quiet = run({kSimulate, QStringLiteral("--quiet"), QStringLiteral("write"), file("-a.json")});
    EXPECT_EQ(quiet.exitCode, exitcode::kOk) << quiet.err.toStdString();
    // `--quiet` leaves stdout empty even though the write succeeds.
    EXPECT_EQ(quiet.out, QString());

    // An output name read must refuse, and a part of the expected message.
    struct Refused {
        QString output;
        const char* says;
    };
    // A folder where a settings file is expected; whether mkdir succeeds is not checked.
    QDir(dir.path()).mkdir(QStringLiteral("folder.json"));
    const Refused refused[] = {
        {file("out.txt"), "out.txt: unknown kind of file (use .svo or .json)"},
        {file("no/such/folder/out.json"), "Cannot create file"},
        {file("folder.json"), "Cannot create file"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.output.toStdString());
        OneServo one;
        // Runs in-process against a simulated servo, so the messages sent to the adapter can be
        // inspected.
        const CliRun done = RunCli(one.sim, {QStringLiteral("read"), QStringLiteral("-o"), r.output});
        EXPECT_EQ(done.exitCode, exitcode::kBadInput);
        EXPECT_TRUE(done.err.contains(QLatin1String(r.says))) << done.err.toStdString();
        // Nothing was sent to the adapter, so the output name is checked before the servo is
        // touched.
        EXPECT_TRUE(one.adapter->received.empty());
    }
    // The refused nested path created no folders on the way.
    EXPECT_FALSE(QFileInfo::exists(file("no")));

    const QString fifo = file("fifo.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening the read end first, non-blocking, lets the program's open for writing proceed
    // instead of waiting for a reader.
    const int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    {
        // The scope ends the simulated servo before the FIFO is read.
        OneServo one;
        EXPECT_EQ(RunCli(one.sim, {QStringLiteral("read"), QStringLiteral("-o"), fifo}).exitCode, exitcode::kOk);
    }
    QByteArray got(4096, '\0');
    // A single read of up to 4096 bytes. If read returns -1, the size is clamped to 0 instead of
    // going negative, so the check below fails cleanly.
    got.resize(std::max<ssize_t>(0, ::read(reader, got.data(), static_cast<std::size_t>(got.size()))));
    ::close(reader);
    // The settings document must have arrived through the FIFO.
    EXPECT_TRUE(got.contains("\"format\": \"servoprog-settings\"")) << got.constData();
    struct stat status {};
    ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &status), 0);
    // The path is still a FIFO afterwards, so the program wrote into it and did not replace it
    // with a regular file.
    EXPECT_TRUE(S_ISFIFO(status.st_mode));

    // "-" is standard input or output wherever a settings file is read or written.
    const QStringList data{QStringLiteral("XDG_DATA_HOME=") + file("data")};
    // `-o -` sends the settings document to stdout.
    const Finished read = run({kSimulate, QStringLiteral("read"), QStringLiteral("-o"), QStringLiteral("-")});
    ASSERT_EQ(read.exitCode, exitcode::kOk) << read.err.toStdString();
    EXPECT_EQ(QJsonDocument::fromJson(read.out.toUtf8())[QStringLiteral("servo")][QStringLiteral("name")].toString(),
              QStringLiteral("SP 850"));
    // The document just printed is fed back through stdin as `-`.
    const Finished written = RunProgram(QStringLiteral(SERVOPROG_CLI), {kSimulate, QStringLiteral("write"), QStringLiteral("-")},
                                        read.out.toUtf8(), kFinishMs, data);
    EXPECT_EQ(written.exitCode, exitcode::kOk) << written.err.toStdString();
    EXPECT_EQ(written.out, QStringLiteral("adapter: sim:1\nverified\n"));
    const ParamBlockBytes block = SimServo::family850().memory;
    // The raw block goes in through stdin and the JSON comes out on stdout.
    const Finished converted = RunProgram(QStringLiteral(SERVOPROG_CLI), {QStringLiteral("convert"), QStringLiteral("-"), QStringLiteral("-")},
                                          QByteArray(reinterpret_cast<const char*>(block.data()), kParamBlockSize), kFinishMs, data);
    EXPECT_EQ(converted.exitCode, exitcode::kOk) << converted.err.toStdString();
    // The `raw` field is the block in lower-case hex, as `QByteArray::toHex` gives it.
    EXPECT_EQ(QJsonDocument::fromJson(converted.out.toUtf8())[QStringLiteral("raw")].toString(),
              QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(block.data()), kParamBlockSize).toHex()));
    // stdin compared with the file saved from the same simulated memory shows no difference.
    const Finished differs = RunProgram(QStringLiteral(SERVOPROG_CLI), {QStringLiteral("diff"), QStringLiteral("-"), file("-a.json")},
                                        read.out.toUtf8(), kFinishMs, data);
    EXPECT_EQ(differs.exitCode, exitcode::kOk) << differs.err.toStdString();

    // Without a home folder, no data folder under the root.
    QProcess homeless;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("HOME"));
    environment.remove(QStringLiteral("XDG_DATA_HOME"));
    homeless.setProcessEnvironment(environment);
    homeless.start(QStringLiteral(SERVOPROG_CLI), {kSimulate, QStringLiteral("info")});
    ASSERT_TRUE(homeless.waitForFinished(kFinishMs));
    // With neither variable set, the program refuses with a bad input and says HOME is missing,
    // rather than picking some other folder.
    EXPECT_EQ(homeless.exitCode(), exitcode::kBadInput);
    EXPECT_TRUE(homeless.readAllStandardError().contains("HOME is not set"));

}

} // namespace

namespace {

// Every command's JSON in one table: each key is one the manual's JSON OUTPUT lists, no value is
// an empty text, and each result is a word of the history; the export's columns are such keys too.
TEST_F(Scripting, EveryCommandsJsonKeepsOneVocabulary)
{
    // The manual's source file is read at run time, so the keys are checked against the documented
    // list itself.
    const QString manual = QString::fromUtf8(fileBytes(QStringLiteral(SERVOPROG_SOURCE_DIR "/docs/man/servoprog-cli.1.scd")));
    // Keeps the text after the `# JSON OUTPUT` heading up to the next heading. For `...# JSON
    // OUTPUT\n*adapter* ...\n# EXIT STATUS`, only the middle part is left.
    const QString section = manual.section(QStringLiteral("# JSON OUTPUT"), 1).section(QStringLiteral("\n# "), 0, 0);
    std::set<QString> documented;
    // Every word set in asterisks counts as documented: `*exit_status*` adds `exit_status`.
    for (const QRegularExpressionMatch& m : QRegularExpression(QStringLiteral("\\*([a-z_0-9]+)\\*")).globalMatch(section))
        documented.insert(m.captured(1));
    // The only words a `result` may hold.
    const std::set<QString> results{QStringLiteral("ok"), QStringLiteral("failed")};

    // Keys of settings are the settings document's, which SETTINGS FILES describes.
    std::function<void(const QJsonValue&, const QString&)> walk = [&](const QJsonValue& value, const QString& key) {
        // Every string value, at any depth outside settings, must be non-empty.
        if (value.isString()) {
            EXPECT_FALSE(value.toString().isEmpty()) << key.toStdString() << " is an empty text";
            if (key == QLatin1String("result")) {
                EXPECT_TRUE(results.count(value.toString())) << value.toString().toStdString();
            }
        }
        // Array elements are checked under the array's own key, so the objects in `adapters` are
        // walked as `adapters`.
        if (value.isArray()) {
            for (const QJsonValue& v : value.toArray())
                walk(v, key);
        }
        // Only objects have keys to check. Objects under `settings` are skipped, because their
        // keys belong to the settings document and not to this vocabulary.
        if (!value.isObject() || key == QLatin1String("settings"))
            return;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            // Each key must be documented before its value is walked in turn.
            EXPECT_TRUE(documented.count(it.key())) << it.key().toStdString() << " is not in the manual's JSON OUTPUT";
            walk(it.value(), it.key());
        }
    };

    SaveSettingsFile(file("a.json"), Family::Full850, SimServo::family850().memory, {});
    // The same settings in both formats, chosen by the extension.
    SaveSettingsFile(file("a.svo"), Family::Full850, SimServo::family850().memory, {});
    // The target folder for the `--backup-dir` cases.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("backups")));
    const QString backups = file("backups");
    // Order matters. `history show 2` and `restore 2` rely on entries that earlier commands in
    // this list put into history, and a failing write is included so the error object is checked
    // too.
    const QStringList commands[] = {
        {kSimulate, QStringLiteral("list")},
        {kSimulate, QStringLiteral("info")},
        {kSimulate, QStringLiteral("read")},
        {kSimulate, QStringLiteral("read"), QStringLiteral("-o"), file("r.json")},
        {kSimulate, QStringLiteral("write"), file("a.json")},
        {kSimulate, QStringLiteral("set"), QStringLiteral("travel=100")},
        {kSimulate, QStringLiteral("get"), QStringLiteral("travel"), QStringLiteral("sensitivity")},
        {kSimulate, QStringLiteral("default"), QStringLiteral("--yes")},
        {QStringLiteral("diff"), file("a.json"), file("r.json")},
        {kSimulate, QStringLiteral("diff"), QStringLiteral("servo"), file("a.json")},
        {QStringLiteral("convert"), file("a.svo"), file("c.json")},
        {kSimulate, QStringLiteral("flash"), QStringLiteral(SERVOPROG_DEMO_PACKAGE), QStringLiteral("--backup"), file("b.svo")},
        {kSimulate, QStringLiteral("program"), file("a.json"), QStringLiteral("--count"), QStringLiteral("1")},
        {QStringLiteral("history")},
        {QStringLiteral("history"), QStringLiteral("show"), QStringLiteral("2")},
        {QStringLiteral("history"), QStringLiteral("export"), QStringLiteral("--csv"), file("h.csv")},
        {kSimulate, QStringLiteral("restore"), QStringLiteral("2"), QStringLiteral("--yes")},
        {kSimulate, QStringLiteral("write"), file("a.json"), QStringLiteral("--dry-run")},
        {kSimulate, QStringLiteral("write"), file("a.json"), QStringLiteral("--backup-dir"), backups},
        {kSimulate, QStringLiteral("set"), QStringLiteral("travel=100"), QStringLiteral("--dry-run")},
        {kSimulate, QStringLiteral("default"), QStringLiteral("--dry-run")},
        {kSimulate, QStringLiteral("restore"), QStringLiteral("2"), QStringLiteral("--dry-run")},
        {kSimulate, QStringLiteral("restore"), QStringLiteral("2"), QStringLiteral("--yes"), QStringLiteral("--backup"), file("r.svo")},
        {kSimulate, QStringLiteral("flash"), QStringLiteral(SERVOPROG_DEMO_PACKAGE), QStringLiteral("--dry-run")},
        {kSimulate, QStringLiteral("program"), file("a.json"), QStringLiteral("--count"), QStringLiteral("1"), QStringLiteral("--dry-run")},
        {kSimulate, QStringLiteral("program"), file("a.json"), QStringLiteral("--count"), QStringLiteral("1"),
         QStringLiteral("--backup-dir"), backups, QStringLiteral("--log"), QStringLiteral("-")},
        {kSimulate, QStringLiteral("write"), file("missing.json")},
        {QStringLiteral("history"), QStringLiteral("--forget"), QStringLiteral("--yes")},
    };
    for (const QStringList& arguments : commands) {
        SCOPED_TRACE(arguments.join(QLatin1Char(' ')).toStdString());
        // Exit statuses are not checked; only the vocabulary of each output line is.
        const Finished done = run(QStringList{kJson} + arguments);
        for (const QJsonObject& o : jsonLines(done))
            walk(o, {});
    }
    // A settings document written from a configuration file knows no firmware version.
    EXPECT_TRUE(QJsonDocument::fromJson(fileBytes(file("c.json")))[QStringLiteral("servo")][QStringLiteral("firmware_version")].isNull());
    // The CSV's first line is its header, and each column name must be a documented key.
    for (const QByteArray& column : fileBytes(file("h.csv")).split('\n').front().split(','))
        EXPECT_TRUE(documented.count(QString::fromLatin1(column))) << column.constData();

    // No adapter at all is an empty list.
    const Finished none = run({kJson, QStringLiteral("list")});
    EXPECT_EQ(none.exitCode, exitcode::kOk);
    // The exact text: one compact object whose only key is `adapters`, with an empty array.
    EXPECT_EQ(none.out, QStringLiteral("{\"adapters\":[]}\n"));
}

} // namespace
