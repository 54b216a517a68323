/*
 * Tests loading, packing and unpacking of firmware packages on disk and in memory, together with
 * the servoprog-pack command-line tool. The PackageFiles fixture points TMPDIR at an empty folder
 * of its own and clears the key setting, so each test can require that leftovers() is empty after
 * loading. pack() writes a plain text and packs it with PackFile. loadError() turns a PackageError
 * into its message so exact texts can be compared. Most tests list their inputs as cases and
 * expect a specific message or result for each. The final test decodes the demo package and checks
 * the checksum of every record frame.
 */
#include "firmware/Package.h"
#include "sim/SimServo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <numeric>

#include <sys/stat.h>

using namespace firmware;

namespace {

// Redirects the temporary-files folder (TMPDIR) to a folder of the test's own, so that what the
// loader leaves there can be seen, and clears the key setting; both are restored afterwards.
class PackageFiles : public ::testing::Test {
protected:
    // The old values are saved in the initialiser list, before the constructor body changes either
    // setting.
    PackageFiles()
        : savedTmp_(saved("TMPDIR"))
        , savedKey_(saved(kKeySetting))
    {
        // tempRoot starts empty, so anything found there later was left by the code under test.
        qputenv("TMPDIR", QFile::encodeName(tempRoot.path()));
        qunsetenv(kKeySetting);
    }

    ~PackageFiles() override
    {
        restore("TMPDIR", savedTmp_);
        restore(kKeySetting, savedKey_);
    }

    // Lists every entry in tempRoot, hidden and system ones included. An empty list means the
    // loader removed whatever it made.
    QStringList leftovers() const
    {
        return QDir(tempRoot.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    }

    QString writeFile(const QString& name, const QByteArray& bytes) const
    {
        const QString path = work.filePath(name);
        QFile f(path);
        // EXPECT is used here because gtest's ASSERT cannot be used in a function that returns a
        // value.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
        return path;
    }

    QByteArray readFile(const QString& path) const
    {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }

    // Goes through an intermediate plain.txt in work, which each call overwrites, and returns the
    // path of the package.
    QString pack(const QByteArray& text, const QString& name = QStringLiteral("p.sfw"))
    {
        const QString out = work.filePath(name);
        PackFile(xs1, writeFile(QStringLiteral("plain.txt"), text), out);
        return out;
    }

    // Returns "no error" when loading succeeds, so every outcome can be compared as a string.
    std::string loadError(const QString& path)
    {
        try {
            LoadPackageLines(xs1, path);
        } catch (const PackageError& e) {
            return e.what();
        }
        return "no error";
    }

    QTemporaryDir work;
    QTemporaryDir tempRoot;
    TXAes xs1;

private:
    // Tells an unset variable apart from one set to an empty value, so restore() can bring back
    // either state.
    static std::optional<QByteArray> saved(const char* name)
    {
        return qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt;
    }
    static void restore(const char* name, const std::optional<QByteArray>& value)
    {
        if (value)
            qputenv(name, *value);
        else
            qunsetenv(name);
    }

    std::optional<QByteArray> savedTmp_;
    std::optional<QByteArray> savedKey_;
};

// Two Intel HEX records with a blank line between them, which loading keeps as an empty line. The
// bytes 04+00+00+00+01+02+03+04 sum to 0x0E, so the checksum is F2 (0x0E + 0xF2 = 0x100).
const QByteArray kText = "@8501SP850\r\n$0000\r\n:0400000001020304F2\r\n\r\n:00000001FF\r\n";

TEST_F(PackageFiles, LoadsTheLinesWithKeyLengthSixteenAndLeavesNothingBehind)
{
    const QString package = pack(kText);
    // The key length is set to 32 beforehand. Loading leaves it at 16, as checked below.
    xs1.SetKeyLen(32);
    const std::optional<QStringList> lines = LoadPackageLines(xs1, package);
    ASSERT_TRUE(lines.has_value());
    EXPECT_EQ(*lines, (QStringList{"@8501SP850", "$0000", ":0400000001020304F2", "", ":00000001FF"}));
    EXPECT_EQ(xs1.KeyLen(), 16);
    EXPECT_EQ(leftovers(), QStringList());

    // The private folder is made in the temporary-files folder that TMPDIR names, never
    // elsewhere when that folder is missing.
    qputenv("TMPDIR", QFile::encodeName(tempRoot.filePath(QStringLiteral("absent"))));
    EXPECT_EQ(loadError(package), "The folder for temporary files does not exist; check TMPDIR.");
}

TEST_F(PackageFiles, ACancelledChoiceTouchesNoFile)
{
    // An empty path stands for a cancelled choice. The result is nullopt, with no exception and
    // nothing created in tempRoot.
    EXPECT_EQ(LoadPackageLines(xs1, QString()), std::nullopt);
    EXPECT_EQ(leftovers(), QStringList());
}

TEST_F(PackageFiles, PackagesThatCannotBeUsedRaiseClearErrorsAndLeaveNothingBehind)
{
    const QByteArray whole = readFile(pack(QByteArray(40, 'a')));
    struct Case {
        const char* name;
        QString path;
        std::string error;
    };
    const QString missing = work.filePath("missing.sfw");
    const QString plain = writeFile("plain.sfw", kText);
    // Dropping the last 16 bytes and dropping the last 3 bytes give different errors: "cut short"
    // for one, and a size that disagrees with the stated length for the other.
    const QString cut = writeFile("cut.sfw", whole.left(whole.size() - 16));
    const QString damaged = writeFile("damaged.sfw", whole.left(whole.size() - 3));
    const QString empty = pack("", "empty.sfw");
    // A text that starts with a NUL byte is reported like a package with no text at all.
    const QString nul = pack(QByteArray("\0@8501SP850\r\n", 13), "nul.sfw");
    // Refused before a byte is read: a FIFO would block the read, a huge file fill the memory.
    const QString fifo = work.filePath("fifo.sfw");
#ifdef _WIN32
    // Windows has no FIFO in its file system: a folder takes its place.
    QDir(work.path()).mkdir("fifo.sfw");
#else
    EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
#endif
    const QString folder = work.filePath("folder.sfw");
    QDir(work.path()).mkdir("folder.sfw");
    const QString huge = writeFile("huge.sfw", {});
    // The file is grown past kMaxPackageBytes without writing data, and the loader must refuse it
    // on its size before reading.
    QFile(huge).resize(kMaxPackageBytes + 1);
    const QString unchecked = pack(QByteArray("@8501SP850\r\n$0000\r\n:0400000001020304F3\r\n"), "bad.sfw");
    const Case cases[] = {
        {"fifo", fifo, "\"" + fifo.toStdString() + "\" is not a firmware package: it is not a regular file."},
        {"folder", folder, "\"" + folder.toStdString() + "\" is not a firmware package: it is not a regular file."},
        {"huge", huge, "\"" + huge.toStdString() + "\" is not a firmware package: it is larger than 16 MiB."},
        {"checked", unchecked,
         "The firmware package \"" + unchecked.toStdString() + "\" cannot be used: line 3: the checksum is F3, the record needs F2."},
        {"missing", missing, "Cannot open the firmware package \"" + missing.toStdString() + "\": no such file."},
        {"not a package", plain, "\"" + plain.toStdString() + "\" is not a firmware package, or it was packed with another key."},
        {"cut", cut, "The firmware package \"" + cut.toStdString() + "\" is cut short: it ends inside its data."},
        {"damaged", damaged,
         "The firmware package \"" + damaged.toStdString() + "\" is damaged: its size does not match the length it states."},
        {"empty", empty, "The firmware package \"" + empty.toStdString() + "\" holds no text."},
        {"text ends at once", nul, "The firmware package \"" + nul.toStdString() + "\" holds no text."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(loadError(c.path), c.error);
        // tempRoot must still be empty after each refusal.
        EXPECT_EQ(leftovers(), QStringList());
    }
}

TEST_F(PackageFiles, APackageInMemoryReadsAsTheSameFileDoesWithoutTouchingTheDisk)
{
    // Each case is loaded from a file and also decoded from memory by PackageLinesOf, and the
    // lines or error messages must match. The cases are a sound package, the two trimmed copies,
    // plain text and an empty package.
    const QByteArray whole = readFile(pack(kText));
    const QByteArray cases[] = {whole, whole.left(whole.size() - 16), whole.left(whole.size() - 3), kText,
                                readFile(pack("", "empty.sfw"))};
    for (const QByteArray& package : cases) {
        const QString path = writeFile(QStringLiteral("case.sfw"), package);
        std::string fromFile = "no error";
        std::optional<QStringList> fileLines;
        try {
            fileLines = LoadPackageLines(xs1, path);
        } catch (const PackageError& e) {
            fromFile = e.what();
        }
        SCOPED_TRACE(fromFile);
        // The key length is reset between the two reads, so the memory path must set it to 16 by
        // itself, even when it throws.
        xs1.SetKeyLen(32);
        std::string fromMemory = "no error";
        try {
            EXPECT_EQ(PackageLinesOf(xs1, package, path), fileLines.value_or(QStringList()));
        } catch (const PackageError& e) {
            fromMemory = e.what();
        }
        EXPECT_EQ(fromMemory, fromFile);
        EXPECT_EQ(xs1.KeyLen(), 16);
        // Decoding from memory must not create anything in the temporary-files folder.
        EXPECT_EQ(leftovers(), QStringList());
    }
}

TEST_F(PackageFiles, TheKeySettingOverridesTheBuiltInKeyAndMustBeWellFormed)
{
    // Mixed case is accepted, and the key reads back below as lowercase hex.
    qputenv(kKeySetting, "00112233445566778899aabbccDDEEFF");
    const QString package = pack(kText);
    // The package was packed under this key, so it loads.
    ASSERT_TRUE(LoadPackageLines(xs1, package).has_value());
    const PackageKeyBytes key = PackageKey();
    EXPECT_EQ(QByteArray(reinterpret_cast<const char*>(key.data()), kPackageKeyLen).toHex(), "00112233445566778899aabbccddeeff");

    qunsetenv(kKeySetting);
    // Without the setting, the same package is refused as packed with another key.
    EXPECT_EQ(loadError(package), "\"" + package.toStdString() + "\" is not a firmware package, or it was packed with another key.");

    // The rejected keys are: empty, four digits, a non-hex "g", 34 digits, and 31 digits after a
    // space. Each gets the same message and leaves tempRoot empty.
    for (const char* bad : {"", "0011", "00112233445566778899aabbccddeefg", "00112233445566778899aabbccddeeff00",
                            " 00112233445566778899aabbccddeef"}) {
        SCOPED_TRACE(bad);
        qputenv(kKeySetting, bad);
        EXPECT_EQ(loadError(package), "The setting SERVOPROG_PACKAGE_KEY must hold exactly 32 hexadecimal digits.");
        EXPECT_EQ(leftovers(), QStringList());
    }
}

TEST_F(PackageFiles, PackAndUnpackRoundTripAndReplaceTheDestinationOnlyWhenComplete)
{
    QByteArray text(5000, '\0');
    // 5000 bytes filled with a running count, so any byte moved or lost in the round trip changes
    // the result.
    std::iota(text.begin(), text.end(), 0);
    const QString package = pack(text);
    const QString back = work.filePath("back.txt");
    UnpackFile(xs1, package, back);
    EXPECT_EQ(readFile(back), text);

    // These are the files present before the two failing calls. The calls must add none and must
    // leave back.txt as it was.
    const QStringList before = QDir(work.path()).entryList(QDir::Files);
    const QString notAPackage = work.filePath("plain.txt");
    // plain.txt holds the raw text from the last pack(), not a package, so unpacking it throws.
    EXPECT_THROW(UnpackFile(xs1, notAPackage, back), PackageError);
    // Packing a missing text throws, even with an existing package at the destination path.
    EXPECT_THROW(PackFile(xs1, work.filePath("absent.txt"), package), PackageError);
    EXPECT_EQ(readFile(back), text);
    EXPECT_EQ(QDir(work.path()).entryList(QDir::Files), before);
}

#ifndef _WIN32
// servoprog-pack refuses at once what is no regular file (a read of a FIFO or of /dev/zero would
// never end), packs only texts the update would take, and checks a package as the update does.
TEST_F(PackageFiles, ThePackToolRefusesAtOnceAndPacksOnlyWhatTheUpdateTakes)
{
    const QString fifo = work.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString good = writeFile("good.txt", kText);
    const QString badSum = writeFile("bad.txt", "@8501SP850\r\n$0000\r\n:0400000001020304F3\r\n:00000001FF\r\n");
    const QString noMarker = writeFile("nomarker.txt", "#8501SP850\r\n:0400000001020304F2\r\n:00000001FF\r\n");
    const QString unchecked = work.filePath("unchecked.sfw");
    // PackFile accepts the bad checksum, which gives the tool's check a package to refuse.
    PackFile(xs1, badSum, unchecked);
    const QString out = work.filePath("out.sfw");
    const std::string fifoPath = fifo.toStdString();
    struct Case {
        const char* name;
        QStringList arguments;
        int exitCode;
        std::string printed; // stdout on success, stderr otherwise
    };
    // Order matters. The failing pack cases run before "pack a sound text" creates out, so their
    // check that out does not exist holds. "check what it packed" then reads the package made by
    // the case just before it.
    const Case cases[] = {
        {"pack a FIFO", {"pack", fifo, out}, 1,
         "servoprog-pack: \"" + fifoPath + "\" is not a package text: it is not a regular file.\n"},
        {"pack /dev/zero", {"pack", "/dev/zero", out}, 1,
         "servoprog-pack: \"/dev/zero\" is not a package text: it is not a regular file.\n"},
        {"pack a missing text", {"pack", work.filePath("absent.txt"), out}, 1,
         "servoprog-pack: Cannot open the text \"" + work.filePath("absent.txt").toStdString() + "\": no such file.\n"},
        {"unpack a FIFO", {"unpack", fifo, out}, 1,
         "servoprog-pack: \"" + fifoPath + "\" is not a firmware package: it is not a regular file.\n"},
        {"check a FIFO", {"check", fifo}, 1,
         "servoprog-pack: \"" + fifoPath + "\" is not a firmware package: it is not a regular file.\n"},
        {"pack a bad checksum", {"pack", badSum, out}, 1,
         "servoprog-pack: The text \"" + badSum.toStdString() +
             "\" cannot be packed: line 3: the checksum is F3, the record needs F2.\n"},
        {"pack without @", {"pack", noMarker, out}, 1,
         "servoprog-pack: The text \"" + noMarker.toStdString() + "\" cannot be packed: line 1: the header line has no \"@\".\n"},
        {"check a package the update refuses", {"check", unchecked}, 1,
         "servoprog-pack: The firmware package \"" + unchecked.toStdString() +
             "\" cannot be used: line 3: the checksum is F3, the record needs F2.\n"},
        {"check without a file", {"check"}, 2, ""},
        {"pack a sound text", {"pack", good, out}, 0, ""},
        {"check what it packed", {"check", out}, 0,
         out.toStdString() + ": the package can be used: module SP850, model id 8501, 2 frames\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcess tool;
        // SERVOPROG_PACK names the program to run, and the arguments come from the case.
        tool.start(QStringLiteral(SERVOPROG_PACK), c.arguments);
        // The 30-second limit turns a tool blocked on a FIFO into a test failure rather than a
        // hang.
        ASSERT_TRUE(tool.waitForFinished(30000)) << "servoprog-pack did not end";
        EXPECT_EQ(tool.exitCode(), c.exitCode);
        // Success prints to stdout and failure to stderr, as the Case field notes.
        const QByteArray printed = c.exitCode == 0 ? tool.readAllStandardOutput() : tool.readAllStandardError();
        // Exit code 2, for a check without a file, has no fixed text to compare.
        if (c.exitCode != 2) {
            EXPECT_EQ(printed.toStdString(), c.printed);
        }
        // Nothing is made of a refused input.
        if (c.exitCode != 0) {
            // A refused pack must not leave out behind.
            EXPECT_FALSE(QFileInfo::exists(out) && c.arguments.first() == "pack");
        }
        EXPECT_EQ(leftovers(), QStringList());
    }
}
#endif

TEST(DemoPackage, FitsTheSimulatedServoAndHoldsValidRecords)
{
    // Cleared so that the demo package is read with the built-in key.
    qunsetenv(kKeySetting);
    TXAes xs1;
    const std::optional<QStringList> lines = LoadPackageLines(xs1, QStringLiteral(SERVOPROG_DEMO_PACKAGE));
    ASSERT_TRUE(lines.has_value());
    const PackageHeader header = ParsePackageHeader(*lines);
    EXPECT_TRUE(header.hasMarker);
    EXPECT_EQ(header.modelId, SimServo::family850().modelId);
    EXPECT_EQ(header.moduleName, "SP850");

    RandomBytes random(1);
    int erases = 0;
    int records = 0;
    for (const PackageFrame& f : BuildPackageFrames(*lines, random)) {
        // Erase frames are only counted. Every other frame is checked as a record.
        if (f.kind == FrameKind::Erase) {
            ++erases;
            continue;
        }
        ++records;
        // Byte 1 holds the data count. Bytes 1 through count + 4, plus expectedReply, must sum to
        // zero modulo 256.
        const int count = f.frame[1];
        ASSERT_LE(count, 16) << "line " << f.line;
        int sum = f.expectedReply;
        for (int i = 1; i <= count + 4; ++i)
            sum += f.frame[static_cast<std::size_t>(i)];
        EXPECT_EQ(sum & 0xFF, 0) << "checksum of line " << f.line;
    }
    // Both kinds must appear, so a package that yields no frames of one kind fails.
    EXPECT_GT(erases, 0);
    EXPECT_GT(records, 0);
}

} // namespace
