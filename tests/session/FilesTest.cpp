#include "link/Protocol.h"
#include "tests/session/SimSession.h"
#include "tests/support/Files.h"

#include <QDir>
#include <QTemporaryDir>

#include <csignal>
#include <stdexcept>
#ifndef _WIN32
#include <sys/resource.h>
#endif
#include <sys/stat.h>

namespace {

// A connected adapter; the servo is there once the test polls.
class Files : public SimSession {
protected:
    void identifyServo()
    {
        adapter->servo = SimServo::family850();
        session.poll();
        log.clear();
        blocksShown.clear();
    }
    // Saves with a front end whose settings are travel 150 in byte 4; notes what it was given.
    void save(const QString& path)
    {
        session.saveConfig(path, [this](Family family, ParamBlockBytes& block) {
            storedFamilies.push_back(family);
            storedFrom.push_back(block);
            block[4] = 150;
        });
    }
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
    SimAdapter* adapter = connectServo(std::nullopt);
    std::vector<Family> storedFamilies;
    std::vector<ParamBlockBytes> storedFrom;
};

TEST_F(Files, SaveBeforeAnyWriteOrOpenHasZerosBesideTheSettings)
{
    identifyServo();
    save(file("first.svo"));
    EXPECT_EQ(storedFamilies, std::vector<Family>{Family::Full850});
    EXPECT_EQ(storedFrom, std::vector<ParamBlockBytes>{ParamBlockBytes{}});
    ParamBlockBytes expected{};
    expected[4] = 150;
    EXPECT_EQ(fileBytes(file("first.svo")), QByteArray(reinterpret_cast<const char*>(expected.data()), kParamBlockSize));
    EXPECT_EQ(session.block(), expected);
    EXPECT_TRUE(log.isEmpty()); // nothing appended
}

TEST_F(Files, OpenShowsTheBlockOfTheServosFamily)
{
    identifyServo();
    save(file("a.svo"));
    session.openConfig(file("a.svo"));
    ASSERT_EQ(blocksShown.size(), 1U);
    EXPECT_EQ(blocksShown[0].first, Family::Full850);
    EXPECT_EQ(blocksShown[0].second[4], 150);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(Files, ShortFileReplacesOnlyItsBytes)
{
    identifyServo();
    session.write([](Family, ParamBlockBytes&) {}); // fills the shared block from the servo
    const ParamBlockBytes before = session.block();
    QByteArray ten(10, 0);
    ten[4] = 42;
    writeFileBytes(file("ten.svo"), ten);
    session.openConfig(file("ten.svo"));
    ParamBlockBytes expected = before;
    std::fill(expected.begin(), expected.begin() + 10, 0);
    expected[4] = 42;
    EXPECT_EQ(session.block(), expected);
    ASSERT_EQ(blocksShown.size(), 1U);
    EXPECT_EQ(blocksShown[0].second, expected);
}

TEST_F(Files, OpenWithoutAFamilyShowsNothingButSaveWritesTheBytesBack)
{
    QByteArray bytes(kParamBlockSize, 0);
    for (int i = 0; i < kParamBlockSize; ++i)
        bytes[i] = static_cast<char>(i * 3 + 1);
    writeFileBytes(file("in.svo"), bytes);
    session.openConfig(file("in.svo"));
    EXPECT_TRUE(blocksShown.empty());
    save(file("out.svo"));
    EXPECT_TRUE(storedFamilies.empty());
    EXPECT_EQ(fileBytes(file("out.svo")), bytes);
}

// What cannot be a configuration file is refused with the reason, and changes nothing: an empty
// file, one longer than a block, a folder, and a FIFO, whose read would block.
TEST_F(Files, OpenRefusesWhatIsNoConfigurationFile)
{
    identifyServo();
    session.write([](Family, ParamBlockBytes&) {}); // fills the shared block from the servo
    const ParamBlockBytes before = session.block();
    writeFileBytes(file("empty.svo"), {});
    writeFileBytes(file("long.svo"), QByteArray(kParamBlockSize + 1, 'x'));
    QDir(dir.path()).mkdir(QStringLiteral("folder.svo"));
#ifdef _WIN32
    // Windows has no FIFO in its file system: a folder takes its place.
    QDir(dir.path()).mkdir(QStringLiteral("fifo.svo"));
#else
    ASSERT_EQ(::mkfifo(QFile::encodeName(file("fifo.svo")).constData(), 0600), 0);
#endif
    const std::pair<const char*, const char*> rows[] = {
        {"empty.svo", "the file is empty."},
        {"long.svo", "it is longer than the 95 bytes of a configuration file."},
        {"folder.svo", "it is not a regular file."},
        {"fifo.svo", "it is not a regular file."},
    };
    for (const auto& [name, why] : rows) {
        SCOPED_TRACE(name);
        try {
            session.openConfig(file(name));
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(QString::fromStdString(e.what()), QStringLiteral("Cannot open file %1: %2").arg(file(name), why));
        }
        EXPECT_EQ(session.block(), before);
        EXPECT_TRUE(blocksShown.empty());
    }
}

TEST_F(Files, UnreadableOrUnwritableFilesThrowTheUsersMessage)
{
    const QString missing = file("missing.svo");
    try {
        session.openConfig(missing);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromStdString(e.what()), QStringLiteral("Cannot open file ") + missing +
                                                        QStringLiteral(": No such file or directory."));
    }
    EXPECT_EQ(session.block(), ParamBlockBytes{});
    EXPECT_TRUE(blocksShown.empty());

    const QString nowhere = file("no/such/folder/x.svo");
    try {
        save(nowhere);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(QString::fromStdString(e.what()), QStringLiteral("Cannot create file ") + nowhere);
    }
    EXPECT_TRUE(storedFamilies.empty());
}

// A file size limit stands in for a full disk; Windows has none.
#ifndef _WIN32
TEST_F(Files, FailedSaveKeepsTheOldFile)
{
    identifyServo();
    const QByteArray old(kParamBlockSize, 'o');
    writeFileBytes(file("old.svo"), old);

    // A disk that fills up during the write: files may not grow past 16 bytes.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString message;
    try {
        save(file("old.svo"));
    } catch (const std::runtime_error& e) {
        message = QString::fromStdString(e.what());
    }
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(message, QStringLiteral("Cannot create file ") + file("old.svo"));
    EXPECT_EQ(fileBytes(file("old.svo")), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.svo"});
}
#endif

} // namespace
