/*
 * Drives the window's OPEN and SAVE handlers through their file dialogs and checks the bytes
 * written, the page shown and what is refused. withModals answers each dialog the click opens in
 * turn. The fixture starts a servo-mode adapter with the poll held, and identifyServo attaches a
 * family-850 servo and polls once so the page has a servo to match. Files live in a temporary
 * folder the fixture owns, and bytesOf turns a parameter block into the exact byte image a
 * configuration file holds.
 */
#include "link/Protocol.h"
#include "tests/support/QtEnvironment.h"
#include "tests/app/SimWindow.h"
#include "tests/support/Files.h"

#include <QDir>
#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QMessageBox>
#include <QSlider>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class FileDialogs : public ::testing::Test {
protected:
    // No servo is attached here; tests that need one call identifyServo or set adapter->servo
    // themselves before polling.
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
    // The click runs inside withModals, which answers the file dialog it opens with the given
    // path.
    void save(const QString& path) { withModals([this] { form().imgSaveClick(); }, {chooseFile(path)}); }
    void open(const QString& path) { withModals([this] { form().imgOpenClick(); }, {chooseFile(path)}); }
    QString file(const char* name) const { return dir.filePath(QLatin1String(name)); }
    TForm1& form() { return sim.form(); }
    static QByteArray bytesOf(const ParamBlockBytes& block)
    {
        // Copies all kParamBlockSize bytes as raw chars, so files compare byte for byte with a
        // block.
        return QByteArray(reinterpret_cast<const char*>(block.data()), kParamBlockSize);
    }

    // Declared before sim, so it is destroyed after the window and the folder outlives every file
    // the window touches.
    QTemporaryDir dir;
    SimWindow sim;
    SimAdapter* adapter = sim.jv1.plugAdapter();
};

// SAVE writes the page's values over the block the page came from: after READ the servo's own
// bytes, after an unplug still the page, after OPEN the file's bytes; OPEN shows the same page.
TEST_F(FileDialogs, SaveWritesThePageOverTheBlockItCameFrom)
{
    identifyServo();
    // READ opens no modal, so the answer list is empty; the page then matches the servo's memory.
    withModals([this] { form().imgReadClick(); }, {});
    form().controls().rztrAngle->setValue(150);
    ParamBlockBytes expected = adapter->servo->memory;
    // Travel and its copy both take the slider value.
    expected[blk::kTravel] = expected[blk::kTravelCopy] = 150;
    save(file("read.svo"));
    EXPECT_EQ(fileBytes(file("read.svo")), bytesOf(expected));

    form().controls().rztrAngle->setValue(130);
    expected[blk::kTravel] = expected[blk::kTravelCopy] = 130;
    // After the unplug the page keeps its last values, and SAVE still writes them over the block
    // READ brought.
    sim.jv1.unplug(adapter);
    SimWindow::settle();
    save(file("unplugged.svo"));
    EXPECT_EQ(fileBytes(file("unplugged.svo")), bytesOf(expected));

    ParamBlockBytes other = expected;
    // Reserved bytes 7, 13, 20, 60 and 94 are set to 0x5A; SAVE after OPEN must keep them, showing
    // SAVE starts from the opened file's bytes.
    for (int reserved : {7, 13, 20, 60, 94})
        other[static_cast<std::size_t>(reserved)] = 0x5A;
    writeFileBytes(file("other.svo"), bytesOf(other));
    open(file("other.svo"));
    EXPECT_EQ(form().controls().pageSource->text(), QStringLiteral("Settings shown: from file other.svo"));
    save(file("again.svo"));
    EXPECT_EQ(fileBytes(file("again.svo")), bytesOf(other));

    // The slider is moved to 10 first, so reading 130 back shows OPEN reloaded the page, and its
    // label follows.
    form().controls().rztrAngle->setValue(10);
    open(file("unplugged.svo"));
    EXPECT_EQ(form().controls().rztrAngle->value(), 130);
    EXPECT_EQ(form().controls().lbl2->text(), QStringLiteral("Travel Range: 130"));
    // The name typed is used as it is: no extension is added.
    save(file("plain"));
    EXPECT_TRUE(QFile::exists(file("plain")));
}

// A block with both receiver bits shows Narrow Band alone, and SAVE stores it alone.
TEST_F(FileDialogs, BothReceiverBitsAreSavedAsNarrowBand)
{
    SimServo servo = SimServo::family850();
    // Both bits are set on the servo itself, and the poll shows only the narrow-band box ticked.
    servo.memory[blk::kFlags] |= blk::kFlagNarrowBand | blk::kFlagSsr;
    adapter->servo = servo;
    form().tmr1Timer();
    EXPECT_TRUE(form().controls().ckNB->isChecked());
    EXPECT_FALSE(form().controls().ckSSR->isChecked());
    save(file("both.svo"));
    const QByteArray bytes = fileBytes(file("both.svo"));
    ASSERT_EQ(bytes.size(), kParamBlockSize);
    // Of the two bits only narrow band survives; the flag byte's other bits are not checked.
    EXPECT_EQ(bytes[blk::kFlags] & (blk::kFlagNarrowBand | blk::kFlagSsr), blk::kFlagNarrowBand);
}

TEST_F(FileDialogs, CancellingChangesNothing)
{
    identifyServo();
    writeFileBytes(file("keep.svo"), QByteArray(kParamBlockSize, 7));
    const QStringList log = sim.log();
    // Snapshot of the page block; both cancelled dialogs must leave it, the log and the folder's
    // single file as they were.
    const ParamBlockBytes page = form().session().page().block;
    withModals([this] { form().imgOpenClick(); }, {cancelDialog()});
    withModals([this] { form().imgSaveClick(); }, {cancelDialog()});
    EXPECT_EQ(form().session().page().block, page);
    EXPECT_EQ(sim.log(), log);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"keep.svo"});
}

// OPEN refuses what is no configuration file of the servo's page, with the reason in a message
// box: the page, the log and the servo stay as they were.
TEST_F(FileDialogs, OpenRefusesShortRandomAndOutOfRangeFiles)
{
    identifyServo();
    form().controls().rztrAngle->setValue(140);
    // A linear congruential generator with a fixed seed gives the same bytes each run, taking bits
    // 16 to 23 of each state.
    ParamBlockBytes random{};
    std::uint32_t x = 12345;
    for (std::uint8_t& byte : random) {
        x = x * 1103515245U + 12345U;
        byte = static_cast<std::uint8_t>(x >> 16);
    }
    ParamBlockBytes outOfRange = adapter->servo->memory;
    // A damping of 5000 in the first drive set is the out-of-range value.
    PutWord(outOfRange, blk::kDriveSets[0].damping, 5000);
    writeFileBytes(file("short.svo"), QByteArray(10, 0));
    writeFileBytes(file("random.svo"), bytesOf(random));
    writeFileBytes(file("range.svo"), bytesOf(outOfRange));
    // Each row pairs a file with words its refusal message must contain.
    const std::pair<const char*, const char*> rows[] = {
        {"short.svo", "it has 10 bytes, a configuration file has exactly 95."},
        {"random.svo", "name: byte"},
        {"range.svo", "damping"},
    };
    const QStringList log = sim.log();
    // Refusals are shown only in message boxes, so neither the log nor the adapter's frame count
    // may change.
    const std::size_t received = adapter->received.size();
    for (const auto& [name, why] : rows) {
        SCOPED_TRACE(name);
        QString message;
        withModals([this] { form().imgOpenClick(); }, {chooseFile(file(name)), answerMessage(&message)});
        EXPECT_TRUE(message.contains(QLatin1String(why))) << message.toStdString();
        // The slider, the session's travel and the page-source label all still show the servo's
        // page with travel 140.
        EXPECT_EQ(form().controls().rztrAngle->value(), 140);
        EXPECT_EQ(form().session().page().values.full.travel, 140);
        EXPECT_EQ(form().controls().pageSource->text(), QStringLiteral("Settings shown: from servo"));
    }
    EXPECT_EQ(sim.log(), log);
    EXPECT_EQ(adapter->received.size(), received);
}

// A file saved from another model is shown only when the user says so.
TEST_F(FileDialogs, OpenAsksBeforeShowingAnotherModelsFile)
{
    identifyServo();
    ParamBlockBytes other = adapter->servo->memory;
    // The 8-byte name field is replaced with another model's name, and travel 33 tells the two
    // pages apart.
    std::copy_n("SP*855\0\0", 8, other.begin() + blk::kName);
    other[blk::kTravel] = 33;
    writeFileBytes(file("x.svo"), bytesOf(other));
    QString question;
    withModals([this] { form().imgOpenClick(); },
               {chooseFile(file("x.svo")), answerMessage(&question, QMessageBox::No)});
    EXPECT_EQ(question, QStringLiteral("x.svo was saved from an SP 855; the servo attached is an SP 850: show it anyway?"));
    // Answering No keeps the servo's page at its travel of 120.
    EXPECT_EQ(form().controls().rztrAngle->value(), 120);
    withModals([this] { form().imgOpenClick(); }, {chooseFile(file("x.svo")), answerMessage(nullptr, QMessageBox::Yes)});
    EXPECT_EQ(form().controls().rztrAngle->value(), 33);
}

TEST_F(FileDialogs, OpenOffersConfigurationFilesFirst)
{
    QFileDialog* dialog = form().controls().dlgOpen1;
    // The second filter is picked beforehand, so the check shows OPEN resets the dialog to the
    // configuration-file filter.
    dialog->selectNameFilter(dialog->nameFilters().at(1));
    withModals([this] { form().imgOpenClick(); },
               {[](QWidget* modal) {
                   auto* d = qobject_cast<QFileDialog*>(modal);
                   ASSERT_NE(d, nullptr);
                   EXPECT_EQ(d->selectedNameFilter(), QStringLiteral("Servo config file(*.svo)"));
                   // Rejecting closes the dialog so withModals can return.
                   d->reject();
               }});
}

TEST_F(FileDialogs, UnreadableOrUnwritableFilesShowTheError)
{
    QString message;
    const QString missing = file("missing.svo");
    withModals([this] { form().imgOpenClick(); }, {chooseFile(missing), answerMessage(&message)});
#ifdef _WIN32
    // The reason is the system's own words, which differ between its versions (and Wine).
    EXPECT_TRUE(message.startsWith(QStringLiteral("Cannot open file ") + missing + QStringLiteral(": "))) << message.toStdString();
#else
    // A file that does not exist gives the open error followed by the system's reason.
    EXPECT_EQ(message, QStringLiteral("Cannot open file ") + missing + QStringLiteral(": No such file or directory."));
#endif

    const QString nowhere = file("no/such/folder/x.svo");
    withModals([this] { form().imgSaveClick(); }, {chooseFile(nowhere), answerMessage(&message)});
    // SAVE into folders that do not exist fails to create the file, and this message carries no
    // reason.
    EXPECT_EQ(message, QStringLiteral("Cannot create file ") + nowhere);
}

} // namespace
