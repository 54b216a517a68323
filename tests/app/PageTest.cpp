// The settings page as the window shows it: what READ and a plug-in found, the receiver boxes,
// servos whose settings cannot be edited here, and a servo lost for one poll.
#include "common/StatusLines.h"
#include "link/Protocol.h"
#include "tests/app/SimWindow.h"
#include "tests/support/QtEnvironment.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class PageView : public ::testing::Test {
protected:
    PageView()
    {
        adapter->mode = proto::kModeServo;
        sim.start();
        sim.holdPoll();
    }

    TForm1& form() { return sim.form(); }
    const TForm1::Controls& ui() { return form().controls(); }
    void poll() { form().tmr1Timer(); }
    std::uint8_t receiverBits() const
    {
        return adapter->servo->memory[blk::kFlags] & (blk::kFlagNarrowBand | blk::kFlagSsr);
    }

    SimWindow sim;
    SimAdapter* adapter = sim.jv1.plugAdapter();
};

// READ sets both receiver boxes from the block whatever the page showed before, and the next
// WRITE keeps the servo's receiver mode (both bits: Narrow Band alone).
TEST_F(PageView, ReadShowsTheServosReceiverModeWhateverWasTickedBefore)
{
    constexpr std::uint8_t nb = blk::kFlagNarrowBand;
    constexpr std::uint8_t ssr = blk::kFlagSsr;
    const std::uint8_t priors[] = {0, nb, ssr};
    const std::pair<std::uint8_t, std::uint8_t> servos[] = {{0, 0}, {nb, nb}, {ssr, ssr}, {nb | ssr, nb}};
    adapter->servo = SimServo::family850();
    poll();
    for (const std::uint8_t prior : priors) {
        for (const auto& [bits, written] : servos) {
            SCOPED_TRACE(testing::Message() << "ticked " << int(prior) << ", servo " << int(bits));
            ui().ckNB->setChecked(false);
            ui().ckSSR->setChecked(false);
            if (prior != 0)
                (prior == nb ? ui().ckNB : ui().ckSSR)->setChecked(true);
            adapter->servo->memory[blk::kFlags] =
                static_cast<std::uint8_t>((adapter->servo->memory[blk::kFlags] & ~(nb | ssr)) | bits);
            adapter->servo->memory[blk::kTravel] = 100;
            form().imgReadClick();
            EXPECT_EQ(ui().ckNB->isChecked(), (bits & nb) != 0);
            EXPECT_EQ(ui().ckSSR->isChecked(), bits == ssr);
            EXPECT_EQ(ui().ckNB->isEnabled(), bits != ssr);
            EXPECT_EQ(ui().ckSSR->isEnabled(), (bits & nb) == 0);
            EXPECT_EQ(ui().rztrAngle->value(), 100);
            form().img5Click();
            EXPECT_EQ(sim.log().last(), lines::kWriteDone);
            EXPECT_EQ(receiverBits(), written);
            EXPECT_EQ(adapter->servo->memory[blk::kTravel], 100);
        }
    }
}

// Ticking a receiver box and clearing it again gives the travel back when the slider did not
// move in between: WRITE then stores the travel READ found.
TEST_F(PageView, ReceiverBoxRoundTripsKeepTheTravel)
{
    struct Case {
        const char* box;
        int travel;
        int rescaled;
    };
    const Case cases[] = {{"ckSSR", 100, 40}, {"ckNB", 255, 127}, {"ckNB", 1, 1}};
    adapter->servo = SimServo::family850();
    poll();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.box);
        adapter->servo->memory[blk::kTravel] = static_cast<std::uint8_t>(c.travel);
        form().imgReadClick();
        auto* box = form().findChild<QCheckBox*>(QLatin1String(c.box));
        box->click();
        EXPECT_EQ(ui().rztrAngle->value(), c.rescaled);
        box->click();
        EXPECT_EQ(ui().rztrAngle->value(), c.travel);
        form().img5Click();
        EXPECT_EQ(adapter->servo->memory[blk::kTravel], c.travel);
    }
}

// The compact page's labels show their values when a servo's settings are shown, also where a
// slider kept its position.
TEST_F(PageView, CompactLabelsShowTheirValues)
{
    SimServo servo = SimServo::family855();
    servo.memory[blk::kCompactPwm] = 100;
    servo.memory[blk::kCompactProtectionTime] = 60;
    adapter->servo = servo;
    poll();
    EXPECT_EQ(ui().cxpgcntrl1->currentWidget(), ui().cxtbsht4);
    EXPECT_EQ(ui().lbl13->text(), QStringLiteral("PWM Power: ") + QLocale().toString(39.2, 'f', 1) + QStringLiteral(" %"));
    EXPECT_EQ(ui().lbl12->text(), QStringLiteral("ProPTL: ") + QLocale().toString(6.0, 'f', 1) + QStringLiteral(" s"));
    EXPECT_EQ(ui().pageSource->text(), QStringLiteral("Settings shown: from servo"));
}

// A servo the page cannot edit shows no settings; WRITE, SAVE and DEFAULT say why and send
// nothing.
TEST_F(PageView, ServosWithoutAPageShowNoSettings)
{
    SimServo otherFirmware = SimServo::family855();
    otherFirmware.version = {0x02, 0x09, 0x01};
    const std::pair<SimServo, const char*> servos[] = {
        {SimServo::family760(), "SP 760 (version V010E00)"},
        {otherFirmware, "SP 855 (version V020901)"},
    };
    // A folder that does not exist on any system, so that the save could not happen either.
    const QTemporaryDir dir;
    const QString nowhere = dir.filePath(QStringLiteral("no/such/folder/x.svo"));
    for (const auto& [servo, model] : servos) {
        SCOPED_TRACE(model);
        adapter->servo = SimServo::family850();
        poll();
        ui().rztrAngle->setValue(77);
        adapter->servo = servo;
        form().imgReadClick();
        const QString line = lines::NoSettingsPage(QLatin1String(model));
        EXPECT_EQ(sim.log().last(), line);
        EXPECT_EQ(ui().cxpgcntrl1->currentWidget(), ui().noSettingsPage);
        EXPECT_EQ(ui().noSettingsNote->text(), line);
        poll();
        EXPECT_EQ(ui().cxpgcntrl1->currentWidget(), ui().noSettingsPage);
        const ParamBlockBytes memory = adapter->servo->memory;
        const std::size_t received = adapter->received.size();
        form().img5Click();
        EXPECT_EQ(sim.log().last(), line);
        form().vgcrnrbtnCornerButton9Click();
        EXPECT_EQ(sim.log().last(), line);
        QString message;
        withModals([this] { form().imgSaveClick(); },
                   {chooseFile(nowhere), answerMessage(&message)});
        EXPECT_EQ(message, line);
        EXPECT_EQ(adapter->received.size(), received);
        EXPECT_EQ(adapter->servo->memory, memory);
    }
}

// The same servo back after one lost poll keeps the user's edits; a changed block, or another
// servo, is shown afresh.
TEST_F(PageView, EditsSurviveAServoLostForOnePoll)
{
    adapter->servo = SimServo::family850();
    poll();
    ui().rztrAngle->setValue(77);
    const auto glitch = [this](const std::function<void(SimServo&)>& change) {
        std::optional<SimServo> servo = adapter->servo;
        adapter->servo.reset();
        poll();
        change(*servo);
        adapter->servo = servo;
        poll();
    };
    glitch([](SimServo&) {});
    EXPECT_EQ(ui().rztrAngle->value(), 77);
    EXPECT_EQ(sim.log().mid(sim.log().size() - 3),
              (QStringList{lines::kServoRemove, lines::kServoPlugIn, lines::kPageKept}));
    form().img5Click();
    EXPECT_EQ(adapter->servo->memory[blk::kTravel], 77);

    ui().rztrAngle->setValue(66);
    glitch([](SimServo& servo) { servo.memory[blk::kNeutral] = 140; });
    EXPECT_EQ(ui().rztrAngle->value(), 77);
    EXPECT_EQ(ui().rztrNeutral->value(), 12);
    EXPECT_EQ(sim.log().last(), lines::kServoPlugIn);

    ui().rztrAngle->setValue(66);
    glitch([](SimServo& servo) { servo = SimServo::family850(); servo.setName("OTHER"); });
    EXPECT_EQ(ui().rztrAngle->value(), 120);
    EXPECT_EQ(sim.log().last(), lines::kServoPlugIn);
}

} // namespace
