// The history's subcommands: the listing, one entry shown, the export and forgetting.

#include "cli/Cli.h"

#include "cli/ExitCode.h"
#include "cli/Output.h"
#include "common/FileSystem.h"
#include "common/Files.h"
#include "common/Hex.h"
#include "params/SettingsFile.h"

#include <QFile>
#include <QJsonArray>

#include <algorithm>
#include <array>
#include <functional>
#include <optional>
#include <vector>

using namespace settings;

namespace {

QString hexOf(const std::optional<ParamBlockBytes>& block)
{
    // An absent block gives an empty string, which the CSV export writes as an empty field.
    return block ? HexOf(*block) : QString();
}

QString timeOf(const HistoryEntry& e)
{
    return TimeWord(e.time);
}

QString resultOf(const HistoryEntry& e)
{
    return ResultWord(e);
}

// The result as one word, for JSON.
QString resultWordOf(const HistoryEntry& e)
{
    // A completed entry gives its result word; any other state, such as interrupted, gives the
    // state word instead.
    return e.state == EntryState::Completed ? ResultWord(e) : StateWord(e.state);
}

// The line an entry ended with, or what an interrupted one leaves the user to know.
QString lineOf(const HistoryEntry& e)
{
    // For an interrupted entry, the stored line is replaced by the text that InterruptedLine gives
    // for the entry's command.
    return e.state == EntryState::Interrupted ? InterruptedLine(e.command) : e.line;
}

// An entry's members as --json writes them. The servo's object is made once for each run of
// entries of one servo, as a batch's history mostly is.
class EntryJson {
public:
    // The servo's JSON is cached and rebuilt only when the entry's servo differs from the last
    // one. A run of entries for one servo therefore builds that JSON once.
    void members(JsonMembers& out, const HistoryEntry& e)
    {
        const HistoryServo& s = e.servo;
        // The comparison uses exactly these four fields, and a change in any of them rebuilds the
        // cache.
        if (!made_ || s.family != servo_.family || s.name != servo_.name || s.productionDate != servo_.productionDate ||
            s.firmwareVersion != servo_.firmwareVersion) {
            servo_ = s;
            servoJson_ = CompactJson(ServoJson(s));
            made_ = true;
        }
        // The members are written in this fixed order for every entry, and showEntry appends its
        // block fields after them.
        out.number(QLatin1StringView("id"), e.id);
        out.text(QLatin1StringView("time"), timeOf(e));
        out.text(QLatin1StringView("front_end"), FrontEndWord(e.frontEnd));
        out.textOrNull(QLatin1StringView("adapter"), e.adapter);
        out.json(QLatin1StringView("servo"), servoJson_);
        out.text(QLatin1StringView("command"), CommandWord(e.command));
        out.text(QLatin1StringView("result"), resultWordOf(e));
        out.text(QLatin1StringView("state"), StateWord(e.state));
        out.text(QLatin1StringView("line"), lineOf(e));
        out.textOrNull(QLatin1StringView("package"), e.packageName);
        out.textOrNull(QLatin1StringView("package_sha256"), QString::fromLatin1(e.packageSha256));
    }

private:
    bool made_ = false;
    HistoryServo servo_;
    QString servoJson_;
};

// One CSV field, quoted where its text needs it. A field a spreadsheet would take for a formula
// gets a leading apostrophe, so that it is shown as text.
QString csvField(const QString& field)
{
    // A field starting with any of these characters gets an apostrophe. The apostrophe is added
    // before quoting, so "=a,b" becomes "\"'=a,b\"".
    static const QString kFormulaStarts = QStringLiteral("=+-@\t\r");
    const QString text = !field.isEmpty() && kFormulaStarts.contains(field.front()) ? QLatin1Char('\'') + field : field;
    // A field is quoted only when it holds a comma, a quote, a newline or a carriage return.
    // Quotes inside it are doubled, so say "hi" becomes "say ""hi""" in quotes.
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n')) &&
        !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// A field of the text list, one line whatever it holds: backslash, TAB, newline and carriage
// return written as \\, \t, \n and \r.
QString listField(const QString& text)
{
    const auto special = [](QChar c) {
        return c == QLatin1Char('\\') || c == QLatin1Char('\t') || c == QLatin1Char('\n') || c == QLatin1Char('\r');
    };
    // The common case returns the text as it is, without building a copy.
    if (std::none_of(text.begin(), text.end(), special))
        return text;
    QString escaped;
    escaped.reserve(text.size() + 8);
    for (const QChar c : text) {
        if (!special(c)) {
            escaped += c;
            continue;
        }
        escaped += QLatin1Char('\\');
        // For example, a, TAB, b becomes the four characters a, \, t, b, and a single backslash
        // becomes two.
        escaped += c == QLatin1Char('\t')   ? QLatin1Char('t')
                   : c == QLatin1Char('\n') ? QLatin1Char('n')
                   : c == QLatin1Char('\r') ? QLatin1Char('r')
                                            : QLatin1Char('\\');
    }
    return escaped;
}

// Text written in pieces of about 64 KiB: a write for each entry would cost a system call each,
// the whole listing at once the memory of all of it.
class Pieces {
public:
    explicit Pieces(std::function<void(const QString&)> write)
        : write_(std::move(write))
    {
        // The extra quarter leaves room for the entry that pushes the text past kSize, so that
        // entry is usually added without regrowing.
        text_.reserve(kSize + kSize / 4);
    }
    Pieces(const Pieces&) = delete;
    Pieces& operator=(const Pieces&) = delete;

    void add(const QString& text)
    {
        text_ += text;
        added();
    }
    // The text to append to in place; added() after it.
    QString& text() { return text_; }
    void added()
    {
        // The text is written once it reaches kSize characters. The last piece is written only by
        // the final flush(), which callers must make.
        if (text_.size() >= kSize)
            flush();
    }
    void flush()
    {
        if (text_.isEmpty())
            return;
        write_(text_);
        // Keeps the room reserved.
        text_.resize(0);
    }

private:
    // The size is counted in 16-bit QChars, so 32 Ki characters are 64 KiB of memory.
    static constexpr qsizetype kSize = 32 * 1024; // characters
    std::function<void(const QString&)> write_;
    QString text_;
};

} // namespace

int Cli::history()
{
    if (history_ == nullptr)
        return fail(exitcode::kBadInput, QStringLiteral("no history is kept"));
    HistoryConnection connection(*history_);
    // With no operand, value(0) gives an empty string, which leads to the listing.
    const QString action = options_.operands.value(0);
    if (action == QLatin1String("show"))
        return showEntry(connection);
    if (action == QLatin1String("export"))
        return exportEntries(connection);
    // Forgetting asks first, and a refusal returns exit status 2 without a further message.
    if (options_.forget) {
        if (!confirm(QStringLiteral("Forget every operation in the history %1?").arg(history_->path()),
                     QStringLiteral("the history was not emptied")))
            return exitcode::kBadInput;
        if (!connection.forget())
            return fail(exitcode::kBadInput, connection.error());
        if (options_.json)
            printJson({{QStringLiteral("result"), ResultJson(true)}});
        else
            say(QStringLiteral("the history is empty"));
        return exitcode::kOk;
    }

    const HistoryFilter filter{options_.servo, options_.since, options_.historyCommand, options_.limit};
    // The fields of each row are made as they are written: a listing may hold 100,000 entries.
    const auto fieldsOf = [](const HistoryEntry& e) {
        return std::array<QString, 8>{QString::number(e.id),  timeOf(e),   CommandWord(e.command),
                                      listField(e.servo.name), resultOf(e), FrontEndWord(e.frontEnd),
                                      listField(e.adapter),    listField(e.line)};
    };
    // For scripts, entry by entry as they are read: one JSON object a line, or tab-separated
    // fields without a heading.
    if (options_.json || !console_.outIsTerminal) {
        // Scripts get their output in pieces through the console's own writer.
        Pieces out(console_.out);
        EntryJson json;
        JsonMembers members;
        const bool read = connection.visit(filter, false, HistoryConnection::Order::NewestFirst,
                                           [this, &out, &fieldsOf, &json, &members](const HistoryEntry& e) {
                                               if (options_.json) {
                                                   json.members(members, e);
                                                   // The JSON line is appended directly into the piece
                                                   // being built, with no string per entry.
                                                   members.appendLine(out.text());
                                                   out.added();
                                                   return;
                                               }
                                               QString& line = out.text();
                                               for (const QString& field : fieldsOf(e)) {
                                                   line += field;
                                                   line += QLatin1Char('\t');
                                               }
                                               // The trailing tab after the eighth field becomes
                                               // the line's newline.
                                               line.back() = QLatin1Char('\n');
                                               out.added();
                                           });
        out.flush();
        return read ? exitcode::kOk : fail(exitcode::kBadInput, connection.error());
    }
    // The terminal table needs every entry in memory, because column widths depend on the widest
    // field.
    const std::optional<std::vector<HistoryEntry>> entries = connection.list(filter, false);
    if (!entries)
        return fail(exitcode::kBadInput, connection.error());
    const std::array<QString, 8> heading{QStringLiteral("ID"),     QStringLiteral("TIME (UTC)"),
                                         QStringLiteral("COMMAND"), QStringLiteral("SERVO"),
                                         QStringLiteral("RESULT"), QStringLiteral("FROM"),
                                         QStringLiteral("ADAPTER"), QStringLiteral("MESSAGE")};
    // widths holds each column's widest field; length adds up every field's size plus one, as a
    // rough total for the reserve.
    std::array<qsizetype, 8> widths{};
    qsizetype length = 0;
    const auto measure = [&widths, &length](const std::array<QString, 8>& fields) {
        for (std::size_t i = 0; i < fields.size(); ++i) {
            widths[i] = std::max(widths[i], fields[i].size());
            length += fields[i].size() + 1;
        }
    };
    measure(heading);
    // Measured without making the fields: every time has the same length, and a number's is its
    // count of digits.
    const qsizetype timeLength = entries->empty() ? 0 : timeOf(entries->front()).size();
    // For example, 0 gives 1 and 12345 gives 5.
    const auto digits = [](qint64 n) {
        qsizetype count = 1;
        for (; n >= 10; n /= 10)
            ++count;
        return count;
    };
    for (const HistoryEntry& e : *entries) {
        const std::array<qsizetype, 8> sizes{digits(e.id),                   timeLength,
                                             CommandWord(e.command).size(),   listField(e.servo.name).size(),
                                             resultOf(e).size(),             FrontEndWord(e.frontEnd).size(),
                                             listField(e.adapter).size(),     listField(e.line).size()};
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            widths[i] = std::max(widths[i], sizes[i]);
            length += sizes[i] + 1;
        }
    }
    QString text;
    qsizetype rowWidth = 0;
    for (const qsizetype w : widths)
        rowWidth += w + 2;
    // The reserve is an estimate: one padded row per entry plus the heading, plus the fields' own
    // lengths.
    text.reserve((static_cast<qsizetype>(entries->size()) + 1) * rowWidth + length);
    // Every field but the last is padded with spaces to its column's width plus two. For example,
    // with a width of 5, the field "12" is followed by 5 spaces. The last field is left unpadded.
    const auto write = [&text, &widths](const std::array<QString, 8>& fields) {
        for (std::size_t i = 0; i + 1 < fields.size(); ++i) {
            text += fields[i];
            text.resize(text.size() + widths[i] - fields[i].size() + 2, QLatin1Char(' '));
        }
        text += fields.back();
        text += QLatin1Char('\n');
    };
    write(heading);
    for (const HistoryEntry& e : *entries)
        write(fieldsOf(e));
    // The whole table goes out in a single write.
    console_.out(text);
    return exitcode::kOk;
}

int Cli::showEntry(HistoryConnection& connection)
{
    // An empty error from the connection means the entry does not exist, and anything else is the
    // store's own error.
    const std::optional<HistoryEntry> found = connection.find(options_.entryId);
    if (!found)
        return fail(exitcode::kBadInput, connection.error().isEmpty()
                                             ? QStringLiteral("there is no history entry %1").arg(options_.entryId)
                                             : connection.error());
    const HistoryEntry& e = *found;
    const Family family = e.servo.family;
    // Differences are computed only when the entry kept both blocks.
    const std::vector<SettingChange> changes =
        e.before && e.after ? ChangesOf(family, *e.before, *e.after) : std::vector<SettingChange>();
    // These are the byte offsets where the blocks differ outside any known setting.
    const std::vector<int> others =
        e.before && e.after ? BytesOutsideSettings(family, *e.before, *e.after) : std::vector<int>();
    if (options_.json) {
        JsonMembers o;
        EntryJson().members(o, e);
        o.textOrNull(QLatin1StringView("before"), hexOf(e.before));
        o.textOrNull(QLatin1StringView("after"), hexOf(e.after));
        o.textOrNull(QLatin1StringView("sent"), hexOf(e.sent));
        o.value(QLatin1StringView("differences"), ChangesJson(changes));
        QJsonArray otherBytes;
        for (const int offset : others)
            otherBytes.append(offset);
        o.value(QLatin1StringView("other_bytes"), otherBytes);
        // The whole entry is written as a single JSON line.
        QString line;
        o.appendLine(line);
        console_.out(line);
        return exitcode::kOk;
    }
    const int width = 16;
    print(Padded(QStringLiteral("entry"), QString::number(e.id), width));
    print(Padded(QStringLiteral("time"), timeOf(e), width));
    print(Padded(QStringLiteral("from"), FrontEndWord(e.frontEnd) + QStringLiteral(", adapter ") + e.adapter, width));
    print(Padded(QStringLiteral("family"), QString::number(FamilyNumber(family)), width));
    print(Padded(QStringLiteral("name"), e.servo.name, width));
    print(Padded(QStringLiteral("production date"), e.servo.productionDate, width));
    print(Padded(QStringLiteral("firmware version"), e.servo.firmwareVersion, width));
    print(Padded(QStringLiteral("command"), CommandWord(e.command), width));
    print(Padded(QStringLiteral("result"),
                 e.state == EntryState::Completed ? resultOf(e) + QStringLiteral(": ") + e.line : resultOf(e), width));
    if (!e.packageName.isEmpty())
        print(Padded(QStringLiteral("package"),
                     e.packageName + QStringLiteral(" (SHA-256 ") + QString::fromLatin1(e.packageSha256) + QLatin1Char(')'),
                     width));
    // There are three cases: a before-and-after comparison, a single block shown as settings, or
    // no block at all.
    if (e.before && e.after) {
        print(QStringLiteral("settings before -> after:"));
        if (changes.empty())
            print(QStringLiteral("    (no setting changed)"));
        for (const SettingChange& change : changes)
            print(QStringLiteral("    ") + ChangeLine(change));
        if (!others.empty())
            print(OtherBytesLine(others));
    } else if (e.before) {
        print(e.command == HistoryCommand::Read ? QStringLiteral("settings read:") : QStringLiteral("settings before:"));
        const std::vector<SettingItem> items = Items(Show(family, *e.before));
        for (const SettingItem& it : items)
            print(QStringLiteral("    ") + Padded(it.key, it.shown, width));
        // A block whose family yields no settings is shown as raw hex instead.
        if (items.empty())
            print(QStringLiteral("    ") + Padded(QStringLiteral("raw"), hexOf(e.before), width));
    } else {
        print(QStringLiteral("no block was recorded"));
    }
    return exitcode::kOk;
}

int Cli::exportEntries(HistoryConnection& connection)
{
    // Exporting over the history file or its -wal and -shm companions is refused before anything
    // is opened.
    for (const char* suffix : {"", "-wal", "-shm"}) {
        if (files::SameFile(options_.csv, history_->path() + QLatin1String(suffix)))
            return fail(exitcode::kBadInput,
                        QStringLiteral("%1 is a file of the history itself: export to another file").arg(options_.csv));
    }
    // When the path names standard output, no file is made or committed.
    const bool toOutput = IsStandardStream(options_.csv);
    // A file is replaced only once it is complete.
    std::optional<files::PendingFile> pending;
    QFile file;
    if (!toOutput) {
        try {
            // The export is written to the pending file's path, and the target is replaced only at
            // commit(), so a failed export leaves the old file in place.
            pending.emplace(options_.csv);
        } catch (const files::FileError& e) {
            return fail(exitcode::kBadInput, e.message());
        }
        if (QString why; !files::OpenPath(file, pending->path(), QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text, why))
            return fail(exitcode::kBadInput, QStringLiteral("Cannot create file %1: %2").arg(options_.csv, why));
    }
    // The file's text is written as UTF-8.
    Pieces out(toOutput ? console_.out : std::function<void(const QString&)>([&file](const QString& text) {
        file.write(text.toUtf8());
    }));
    // The columns are the keys of `history show --json`, the servo's flattened.
    out.add(QStringLiteral("id,time,front_end,adapter,family,name,production_date,firmware_version,command,result,line,"
                           "package,package_sha256,before,after,state,sent\n"));
    qint64 count = 0;
    // Oldest first, as a log is read.
    const bool read =
        connection.visit({}, true, HistoryConnection::Order::OldestFirst, [&out, &count](const HistoryEntry& e) {
            const std::array<QString, 17> fields{QString::number(e.id),
                                                 timeOf(e),
                                                 FrontEndWord(e.frontEnd),
                                                 e.adapter,
                                                 QString::number(FamilyNumber(e.servo.family)),
                                                 e.servo.name,
                                                 e.servo.productionDate,
                                                 e.servo.firmwareVersion,
                                                 CommandWord(e.command),
                                                 resultWordOf(e),
                                                 lineOf(e),
                                                 e.packageName,
                                                 QString::fromLatin1(e.packageSha256),
                                                 hexOf(e.before),
                                                 hexOf(e.after),
                                                 StateWord(e.state),
                                                 hexOf(e.sent)};
            QString& line = out.text();
            for (const QString& field : fields) {
                line += csvField(field);
                line += QLatin1Char(',');
            }
            // The trailing comma after the 17th field becomes the line's newline.
            line.back() = QLatin1Char('\n');
            out.added();
            ++count;
        });
    out.flush();
    // A failed read leaves the pending file uncommitted, so the target is untouched.
    if (!read)
        return fail(exitcode::kBadInput, connection.error());
    if (toOutput)
        return exitcode::kOk;
    // A write that failed on the way leaves the error in place; the flush is judged on its own.
    if (file.error() != QFileDevice::NoError || !file.flush())
        return fail(exitcode::kBadInput, QStringLiteral("Cannot create file %1: %2").arg(options_.csv, file.errorString()));
    // The file is closed before commit() replaces the target.
    file.close();
    try {
        pending->commit();
    } catch (const files::FileError& e) {
        return fail(exitcode::kBadInput, e.message());
    }
    // JSON reports the path and the number of entries written, which counts only data rows and not
    // the heading.
    if (options_.json)
        printJson({{QStringLiteral("written"), options_.csv}, {QStringLiteral("entries"), count}});
    else
        say(QStringLiteral("%1 entries written to %2").arg(count).arg(options_.csv));
    return exitcode::kOk;
}
