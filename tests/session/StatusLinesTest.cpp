/*
 * Checks that every fixed status-log line has its exact text, that the helpers building the
 * variable lines format them as shown, and that the list of fixed lines matches the table. It also
 * checks how `IsKnown` and `IsProgress` sort arbitrary lines. Texts are compared character for
 * character, so punctuation, spacing and error numbers are all pinned here.
 */
#include "common/StatusLines.h"

#include <gtest/gtest.h>

#include <set>

// Users, their scripts and their support know the status log by these very texts; every other
// test names them through the table, so this is where a changed character shows.
TEST(StatusLines, TextsAreExactlyTheLogsOwn)
{
    // The pairs hold references to the constants, so each check reads the constant itself. Some
    // errors share their wording and differ only in the number, such as 01 and 02 or 03 and 04;
    // the number is the only thing telling those log lines apart.
    const std::pair<const QString&, const char*> texts[] = {
        {lines::kAdapterPlugIn, "Adapter plug-in!"},
        {lines::kAdapterRemove, "Adapter remove!"},
        {lines::kInitialRead, "Initial read parameter!"},
        {lines::kServoPlugIn, "Servo plug-in!"},
        {lines::kServoRemove, "Servo remove!"},
        {lines::kReadNoAdapter, "Error 01:Please check connect of module!"},
        {lines::kReadNoServo, "Error 02:Please check connect of module!"},
        {lines::kReadFailed, "Error 03:Can't read parameter!"},
        {lines::kReadDone, "Success read parameter!"},
        {lines::kWriteReadFailed, "Error 04:Can't read parameter!"},
        {lines::kWriteNoAdapter, "Error 05:Please check connect or module"},
        {lines::kWriteFailed, "Error 06:Can't write parameter!"},
        {lines::kWriteOtherServo, "Error 07:Another servo is connected, please READ first."},
        {lines::kWriteDone, "Success write parameter!"},
        {lines::kDefaultDone, "Success to default!"},
        {lines::kDefaultFailed, "Error! Can't set default!"},
        {lines::kUpdateNoAdapter, "Error :Please check connect of module!"},
        {lines::kUpdateNotConnected, "Error Update,please check connect."},
        {lines::kBootVersionError, "Boot Version:ERROR!"},
        {lines::kBootVersionTooOld, "Boot Version is too old, Can't update.Please use v1.1 software to update."},
        {lines::kBootMaskFailed, "Error Update-01 please check connect."},
        {lines::kPackageOtherModel, "Error 1030:Firmware is incorrect."},
        {lines::kPackageOtherModelName, "Error 1031:Firmware is incorrect."},
        {lines::kUpdateDeclined, "Error 1032:Firmware upgrade is terminated."},
        {lines::kUpdating, "Update....Don't Remove device!"},
        {lines::kEraseFailed, "Error Update-02 Erase error."},
        {lines::kWriteFrameFailed, "Error Update-02 Write error."},
        {lines::kUpdateDone, "Success Update!"},
        {lines::kDefaultNotRecorded,
         "DEFAULT not sent: the servo's settings could not be read first, so it could not be undone."},
        {lines::kPageKept, "Same servo with the same settings: your edits on the page are kept."},
    };
    // Each constant must equal its literal exactly. For example, Error 05 reads "or module" and
    // ends without '!', and the check holds it as is.
    for (const auto& [line, text] : texts)
        EXPECT_EQ(line, QLatin1String(text));
    // The adapter's product text follows "Info:" unchanged.
    EXPECT_EQ(lines::AdapterInfo(QStringLiteral("USB Servo Programmer 1.2")),
              QLatin1String("Info:USB Servo Programmer 1.2"));
    EXPECT_EQ(lines::BootVersion(QStringLiteral("V1.3")), QLatin1String("Boot Version:V1.3"));
    // The reply byte is shown as "0x" with two lowercase hex digits and the line number in
    // decimal, so 0x0a and 17 give "-->0x0a at 17 line".
    EXPECT_EQ(lines::FrameRefused(0x0a, 17), QLatin1String("-->0x0a at 17 line"));
    // The percentage is the bare number followed by '%', with no padding: 7 gives "7%".
    EXPECT_EQ(lines::Progress(7), QLatin1String("7%"));

    // The list of every fixed line holds each of them once.
    const std::set<QString> fixed(lines::kFixed.begin(), lines::kFixed.end());
    // The set collapses repeats, so its size equals the table's 30 entries only if `kFixed` names
    // 30 distinct lines. Together with the count check below, this makes `kFixed` cover exactly
    // the table's lines.
    EXPECT_EQ(fixed.size(), std::size(texts));
    // Streaming the literal names which line failed.
    for (const auto& [line, text] : texts)
        EXPECT_EQ(fixed.count(line), 1u) << text;
}

// The fuzzers and the random users check every line the log shows against the table.
TEST(StatusLines, KnownLinesAreTheTablesWhateverTheyName)
{
    // Each row says whether `IsKnown` and whether `IsProgress` should accept the line.
    const struct {
        const char* line;
        bool known;
        bool progress;
    } rows[] = {
        {"Servo plug-in!", true, false},
        {"Info:USB Servo Programmer 1.2", true, false},
        {"Info:", false, false},
        {"Boot Version:V1.3", true, false},
        {"Boot Version:V1.", false, false},
        {"-->0x0a at 17 line", true, false},
        {"-->0xZZ at 17 line", false, false},
        {"SP 760: this model's settings cannot be edited here.", true, false},
        {": this model's settings cannot be edited here.", false, false},
        {"7%", false, true},
        {"100%", false, false},
        {"Servo plug-in! ", false, false},
    };
    // A formatted line counts only with its variable part complete: "Info:" alone, "V1.", non-hex
    // "0xZZ" and a missing model name are all unknown. A trailing space also makes a line unknown.
    // "7%" is progress but not a known line, while "100%" is neither.
    for (const auto& row : rows) {
        EXPECT_EQ(lines::IsKnown(QLatin1String(row.line)), row.known) << row.line;
        EXPECT_EQ(lines::IsProgress(QLatin1String(row.line)), row.progress) << row.line;
    }
}
