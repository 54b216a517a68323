#include "link/Protocol.h"
#include "tests/support/QtEnvironment.h"
#include "tests/app/SimWindow.h"
#include "tests/support/Files.h"

#include <QDir>
#include <QFileDialog>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FileDialogs : public ::testing::Test {
protected:
    FileDialogs()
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

TEST_F(FileDialogs, SaveBeforeAnyWriteOrOpenHasZerosBesideTheEditorsFields)
{
    identifyServo();
    save(file("first.svo"));
    const QByteArray bytes = fileBytes(file("first.svo"));
    ASSERT_EQ(bytes.size(), kParamBlockSize);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[4]), adapter->servo->memory[4]);
    EXPECT_EQ(static_cast<std::uint8_t>(bytes[18]), adapter->servo->memory[18]);
    for (int reserved : {7, 8, 9, 13, 14, 16, 20, 38, 48, 49, 50, 64, 71, 94})
        EXPECT_EQ(bytes[reserved], 0) << reserved;
    EXPECT_EQ(sim.log().size(), 3); // nothing appended
}

TEST_F(FileDialogs, SaveThenOpenGivesTheSettingsBack)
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

TEST_F(FileDialogs, CancellingChangesNothing)
{
    identifyServo();
    writeFileBytes(file("keep.svo"), QByteArray(kParamBlockSize, 7));
    const QStringList log = sim.log();
    withModals([this] { form().imgOpenClick(); }, {cancelDialog()});
    withModals([this] { form().imgSaveClick(); }, {cancelDialog()});
    EXPECT_EQ(form().session().block(), ParamBlockBytes{});
    EXPECT_EQ(sim.log(), log);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.svo"});
}

TEST_F(FileDialogs, OpenOffersConfigurationFilesFirst)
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

TEST_F(FileDialogs, UnreadableOrUnwritableFilesShowTheError)
{
    QString message;
    const QString missing = file("missing.svo");
    withModals([this] { form().imgOpenClick(); }, {chooseFile(missing), answerMessage(&message)});
    EXPECT_EQ(message, QStringLiteral("Cannot open file ") + missing + QStringLiteral(": No such file or directory."));

    const QString nowhere = file("no/such/folder/x.svo");
    withModals([this] { form().imgSaveClick(); }, {chooseFile(nowhere), answerMessage(&message)});
    EXPECT_EQ(message, QStringLiteral("Cannot create file ") + nowhere);
}

} // namespace
