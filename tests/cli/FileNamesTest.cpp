// File names given as bytes that need not be UTF-8, through the real programs: each command
// reads or writes exactly the name it was given, and a message shows the name's bytes escaped.
#include "cli/ExitCode.h"
#include "common/NativePath.h"
#include "tests/cli/ProcessRun.h"

#include <QFile>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A word for sh that stands for `bytes`, whatever they are: printf's octal escapes. QProcess
// would pass its arguments as UTF-8.
QString shellWord(const QByteArray& bytes)
{
    // Each byte becomes a three-digit octal escape, e.g. 0xFF gives \377 and 'a' gives \141, so
    // the printf format itself holds only ASCII whatever the name's bytes.
    QString word = QStringLiteral("\"$(printf '");
    for (const char c : bytes)
        word += QStringLiteral("\\%1").arg(static_cast<unsigned char>(c), 3, 8, QLatin1Char('0'));
    return word + QStringLiteral("')\"");
}

Finished runWithBytes(const QString& program, const QList<QByteArray>& arguments, const QStringList& extra = {})
{
    // sh receives `program` as $0 and exec replaces the shell with it, so the program gets the
    // bytes printf produced rather than a UTF-8 rendering of them.
    QString script = QStringLiteral("exec \"$0\"");
    for (const QByteArray& argument : arguments)
        script += QLatin1Char(' ') + shellWord(argument);
    // `extra` is passed through as the program's extra environment, e.g. its XDG_DATA_HOME.
    return RunProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), script, program}, {}, kFinishMs, extra);
}

std::set<QByteArray> entriesOf(const QByteArray& folder)
{
    std::set<QByteArray> names;
    // A folder that cannot be opened gives an empty set, which then fails any comparison with
    // expected entries.
    DIR* dir = ::opendir(folder.constData());
    if (dir == nullptr)
        return names;
    // readdir's order is not defined; collecting into a set makes the comparison ignore it.
    while (const dirent* entry = ::readdir(dir)) {
        const QByteArray name(entry->d_name);
        if (name != "." && name != "..")
            names.insert(name);
    }
    ::closedir(dir);
    return names;
}

off_t sizeAt(const QByteArray& path)
{
    struct stat status {};
    // lstat does not follow links, so a link, a folder or a missing path all give -1.
    return ::lstat(path.constData(), &status) == 0 && S_ISREG(status.st_mode) ? status.st_size : -1;
}

// Qt's QTemporaryDir cannot remove what it cannot name.
int removeEntry(const char* path, const struct stat*, int, FTW*)
{
    // Called by nftw for each entry; since FTW_DEPTH visits a folder's contents before the folder,
    // remove finds each folder already empty.
    return ::remove(path);
}

struct RemovedAtEnd {
    QByteArray folder;
    // The walk works on the raw byte path; FTW_PHYS keeps it from following symbolic links, and 16
    // bounds the descriptors nftw holds open.
    ~RemovedAtEnd() { ::nftw(folder.constData(), removeEntry, 16, FTW_DEPTH | FTW_PHYS); }
};

// ASSERTs here only return from this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
// the test.
void copyTo(const QString& from, const QByteArray& to)
{
    QFile source(from);
    ASSERT_TRUE(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();
    // O_EXCL makes the copy fail rather than overwrite an existing name.
    const int fd = ::open(to.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, bytes.constData(), static_cast<std::size_t>(bytes.size())), bytes.size());
    ::close(fd);
}

// Every byte sequence comes back as it was; one that is UTF-8 reads as the text it is, and only
// the bytes outside UTF-8 are shown escaped.
TEST(FileNames, PathsKeepEveryByteSequence)
{
    // Every one-byte and every two-byte sequence: each first byte is pushed alone, then followed
    // by each of the 256 second bytes, 65,792 samples in all.
    std::vector<QByteArray> samples;
    for (int first = 0; first < 256; ++first) {
        samples.push_back(QByteArray(1, static_cast<char>(first)));
        for (int second = 0; second < 256; ++second)
            samples.push_back(samples.back().left(1) + static_cast<char>(second));
    }
    // The edges of three- and four-byte forms: overlong, surrogates, beyond U+10FFFF, cut short.
    for (const char* edge : {"\xE0\xA0\x80", "\xE0\x9F\xBF", "\xED\x9F\xBF", "\xED\xA0\x80", "\xEF\xBF\xBF",
                             "\xF0\x90\x80\x80", "\xF0\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF", "\xF4\x90\x80\x80",
                             "\xF5\x80\x80\x80", "\xF0\x9F\x98", "a\xF0\x9F\x98\x80\xDC\x80"})
        samples.emplace_back(edge);
    for (const QByteArray& bytes : samples) {
        const QString path = PathFromNative(bytes);
        // Converting to a path and back must give the same bytes, valid UTF-8 or not.
        ASSERT_EQ(NativePath(path), bytes) << bytes.toHex().constData();
        // A fresh decoder per sample keeps one sample's error from marking the next; hasError
        // tells whether the bytes are valid UTF-8.
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = utf8(bytes);
        if (!utf8.hasError()) {
            ASSERT_EQ(path, text) << bytes.toHex().constData();
            ASSERT_EQ(ShownText(path), text) << bytes.toHex().constData();
        }
    }
    // 'a' stays, 0xFF is invalid and escaped, C3 BC decodes to ü, and E2 82 is cut short at the
    // end, so both of its bytes are escaped.
    EXPECT_EQ(ShownText(PathFromNative("a\xFF\xC3\xBC\xE2\x82")), QStringLiteral("a\\xFF\u00FC\\xE2\\x82"));
}

TEST(FileNames, EveryCommandUsesTheNameItWasGivenByteForByte)
{
    struct Name {
        const char* what;
        QByteArray bytes;
        const char* shown; // in messages
    };
    const Name names[] = {
        {"0xFF", QByteArray("\xFF"), "\\xFF"},
        {"0x80", QByteArray("\x80"), "\\x80"},
        {"a lone continuation byte", QByteArray("a\xBFz"), "a\\xBFz"},
        {"a sequence cut short", QByteArray("\xE2\x82-"), "\\xE2\\x82-"},
        {"a surrogate encoded as UTF-8", QByteArray("\xED\xB2\x80"), "\\xED\\xB2\\x80"},
        {"valid UTF-8", QByteArray("\xC3\xBC"), "\xC3\xBC"},
    };
    for (const Name& name : names) {
        SCOPED_TRACE(name.what);
        QTemporaryDir dir;
        // The folder as bytes with a trailing slash, so a name's bytes are appended to it
        // directly.
        const QByteArray folder = QFile::encodeName(dir.path()) + '/';
        // Declared after `dir`, so it is destroyed first and removes the entries with unreadable
        // names before QTemporaryDir cleans up.
        const RemovedAtEnd removed{folder};
        const QByteArray n = folder + name.bytes;
        // The data folder lies inside the same folder, which is why "data" is among the expected
        // entries.
        const QStringList data{QStringLiteral("XDG_DATA_HOME=") + dir.filePath(QStringLiteral("data"))};
        const auto cli = [&data](const QList<QByteArray>& arguments) {
            return runWithBytes(QStringLiteral(SERVOPROG_CLI), arguments, data);
        };
        const auto expectOk = [](const Finished& run) { EXPECT_EQ(run.exitCode, exitcode::kOk) << run.err.toStdString(); };
        ASSERT_NO_FATAL_FAILURE(copyTo(QStringLiteral(SERVOPROG_DEMO_PACKAGE), n + ".sfw"));
        ASSERT_EQ(::mkdir((n + "-backups").constData(), 0755), 0);

        // Each command takes or makes a file under the odd name: read writes JSON, convert turns
        // it into .svo, and diff of the same settings in two formats must find nothing and end
        // with kOk.
        expectOk(cli({"--simulate", "read", "-o", n + ".json"}));
        expectOk(cli({"convert", n + ".json", n + ".svo"}));
        expectOk(cli({"diff", n + ".json", n + ".svo"}));
        expectOk(cli({"--simulate", "write", n + ".svo", "--backup", n + "-before.json"}));
        expectOk(cli({"--simulate", "program", n + ".json", "--count", "1", "--backup-dir", n + "-backups", "--log", n + ".log"}));
        expectOk(cli({"--simulate", "flash", n + ".sfw", "--yes", "--backup", n + "-flash.svo"}));
        expectOk(cli({"history", "export", "--csv", n + ".csv"}));
        // The packing tool gets the same treatment: unpack the copied package, pack the text
        // again, then check the result.
        expectOk(runWithBytes(QStringLiteral(SERVOPROG_PACK), {"unpack", n + ".sfw", n + ".txt"}));
        expectOk(runWithBytes(QStringLiteral(SERVOPROG_PACK), {"pack", n + ".txt", n + "-packed.sfw"}));
        const Finished checked = runWithBytes(QStringLiteral(SERVOPROG_PACK), {"check", n + "-packed.sfw"});
        expectOk(checked);
        // check's output must start with the path as shown: the folder decoded as UTF-8, then the
        // name with its non-UTF-8 bytes escaped.
        EXPECT_TRUE(checked.out.startsWith(QString::fromUtf8(folder) + QString::fromUtf8(name.shown) + QStringLiteral("-packed.sfw: ")))
            << checked.out.toStdString();

        const QByteArray b = name.bytes;
        // Exactly these entries must exist; a file written under a re-encoded form of the name
        // would show up as an extra entry.
        const std::set<QByteArray> expected{b + ".sfw", b + "-backups", b + ".json", b + ".svo", b + "-before.json",
                                            b + ".log", b + "-flash.svo", b + ".csv", b + ".txt", b + "-packed.sfw",
                                            "data"};
        EXPECT_EQ(entriesOf(folder), expected);
        // The written .svo and the flash backup must both have the size expected of a .svo file.
        EXPECT_EQ(sizeAt(n + ".svo"), 95);
        EXPECT_EQ(sizeAt(n + "-flash.svo"), 95);
        EXPECT_GT(sizeAt(n + ".log"), 0);
        EXPECT_GT(sizeAt(n + ".csv"), 0);
        // The program command's --backup-dir must hold exactly one file afterwards.
        EXPECT_EQ(entriesOf(n + "-backups").size(), 1U);

        // A name that is not there is told with the bytes it was given.
        const Finished missing = cli({"--simulate", "write", n + "-missing.json"});
        // A missing input file ends with the bad-input status, and the message must show the
        // name's bytes as escaped.
        EXPECT_EQ(missing.exitCode, exitcode::kBadInput);
        EXPECT_TRUE(missing.err.contains(QString::fromUtf8(name.shown) + QStringLiteral("-missing.json")))
            << missing.err.toStdString();
    }
}

} // namespace
