#include "link/Protocol.h"
#include "tests/session/SimSession.h"
#include "tests/support/Files.h"

#include <QDir>
#include <QTemporaryDir>

#include <csignal>
#include <stdexcept>
#ifdef _WIN32
#include <windows.h>
#else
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
        pagesShown.clear();
    }
    // The page with travel 150, saved.
    CommandResult save(const QString& path)
    {
        settings::Settings values = session.page().values;
        values.full.travel = 150;
        session.editPage(values);
        return session.saveConfig(path);
    }
    CommandResult open(const QString& path)
    {
        return session.openConfig(path, [this](const settings::OtherModelFile& other) {
            questions << QStringList{other.fileName, other.saved, other.attached}.join(QLatin1Char('|'));
            return answer;
        });
    }
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }

    QTemporaryDir dir;
    SimAdapter* adapter = connectServo(std::nullopt);
    QStringList questions;
    bool answer = false;
};

// SAVE writes the page's values over the block the page came from, whatever is plugged in since;
// OPEN of that file shows the same page.
TEST_F(Files, SaveWritesThePageOverItsBlockAndOpensAsTheSamePage)
{
    identifyServo();
    ParamBlockBytes expected = adapter->servo->memory;
    expected[blk::kTravel] = expected[blk::kTravelCopy] = 150;
    save(file("a.svo"));
    EXPECT_EQ(fileBytes(file("a.svo")), QByteArray(reinterpret_cast<const char*>(expected.data()), kParamBlockSize));
    unplug(adapter);
    save(file("b.svo"));
    EXPECT_EQ(fileBytes(file("b.svo")), fileBytes(file("a.svo")));
    EXPECT_TRUE(log.filter(QStringLiteral("Success")).isEmpty());

    const settings::Settings saved = session.page().values;
    EXPECT_TRUE(open(file("a.svo")).ok());
    ASSERT_EQ(pagesShown.size(), 1U);
    EXPECT_TRUE(pagesShown[0].values.sameInForce(saved));
    EXPECT_EQ(pagesShown[0].block, expected);
    EXPECT_EQ(pagesShown[0].source.origin, PageOrigin::File);
    EXPECT_EQ(pagesShown[0].source.fileName, QStringLiteral("a.svo"));
    EXPECT_TRUE(questions.isEmpty());
}

// What cannot be a configuration file is refused with the reason and changes nothing: an empty,
// short or long file, a folder, a FIFO (whose read would block), a name that is no text, and
// settings out of range.
TEST_F(Files, OpenRefusesWhatIsNoConfigurationFile)
{
    identifyServo();
    const Page before = session.page();
    ParamBlockBytes badName = adapter->servo->memory;
    badName[blk::kName + 1] = 0x07;
    ParamBlockBytes badDamping = adapter->servo->memory;
    PutWord(badDamping, blk::kDriveSets[0].damping, 5000);
    writeFileBytes(file("empty.svo"), {});
    writeFileBytes(file("short.svo"), QByteArray(10, 0));
    writeFileBytes(file("long.svo"), QByteArray(kParamBlockSize + 1, 'x'));
    writeFileBytes(file("name.svo"), QByteArray(reinterpret_cast<const char*>(badName.data()), kParamBlockSize));
    writeFileBytes(file("range.svo"), QByteArray(reinterpret_cast<const char*>(badDamping.data()), kParamBlockSize));
    QDir(dir.path()).mkdir(QStringLiteral("folder.svo"));
#ifdef _WIN32
    // Windows has no FIFO in its file system: a folder takes its place.
    QDir(dir.path()).mkdir(QStringLiteral("fifo.svo"));
#else
    ASSERT_EQ(::mkfifo(QFile::encodeName(file("fifo.svo")).constData(), 0600), 0);
#endif
    const std::pair<const char*, const char*> rows[] = {
        {"empty.svo", "the file is empty."},
        {"short.svo", "it has 10 bytes, a configuration file has exactly 95."},
        {"long.svo", "it is longer than the 95 bytes of a configuration file."},
        {"folder.svo", "it is not a regular file."},
        {"fifo.svo", "it is not a regular file."},
        {"name.svo", "name: byte 65 is 0x07"},
        {"range.svo", "damping"},
    };
    for (const auto& [name, why] : rows) {
        SCOPED_TRACE(name);
        const CommandResult refused = open(file(name));
        EXPECT_EQ(refused.status, CommandStatus::Refused);
        EXPECT_TRUE(refused.reason.english().contains(file(name))) << refused.reason.english().toStdString();
        EXPECT_TRUE(refused.reason.english().contains(QLatin1String(why))) << refused.reason.english().toStdString();
        EXPECT_TRUE(pagesShown.empty());
        EXPECT_EQ(session.page().block, before.block);
    }
}

// A file whose name names another model than the servo attached is shown only after a yes.
TEST_F(Files, OpenAsksBeforeShowingAnotherModelsFile)
{
    identifyServo();
    ParamBlockBytes other = adapter->servo->memory;
    std::copy_n("SP*855\0\0", 8, other.begin() + blk::kName);
    writeFileBytes(file("x.svo"), QByteArray(reinterpret_cast<const char*>(other.data()), kParamBlockSize));
    EXPECT_EQ(open(file("x.svo")).status, CommandStatus::Declined);
    EXPECT_EQ(questions, QStringList{"x.svo|SP 855|SP 850"});
    EXPECT_TRUE(pagesShown.empty());
    answer = true;
    EXPECT_TRUE(open(file("x.svo")).ok());
    ASSERT_EQ(pagesShown.size(), 1U);
    EXPECT_EQ(pagesShown[0].block, other);

    // With no servo attached there is nothing to compare with.
    unplug(adapter);
    questions.clear();
    EXPECT_TRUE(open(file("x.svo")).ok());
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(Files, UnreadableOrUnwritableFilesAreRefusedWithTheUsersMessage)
{
    const QString missing = file("missing.svo");
#ifdef _WIN32
    // The system's own text, which differs between Windows versions and Wine, with one full stop.
    EXPECT_EQ(open(missing).reason.english(),
              QStringLiteral("Cannot open file ") + missing + QStringLiteral(": ") + qt_error_string(ERROR_FILE_NOT_FOUND));
#else
    EXPECT_EQ(open(missing).reason.english(),
              QStringLiteral("Cannot open file ") + missing + QStringLiteral(": No such file or directory."));
#endif
    EXPECT_TRUE(pagesShown.empty());

    const QString nowhere = file("no/such/folder/x.svo");
    EXPECT_EQ(save(nowhere).reason.english(), QStringLiteral("Cannot create file ") + nowhere);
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
    const QString message = save(file("old.svo")).reason.english();
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(message, QStringLiteral("Cannot create file ") + file("old.svo"));
    EXPECT_EQ(fileBytes(file("old.svo")), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.svo"});
}
#endif

} // namespace
