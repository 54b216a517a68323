/*
 * Runs one command word of the command line against the adapters, the servo on them, settings
 * files and the history. `run` picks the member for the word; each servo command opens a
 * ServoLink, connects through `connectServo`, talks to the link's ServoSession, and reports
 * through `print`, `say`, `printResult` or `fail`, as text or as one JSON line per result. Writes
 * go through `writeRecorded`, which wraps them in a ServoSession::Operation so the history gets an
 * entry, and `entryLost` then tells when that entry was lost. Trouble the history reports arrives
 * on `notices_` and is written out before `run` returns; `program` hands its work to Batch.
 */
#include "cli/Cli.h"

#include "cli/Batch.h"
#include "cli/ExitCode.h"
#include "cli/Output.h"
#include "cli/ServoLink.h"
#include "cli/WriteVerified.h"
#include "common/Files.h"
#include "common/Hex.h"
#include "params/SettingsFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <vector>

using namespace settings;

namespace {

// A servo's block as settings to compare or write.
SettingsSource blockSource(Family family, const ParamBlockBytes& block)
{
    // The family is set, so in diff a servo side never takes the fallback family, and a .svo file
    // on the other side is read as this servo's family.
    SettingsSource source;
    source.family = family;
    source.block = block;
    return source;
}

} // namespace

// The lambda runs with `notices_` as its context object, so a signal from another thread is queued
// to it; `run` delivers those queued calls before it returns.
Cli::Cli(Options options, HidDeviceController& controller, Console& console, ServoDone servoDone,
         HistoryStore* history)
    : options_(std::move(options))
    , controller_(controller)
    , console_(console)
    , servoDone_(std::move(servoDone))
    , history_(history)
{
    if (history_ != nullptr)
        QObject::connect(history_, &HistoryStore::troubleReported, &notices_, [this](const QString& line) {
            // Marks the trouble as told, so `entryLost` does not repeat it from `lastTrouble()`.
            troubleTold_ = true;
            tellAboutHistory(line);
        });
}

int Cli::run()
{
    // `at()` throws for a word that is not a key here, so `options_.command` has to be one of
    // these words already.
    const std::map<QString, int (Cli::*)()> commands{
        {QStringLiteral("list"), &Cli::list},       {QStringLiteral("info"), &Cli::info},
        {QStringLiteral("read"), &Cli::read},       {QStringLiteral("write"), &Cli::write},
        {QStringLiteral("default"), &Cli::restoreDefaults}, {QStringLiteral("diff"), &Cli::diff},
        {QStringLiteral("flash"), &Cli::flash},     {QStringLiteral("program"), &Cli::program},
        {QStringLiteral("convert"), &Cli::convert},
        {QStringLiteral("history"), &Cli::history}, {QStringLiteral("restore"), &Cli::restore},
        {QStringLiteral("get"), &Cli::getSettings}, {QStringLiteral("set"), &Cli::setSettings},
    };
    // The servo an interrupted entry names may be the one this command is about to work on.
    static const QStringList servoCommands{QStringLiteral("info"),  QStringLiteral("read"),
                                           QStringLiteral("write"), QStringLiteral("default"),
                                           QStringLiteral("flash"), QStringLiteral("program"),
                                           QStringLiteral("restore"), QStringLiteral("get"),
                                           QStringLiteral("set")};
    // diff is not listed because it only reaches a servo when an operand is "servo"; it calls
    // `tellInterrupted` itself in that case.
    if (servoCommands.contains(options_.command))
        tellInterrupted();
    const int status = (this->*commands.at(options_.command))();
    // Delivers the queued `troubleReported` calls, so their lines reach the console before the
    // exit status is returned.
    QCoreApplication::sendPostedEvents(&notices_, QEvent::MetaCall);
    return status;
}

void Cli::print(const QString& line)
{
    // stdout carries the results only; warnings, prompts, the bell and the confirmation question
    // go to stderr.
    console_.out(line + QLatin1Char('\n'));
}

void Cli::warn(const QString& line)
{
    console_.err(QStringLiteral("servoprog-cli: ") + line + QLatin1Char('\n'));
}

void Cli::say(const QString& line)
{
    // Only the text-mode lines go through here, so --quiet silences them and leaves errors and
    // JSON alone.
    if (!options_.quiet)
        print(line);
}

void Cli::tellOperator(const QString& line)
{
    // Only for someone at a terminal: with stdin piped or with --quiet nothing is written.
    if (console_.inIsTerminal && !options_.quiet)
        console_.err(line + QLatin1Char('\n'));
}

void Cli::ring()
{
    console_.err(QStringLiteral("\a"));
}

void Cli::printJson(const QJsonObject& object)
{
    console_.out(JsonLine(object));
}

int Cli::fail(int exitCode, const QString& message, const QStringList& details)
{
    // Returns the exit code it reported, so every caller can end with `return fail(...)` in one
    // step.
    ReportError(console_, options_.json, exitCode, message, details);
    return exitCode;
}

// `result` is taken by value, so adding the adapter and servo leaves the caller's object as it
// was; in text mode only `text` is shown, and an empty text still prints an empty line unless
// --quiet.
void Cli::printResult(QJsonObject result, const QString& adapter, const HistoryServo& servo, const QString& text)
{
    if (!options_.json) {
        say(text);
        return;
    }
    result.insert(QStringLiteral("adapter"), adapter);
    result.insert(QStringLiteral("servo"), ServoJson(servo));
    printJson(result);
}

void Cli::printResult(const QJsonObject& result, ServoLink& link, const QString& text)
{
    printResult(result, link.adapterPath(), link.session().historyServo(), text);
}

int Cli::connectServo(ServoLink& link, Naming naming, Purpose purpose)
{
    // One deadline covers both steps, so the timeout bounds the whole connection: with 5 seconds
    // (5000 ms) and an adapter found after 2 s, the servo has the remaining 3 s to answer.
    const QDeadlineTimer deadline(static_cast<qint64>(options_.timeoutSeconds * 1000));
    if (const int code = link.connectAdapter(deadline, options_.timeoutSeconds))
        return fail(code, link.error(), link.errorDetails());
    if (naming == Naming::Line && !options_.json)
        say(QStringLiteral("adapter: ") + link.adapterPath());
    const int code = link.waitForServo(deadline, options_.timeoutSeconds);
    // A servo of a type READ does not know is no servo to look at, but one to refuse settings to.
    if (purpose == Purpose::Write && (code == exitcode::kOk || link.answeredWithoutPage())) {
        if (const std::optional<QString> refusal = ServoWithoutPage(link.session()))
            return fail(exitcode::kBadInput, *refusal);
    }
    if (code != exitcode::kOk)
        return fail(code, link.error());
    return exitcode::kOk;
}

void Cli::printIdentity(ServoLink& link, int width)
{
    const HistoryServo servo = link.session().historyServo();
    print(Padded(QStringLiteral("adapter"), link.adapterPath(), width));
    print(Padded(QStringLiteral("family"), QString::number(FamilyNumber(servo.family)), width));
    print(Padded(QStringLiteral("name"), servo.name, width));
    print(Padded(QStringLiteral("production date"), servo.productionDate, width));
    print(Padded(QStringLiteral("firmware version"), servo.firmwareVersion, width));
}

bool Cli::confirm(const QString& question, const QString& refusal)
{
    // --yes answers for the operator, also when stdin is not a terminal.
    if (options_.yes)
        return true;
    // Without a terminal there is nobody to ask, so this fails instead of blocking on a read; the
    // failure is reported here, and callers only return kBadInput.
    if (!console_.inIsTerminal) {
        fail(exitcode::kBadInput, refusal + QStringLiteral(": confirm on a terminal or pass --yes"));
        return false;
    }
    console_.err(question + QStringLiteral(" [y/N] "));
    const std::optional<QString> typed = console_.readLine();
    // At the end of the input (Ctrl-D) the cursor still stands after the question.
    if (!typed)
        console_.err(QStringLiteral("\n"));
    // Trimmed and lowercased, so " Y " and "YES" agree; an empty line or the end of the input
    // counts as no.
    const QString answer = typed.value_or(QString()).trimmed().toLower();
    if (answer == QLatin1String("y") || answer == QLatin1String("yes"))
        return true;
    fail(exitcode::kBadInput, refusal + QStringLiteral(": cancelled"));
    return false;
}

int Cli::list()
{
    const std::vector<HidDevice*> present = PresentDevices(controller_);
    // A named adapter that is not present is an error, not an empty list.
    if (!options_.adapterPath.isEmpty()) {
        if (const QString missing = AdapterPathError(options_.adapterPath, present); !missing.isEmpty())
            return fail(exitcode::kNoAdapter, missing);
    }
    std::vector<HidDevice*> adapters;
    for (HidDevice* d : present) {
        if (IsAdapter(*d) && (options_.adapterPath.isEmpty() || AdapterNamed(*d, options_.adapterPath)))
            adapters.push_back(d);
    }
    // None is an answer, an empty list, not an error; in text, a line on stderr says so.
    if (adapters.empty() && !options_.json)
        warn(QStringLiteral("no adapter found"));

    QJsonArray list;
    for (HidDevice* d : adapters) {
        QString why;
        // Checking out and at once back in tests whether the adapter can be opened now; a failure
        // without a message from the controller is shown as "in use".
        if (HidDevice* taken = controller_.checkOut(d))
            controller_.checkIn(taken);
        else
            why = controller_.lastError().isEmpty() ? QStringLiteral("in use") : controller_.lastError();
        list.append(QJsonObject{{QStringLiteral("adapter"), d->devicePath()},
                                {QStringLiteral("name"), d->stableName()},
                                {QStringLiteral("product"), d->productName()},
                                {QStringLiteral("can_open"), why.isEmpty()},
                                {QStringLiteral("error"), TextOrNull(why)}});
    }
    if (options_.json) {
        printJson({{QStringLiteral("adapters"), list}});
        return exitcode::kOk;
    }
    // Columns are at least 4 wide and grow to the longest entry: names "ab" and "servo-left" give
    // a name column of 10.
    int nameWidth = 4;
    int width = 4;
    for (const QJsonValue& a : list) {
        nameWidth = std::max<int>(nameWidth, static_cast<int>(a[QStringLiteral("name")].toString().size()));
        width = std::max<int>(width, static_cast<int>(a[QStringLiteral("adapter")].toString().size()));
    }
    for (const QJsonValue& a : list) {
        const QString status = a[QStringLiteral("can_open")].toBool() ? QStringLiteral("can be opened")
                                                                      : a[QStringLiteral("error")].toString();
        print(Padded(a[QStringLiteral("name")].toString(),
                     Padded(a[QStringLiteral("adapter")].toString(), a[QStringLiteral("product")].toString(), width),
                     nameWidth) +
              QStringLiteral("  ") + status);
    }
    return exitcode::kOk;
}

int Cli::info()
{
    ServoLink link(controller_, options_.adapterPath, recording(), sleep_);
    if (const int code = connectServo(link, Naming::Table))
        return code;
    const bool allowed = link.session().info().defaultRestoreAllowed;
    if (options_.json) {
        printResult({{QStringLiteral("factory_restore_allowed"), allowed}}, link, {});
        return exitcode::kOk;
    }
    printIdentity(link, kTableWidth);
    print(Padded(QStringLiteral("factory restore"), allowed ? QStringLiteral("allowed") : QStringLiteral("not allowed"),
                 kTableWidth));
    return exitcode::kOk;
}

int Cli::read()
{
    // Four outcomes: -o with a path saves the document and says so, -o - puts only the document on
    // stdout, --json without -o prints it on one line with the adapter, and otherwise a table is
    // printed.
    const bool toFile = !options_.output.isEmpty();
    // -o - puts the document on stdout, and nothing else there.
    const bool toOutput = IsStandardStream(options_.output);
    if (toFile && !toOutput) {
        try {
            // The output path is checked before the adapter is touched, so a bad path fails
            // without talking to the servo.
            CheckSettingsOutput(options_.output);
        } catch (const SettingsError& e) {
            return fail(exitcode::kBadInput, QString::fromStdString(e.what()));
        }
    }
    ServoLink link(controller_, options_.adapterPath, recording(), sleep_);
    // Saving to a file names the adapter on a line of its own; the table shows it in
    // `printIdentity` instead.
    if (const int code = connectServo(link, toFile && !toOutput ? Naming::Line : Naming::Table))
        return code;
    ServoSession& session = link.session();
    const CommandResult result = session.read();
    if (!result.ok())
        return fail(ExitCodeOf(result), result.line);
    // Dereferenced only after a successful read, which is what this code counts on to have the
    // block filled in.
    const ParamBlockBytes block = *session.servoBlock();
    const Family family = session.family();
    const ServoDescription servo = DescribeBlock(block, session.info().version);

    if (toFile) {
        try {
            saveSettings(options_.output, family, block, servo);
        } catch (const SettingsError& e) {
            return fail(exitcode::kBadInput, QString::fromStdString(e.what()));
        }
        if (!toOutput)
            printResult({{QStringLiteral("written"), options_.output}}, link, QStringLiteral("written to ") + options_.output);
        return exitcode::kOk;
    }
    if (options_.json) {
        // The settings document itself, on one line, with the adapter it came from.
        QJsonObject document = QJsonDocument::fromJson(ToJson(family, block, servo)).object();
        document.insert(QStringLiteral("adapter"), link.adapterPath());
        printJson(document);
        return exitcode::kOk;
    }
    const std::vector<SettingItem> items = Items(Show(family, block));
    // The key column is at least kTableWidth, widened to the longest key.
    int width = kTableWidth;
    for (const SettingItem& it : items)
        width = std::max(width, static_cast<int>(it.key.size()));
    printIdentity(link, width);
    for (const SettingItem& it : items)
        print(Padded(it.key, it.shown, width));
    // Settings this code cannot show as items are printed as one hex line of the whole block.
    if (items.empty())
        print(Padded(QStringLiteral("raw"),
                     HexOf(block),
                     width));
    return exitcode::kOk;
}

int Cli::write()
{
    const QString path = options_.operands.at(0);
    SettingsSource source;
    try {
        // A .svo file's settings are checked once the servo tells which family they are read as.
        source = loadSettings(path, std::nullopt);
    } catch (const SettingsError& e) {
        return fail(exitcode::kBadInput, QString::fromStdString(e.what()));
    }
    if (!options_.json)
        NoticeRounded(console_, path, source.rounded);
    const WriteSteps steps = writeSteps();
    // The backup target is checked before any adapter is opened, so a bad target fails before the
    // servo is touched.
    if (const std::optional<QString> refusal = BackupTargetError(steps.backup))
        return fail(exitcode::kBadInput, *refusal);
    ServoLink link(controller_, options_.adapterPath, recording(), sleep_);
    link.refuseSeveralAdapters();
    if (const int code = connectServo(link, Naming::Line, Purpose::Write))
        return code;
    const WriteRequest request{source, path, options_.force, steps};
    // A dry run shows the changes and goes around `writeRecorded`, so it never makes a history
    // entry.
    if (steps.dryRun)
        return showDryRun(link, WriteVerified(link.session(), request));
    return writeRecorded(link, HistoryCommand::Write, request, {{QStringLiteral("rounded"), RoundedJson(source.rounded)}});
}

int Cli::restoreDefaults()
{
    ServoLink link(controller_, options_.adapterPath, recording(), sleep_);
    link.refuseSeveralAdapters();
    if (const int code = connectServo(link))
        return code;
    ServoSession& session = link.session();
    // Checked before the dry run and the question, so a servo that cannot restore is refused even
    // with --dry-run or --yes.
    if (!session.info().defaultRestoreAllowed)
        return fail(exitcode::kBadInput, QStringLiteral("this servo cannot restore its factory settings (only family-850 "
                                                      "servos made in May 2020 or later can)"));
    if (options_.dryRun)
        return showFactoryRestore(link);
    if (!confirm(QStringLiteral("Restore the factory settings of servo %1?").arg(session.info().name.trimmed()),
                 QStringLiteral("factory restore not done")))
        return exitcode::kBadInput;
    const CommandResult result = session.restoreDefaults();
    // Asked before the result is looked at, so lost history is told whatever the outcome; the flag
    // is used only on success.
    const bool lost = entryLost(session);
    // NotReady gets a fixed message instead of the session's line.
    if (result.status == CommandStatus::NotReady)
        return fail(exitcode::kFailed, QStringLiteral("the adapter is not ready"));
    if (!result.ok())
        return fail(exitcode::kFailed, result.line);
    QJsonObject json{{QStringLiteral("result"), ResultJson(true)}, {QStringLiteral("line"), result.line}};
    if (lost)
        json.insert(QStringLiteral("recorded"), false);
    printResult(json, link, result.line);
    return exitcode::kOk;
}

int Cli::diff()
{
    // The operand "servo" stands for the servo on the adapter; files are loaded first so a bad
    // file fails before any adapter is opened.
    const QString kServo = QStringLiteral("servo");
    std::array<SettingsSource, 2> sides;
    for (std::size_t i = 0; i < sides.size(); ++i) {
        const QString& operand = options_.operands.at(static_cast<qsizetype>(i));
        if (operand == kServo)
            continue;
        try {
            sides[i] = loadSettings(operand, std::nullopt);
        } catch (const SettingsError& e) {
            return fail(exitcode::kBadInput, QString::fromStdString(e.what()));
        }
    }
    std::optional<ServoLink> link;
    if (options_.operands.contains(kServo)) {
        tellInterrupted();
        link.emplace(controller_, options_.adapterPath, recording(), sleep_);
        if (const int code = connectServo(*link))
            return code;
        const CommandResult result = link->session().read();
        if (!result.ok())
            return fail(ExitCodeOf(result), result.line);
        for (std::size_t i = 0; i < sides.size(); ++i) {
            if (options_.operands.at(static_cast<qsizetype>(i)) == kServo)
                sides[i] = blockSource(link->session().family(), *link->session().servoBlock());
        }
    }
    // A .svo file is read as the family of the other side, else as --family, else as 850.
    const Family fallback = sides[0].family.value_or(sides[1].family.value_or(options_.family.value_or(Family::Full850)));
    const Family a = sides[0].family.value_or(fallback);
    const Family b = sides[1].family.value_or(fallback);
    // Only sides without a family of their own are checked, against the fallback family they are
    // read as.
    for (std::size_t i = 0; i < sides.size(); ++i) {
        if (sides[i].family)
            continue;
        try {
            CheckConfigSettings(sides[i].block, fallback, options_.operands.at(static_cast<qsizetype>(i)));
        } catch (const SettingsError& e) {
            return fail(exitcode::kBadInput, QString::fromStdString(e.what()));
        }
    }

    const auto familyItem = [](Family f) {
        return TopItem(QStringLiteral("family"), FamilyNumber(f), QString::number(FamilyNumber(f)));
    };
    // Blocks of different families are not compared byte by byte; the one change reported is the
    // family itself.
    const std::vector<SettingChange> changes =
        a != b ? std::vector<SettingChange>{{QStringLiteral("family"), familyItem(a), familyItem(b)}}
               : ChangesOf(a, sides[0].block, sides[1].block);
    // A servo side hands its link on so the output can name the servo; two files give no link.
    return printChanges(changes, link ? &*link : nullptr);
}

int Cli::program()
{
    SettingsSource source;
    try {
        // A .svo file's settings are checked for each servo, as the family of that servo.
        source = loadSettings(options_.operands.at(0), std::nullopt);
    } catch (const SettingsError& e) {
        return fail(exitcode::kBadInput, QString::fromStdString(e.what()));
    }
    if (!options_.json)
        NoticeRounded(console_, options_.operands.at(0), source.rounded);
    const WriteSteps steps = writeSteps();
    if (const std::optional<QString> refusal = BackupTargetError(steps.backup))
        return fail(exitcode::kBadInput, *refusal);
    // The checks done once here (the file, the rounding notice, the backup target) are not
    // repeated for each servo of the batch.
    Batch batch(*this, controller_, options_, {source, options_.operands.at(0), options_.force, steps}, servoDone_,
                recording());
    return batch.run();
}

int Cli::convert()
{
    const QString& from = options_.operands.at(0);
    const QString& to = options_.operands.at(1);
    try {
        // A .svo file is checked as the family it is read as, as write checks it for a servo.
        const Family svoFamily = options_.family.value_or(Family::Full850);
        const SettingsSource source = loadSettings(from, svoFamily);
        saveSettings(to, source.family.value_or(svoFamily), source.block, source.servo);
        if (!options_.json)
            NoticeRounded(console_, from, source.rounded);
        // With "-" stdout holds the document alone.
        if (IsStandardStream(to))
            return exitcode::kOk;
        if (options_.json) {
            printJson({{QStringLiteral("written"), to}, {QStringLiteral("from"), from},
                       {QStringLiteral("rounded"), RoundedJson(source.rounded)}});
            return exitcode::kOk;
        }
        say(QStringLiteral("written to ") + to);
    } catch (const SettingsError& e) {
        return fail(exitcode::kBadInput, QString::fromStdString(e.what()));
    }
    return exitcode::kOk;
}

int Cli::restore()
{
    if (history_ == nullptr)
        return fail(exitcode::kBadInput, QStringLiteral("no history is kept"));
    std::optional<HistoryEntry> found;
    {
        // The braces end this connection before any adapter is opened; `found` keeps its own copy
        // of the entry.
        HistoryConnection connection(*history_);
        found = connection.find(options_.entryId);
        if (!found)
            return fail(exitcode::kBadInput, connection.error().isEmpty()
                                                 ? QStringLiteral("there is no history entry %1").arg(options_.entryId)
                                                 : connection.error());
    }
    const HistoryEntry& entry = *found;
    if (!entry.before)
        return fail(exitcode::kBadInput, QStringLiteral("history entry %1 recorded no block before its %2")
                                             .arg(entry.id)
                                             .arg(CommandWord(entry.command)));
    // Refused before the servo is contacted, since such a family has nothing this command could
    // write.
    if (!HasSettingsPage(entry.servo.family))
        return fail(exitcode::kBadInput, QStringLiteral("history entry %1 is of a family-%2 servo, which has no settings "
                                                        "to write")
                                             .arg(entry.id)
                                             .arg(FamilyNumber(entry.servo.family)));
    const WriteSteps steps = writeSteps();
    if (const std::optional<QString> refusal = BackupTargetError(steps.backup))
        return fail(exitcode::kBadInput, *refusal);
    ServoLink link(controller_, options_.adapterPath, recording(), sleep_);
    link.refuseSeveralAdapters();
    if (const int code = connectServo(link, Naming::Line, Purpose::Write))
        return code;
    ServoSession& session = link.session();
    const QString name = session.info().name.trimmed();
    const HistoryServo servo = session.historyServo();
    // Only the same family and name (trimmed) count as the same servo; any mismatch stops before
    // anything is written.
    if (session.family() != entry.servo.family || name != entry.servo.name)
        return fail(exitcode::kBadInput,
                    QStringLiteral("the servo on the adapter is %1 of family %2, history entry %3 is of %4 of family %5: "
                                   "nothing was written")
                        .arg(name)
                        .arg(FamilyNumber(session.family()))
                        .arg(entry.id)
                        .arg(entry.servo.name)
                        .arg(FamilyNumber(entry.servo.family)));
    if (const std::optional<QString> refusal = ServoWithoutPage(session))
        return fail(exitcode::kBadInput, *refusal);
    // A block of another production run may mean other things in the bytes the settings do not show.
    if (!options_.force && (servo.productionDate != entry.servo.productionDate ||
                            servo.firmwareVersion != entry.servo.firmwareVersion))
        return fail(exitcode::kBadInput,
                    QStringLiteral("the servo on the adapter was made %1 and runs firmware %2, history entry %3 was "
                                   "recorded on one made %4 with firmware %5: pass --force to restore it all the same")
                        .arg(servo.productionDate, servo.firmwareVersion)
                        .arg(entry.id)
                        .arg(entry.servo.productionDate, entry.servo.firmwareVersion));
    const ParamBlockBytes recorded = *entry.before;
    if (steps.dryRun)
        return showDryRun(link, WriteBlockVerified(session, recorded, steps));
    if (!confirm(QStringLiteral("Write the block servo %1 had before history entry %2 (%3, %4) back to it?")
                     .arg(name)
                     .arg(entry.id)
                     .arg(CommandWord(entry.command), TimeWord(entry.time)),
                 QStringLiteral("nothing was restored")))
        return exitcode::kBadInput;
    // The lambda holds references to locals of this method, which stay valid because
    // `writeRecorded` calls it before returning.
    return writeRecorded(
        link, HistoryCommand::Restore, [&session, &recorded, &steps] { return WriteBlockVerified(session, recorded, steps); },
        {});
}

int Cli::writeRecorded(ServoLink& link, HistoryCommand command, const WriteRequest& request, QJsonObject result)
{
    // Puts a WriteVerified call into the shape the general overload runs inside an operation.
    return writeRecorded(
        link, command, [&link, &request] { return WriteVerified(link.session(), request); }, std::move(result));
}

int Cli::writeRecorded(ServoLink& link, HistoryCommand command, const std::function<WriteOutcome()>& write,
                       QJsonObject result)
{
    ServoSession& session = link.session();
    // The operation is opened before the write and closed after it, so the write runs inside the
    // history entry and `entryLost` sees the closed entry's outcome.
    ServoSession::Operation operation(session, command);
    const WriteOutcome outcome = write();
    operation.finish(outcome.commandResult());
    // "verified" only once the entry says so.
    operation.close();
    const bool lost = entryLost(session);
    // The backup is told before the failure check, so the operator learns where the old block went
    // even when the write failed; in JSON it goes into the failure's details or the result's
    // "backup" field (null when none).
    if (!outcome.backup.isEmpty() && !options_.json)
        say(QStringLiteral("backup: ") + outcome.backup);
    if (outcome.exitCode != exitcode::kOk)
        return fail(outcome.exitCode, outcome.error,
                    outcome.backup.isEmpty() || !options_.json
                        ? outcome.details
                        : outcome.details + QStringList{QStringLiteral("backup: ") + outcome.backup});
    result.insert(QStringLiteral("result"), ResultJson(true));
    result.insert(QStringLiteral("backup"), TextOrNull(outcome.backup));
    if (lost)
        result.insert(QStringLiteral("recorded"), false);
    printResult(result, link, QStringLiteral("verified"));
    return exitcode::kOk;
}

void Cli::tellInterrupted()
{
    // Without recording there is no interrupted entry to tell about.
    if (recording() == nullptr)
        return;
    HistoryConnection connection(*history_);
    for (const HistoryEntry& e : connection.takeInterrupted())
        tellAboutHistory(InterruptedNotice(e));
}

bool Cli::entryLost(const ServoSession& session)
{
    // Only a `lastRecorded()` equal to false counts as lost; then the history's last trouble is
    // told, unless `troubleReported` has already told it.
    if (session.lastRecorded() != false)
        return false;
    if (!troubleTold_ && history_ != nullptr)
        tellAboutHistory(history_->lastTrouble());
    return true;
}
