#include "link/Protocol.h"
#include "tests/support/QtEnvironment.h"
#include "tests/app/SimWindow.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

class Files : public ::testing::Test {
protected:
    Files()
    {
        adapter->mode = proto::kModeServo;
        sim.start();
        sim.holdPoll();
    }

    void identifyServo()
    {
        adapter->servo = SimServo::family850();
        form().tmr1Timer();
    }
    void save(const QString& path) { withModals([this] { form().imgSaveClick(); }, {chooseFile(path)}); }
    void open(const QString& path) { withModals([this] { form().imgOpenClick(); }, {chooseFile(path)}); }
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }
    TForm1& form() { return sim.form(); }

    QTemporaryDir dir;
    SimWindow sim;
    SimAdapter* adapter = sim.jv1.plugAdapter();
};

TEST_F(Files, SaveBeforeAnyWriteOrOpenHasZerosBesideTheEditorsFields)
{
    identifyServo();
    save(file("first.svo"));
    const QByteArray bytes = contents(file("first.svo"));
    ASSERT_EQ(bytes.size(), kParamBlockSize);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[4]), adapter->servo->memory[4]);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[18]), adapter->servo->memory[18]);
    for (int reserved : {7, 8, 9, 13, 14, 16, 20, 38, 48, 49, 50, 64, 71, 94})
        EXPECT_EQ(bytes[reserved], 0) << reserved;
    EXPECT_EQ(sim.log().size(), 3); // nothing appended
}

TEST_F(Files, SaveThenOpenGivesTheSettingsBack)
{
    identifyServo();
    form().controls().rztrAngle->setValue(150);
    save(file("a.svo"));
    form().controls().rztrAngle->setValue(10);
    open(file("a.svo"));
    EXPECT_EQ(form().controls().rztrAngle->value(), 150);
    // The name typed is used as it is: no extension is added.
    save(file("plain"));
    EXPECT_TRUE(QFile::exists(file("plain")));
}

TEST_F(Files, ShortFileReplacesOnlyItsBytes)
{
    identifyServo();
    form().img5Click(); // fills the shared block from the servo
    const ParamBlockBytes before = form().session().block();
    QByteArray ten(10, 0);
    ten[4] = 42;
    writeFile(file("ten.svo"), ten);
    open(file("ten.svo"));
    ParamBlockBytes expected = before;
    std::fill(expected.begin(), expected.begin() + 10, 0);
    expected[4] = 42;
    EXPECT_EQ(form().session().block(), expected);
    EXPECT_EQ(form().controls().rztrAngle->value(), 42);
}

TEST_F(Files, OpenWithoutAFamilyChangesNoControlButSaveWritesTheBytesBack)
{
    QByteArray bytes(kParamBlockSize, 0);
    for (int i = 0; i < kParamBlockSize; ++i)
        bytes[i] = static_cast<char>(i * 3 + 1);
    writeFile(file("in.svo"), bytes + QByteArray("trailing bytes are not read"));
    const int travel = form().controls().rztrAngle->value();
    open(file("in.svo"));
    EXPECT_EQ(form().controls().rztrAngle->value(), travel);
    save(file("out.svo"));
    EXPECT_EQ(contents(file("out.svo")), bytes);
}

TEST_F(Files, CancellingChangesNothing)
{
    identifyServo();
    writeFile(file("keep.svo"), QByteArray(kParamBlockSize, 7));
    const QStringList log = sim.log();
    withModals([this] { form().imgOpenClick(); }, {cancelDialog()});
    withModals([this] { form().imgSaveClick(); }, {cancelDialog()});
    EXPECT_EQ(form().session().block(), ParamBlockBytes{});
    EXPECT_EQ(sim.log(), log);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.svo"});
}

TEST_F(Files, OpenOffersConfigurationFilesFirst)
{
    QFileDialog* dialog = form().controls().dlgOpen1;
    dialog->selectNameFilter(dialog->nameFilters().at(1));
    withModals([this] { form().imgOpenClick(); },
               {[](QWidget* modal) {
                   auto* d = qobject_cast<QFileDialog*>(modal);
                   ASSERT_NE(d, nullptr);
                   EXPECT_EQ(d->selectedNameFilter(), QStringLiteral("Servo config file(*.svo)"));
                   d->reject();
               }});
}

TEST_F(Files, UnreadableOrUnwritableFilesShowTheError)
{
    QString message;
    const QString missing = file("missing.svo");
    withModals([this] { form().imgOpenClick(); }, {chooseFile(missing), answerMessage(&message)});
    EXPECT_EQ(message, QStringLiteral("Cannot open file ") + missing);
    EXPECT_EQ(form().session().block(), ParamBlockBytes{});

    const QString nowhere = file("no/such/folder/x.svo");
    withModals([this] { form().imgSaveClick(); }, {chooseFile(nowhere), answerMessage(&message)});
    EXPECT_EQ(message, QStringLiteral("Cannot create file ") + nowhere);
}

TEST_F(Files, FailedSaveKeepsTheOldFile)
{
    identifyServo();
    const QByteArray old(kParamBlockSize, 'o');
    writeFile(file("old.svo"), old);

    // A disk that fills up during the write: files may not grow past 16 bytes.
    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    QString message;
    withModals([this] { form().imgSaveClick(); },
               {chooseFile(file("old.svo")), answerMessage(nullptr, QMessageBox::Yes), answerMessage(&message)});
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);

    EXPECT_EQ(message, QStringLiteral("Cannot create file ") + file("old.svo"));
    EXPECT_EQ(contents(file("old.svo")), old);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"old.svo"});
}

} // namespace
