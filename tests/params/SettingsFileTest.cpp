/*
 * Tests the settings module, which turns a parameter block into a JSON document and back. It also
 * checks documents and configuration files against the ranges the pages allow, lists differences
 * between two shown settings, and loads and saves files by their extension. The helpers at the top
 * build a document from a block with the fixed kServo description, so each test can edit keys and
 * feed the text to FromJson. FromJson reports errors as SettingsError, prefixed with the file name
 * it is given. Random blocks come from fixed seeds, so a failure repeats on every run.
 */
#include "params/SettingsFile.h"
#include "tests/params/BlockPattern.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>

#ifdef _WIN32
#include <windows.h>
#else
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#endif

namespace {

using namespace settings;

// The same servo description goes into every document and file written here.
const ServoDescription kServo{QStringLiteral("SP 850"), QStringLiteral("2021-05-17"), QStringLiteral("V010E05")};

// Block to document and back; "t.json" is only the name that errors are prefixed with.
ParamBlockBytes roundTrip(Family family, const ParamBlockBytes& block)
{
    return FromJson(ToJson(family, block, kServo), QStringLiteral("t.json")).block;
}

// The document as an object, so a test can remove or replace keys before bytesOf turns it back
// into text for FromJson.
QJsonObject documentOf(Family family, const ParamBlockBytes& block)
{
    return QJsonDocument::fromJson(ToJson(family, block, kServo)).object();
}

QByteArray bytesOf(const QJsonObject& o)
{
    return QJsonDocument(o).toJson();
}

// The pattern block as a page stores it, with a name: what a configuration file holds.
ParamBlockBytes configBlock()
{
    // Passing the pattern through ShowFull and StoreFull leaves only bytes a page could store. The
    // name "SP*850", padded with zeros, passes the name check that a loaded configuration file
    // gets.
    ParamBlockBytes block = patternBlock();
    StoreFull(ShowFull(block), block);
    const char name[blk::kNameLength] = {'S', 'P', '*', '8', '5', '0', 0, 0};
    std::copy(std::begin(name), std::end(name), block.begin() + blk::kName);
    return block;
}

TEST(SettingsFile, EveryBlockComesBackByteForByte)
{
    // With the raw bytes in the document, every block comes back unchanged for each family,
    // including bytes no setting covers.
    std::mt19937 rng(3);
    for (int i = 0; i < 300; ++i) {
        const ParamBlockBytes block = randomBlock(rng);
        for (Family family : {Family::Full850, Family::Compact855, Family::Legacy760})
            ASSERT_EQ(roundTrip(family, block), block);
    }
}

// Through the settings alone (no raw), every code the pages can show is stored back unchanged.
TEST(SettingsFile, EveryCodeSurvivesTheSettingsAlone)
{
    for (int code = 0; code < 256; ++code) {
        ParamBlockBytes block = patternBlock();
        block[blk::kFlags] = blk::kFlagOverload;
        // Flags hold only kFlagOverload, and every drive set's pwm is kept no lower than
        // kPwmCodeMin.
        for (int at : {53, 54, 55, 56, 57, 58})
            block[static_cast<std::size_t>(at)] = static_cast<std::uint8_t>(code);
        const int pwm = std::max(code, settings::kPwmCodeMin);
        for (const auto& set : blk::kDriveSets)
            block[static_cast<std::size_t>(set.pwm)] = static_cast<std::uint8_t>(pwm);
        block[blk::kCompactProtectionTime] = static_cast<std::uint8_t>(code);

        for (Family family : {Family::Full850, Family::Compact855}) {
            QJsonObject o = documentOf(family, block);
            // Without "raw", FromJson builds the block from the settings alone. So the shown
            // values are compared with sameInForce instead of byte for byte, and only the bytes
            // these settings own are checked exactly.
            o.remove(QStringLiteral("raw"));
            const ParamBlockBytes back = FromJson(bytesOf(o), QStringLiteral("t.json")).block;
            EXPECT_TRUE(Show(family, back).sameInForce(Show(family, block))) << code;
            if (family == Family::Full850) {
                for (int at : {53, 54, 55, 56, 57, 58})
                    EXPECT_EQ(back[static_cast<std::size_t>(at)], code) << at;
                EXPECT_EQ(back[18], pwm);
            } else {
                EXPECT_EQ(back[blk::kCompactProtectionTime], code);
                // The compact family's pwm byte keeps the pattern's value through the trip.
                EXPECT_EQ(back[blk::kCompactPwm], block[blk::kCompactPwm]);
            }
        }
    }
}

TEST(SettingsFile, EditedSettingsAreStoredOverTheRawBytes)
{
    const ParamBlockBytes block = patternBlock();
    QJsonObject o = documentOf(Family::Full850, block);
    QJsonObject s = o.value(QStringLiteral("settings")).toObject();
    s.insert(QStringLiteral("travel"), 207);
    s.insert(QStringLiteral("pwm_power_percent"), 75);
    o.insert(QStringLiteral("settings"), s);
    // Edited settings win over raw. The expected block is the raw bytes with the edited values
    // stored by StoreFull, and travel lands in both its byte and its copy.
    const ParamBlockBytes back = FromJson(bytesOf(o), QStringLiteral("t.json")).block;

    ParamBlockBytes expected = block;
    FullSettings values = ShowFull(block);
    values.travel = 207;
    values.pwmCode = 191; // 75 % is 191.25 codes
    StoreFull(values, expected);
    EXPECT_EQ(back, expected);
    EXPECT_EQ(back[blk::kTravel], 207);
    EXPECT_EQ(back[blk::kTravelCopy], 207);
}

TEST(SettingsFile, BadDocumentsNameTheKeyAndTheRange)
{
    const QJsonObject good = documentOf(Family::Full850, patternBlock());
    // Copies the good document and sets one settings key, or removes the key when the value is
    // undefined.
    const auto withSetting = [&good](const char* key, const QJsonValue& value) {
        QJsonObject o = good;
        QJsonObject s = o.value(QStringLiteral("settings")).toObject();
        if (value.isUndefined())
            s.remove(QLatin1String(key));
        else
            s.insert(QLatin1String(key), value);
        o.insert(QStringLiteral("settings"), s);
        return bytesOf(o);
    };
    const auto withFamily = [&good](const QJsonValue& family) {
        QJsonObject o = good;
        QJsonObject servo = o.value(QStringLiteral("servo")).toObject();
        servo.insert(QStringLiteral("family"), family);
        o.insert(QStringLiteral("servo"), servo);
        return bytesOf(o);
    };
    QJsonObject badRaw = good;
    // "00ff" is four hexadecimal digits where the block needs 190, two per byte.
    badRaw.insert(QStringLiteral("raw"), QStringLiteral("00ff"));
    QJsonObject badLevel = good.value(QStringLiteral("settings")).toObject();
    QJsonObject overload = badLevel.value(QStringLiteral("overload_protection")).toObject();
    // The first level's 27 seconds exceeds the largest time, which is code 255 at 0.102 s, or
    // 26.01 s.
    QJsonObject levelsHolder{{QStringLiteral("enabled"), true},
                             {QStringLiteral("levels"),
                              QJsonArray{QJsonObject{{QStringLiteral("seconds"), 27}, {QStringLiteral("power_percent"), 50}},
                                         QJsonObject{{QStringLiteral("seconds"), 1}, {QStringLiteral("power_percent"), 50}},
                                         QJsonObject{{QStringLiteral("seconds"), 1}, {QStringLiteral("power_percent"), 50}}}}};
    badLevel.insert(QStringLiteral("overload_protection"), levelsHolder);
    QJsonObject badLevelDoc = good;
    badLevelDoc.insert(QStringLiteral("settings"), badLevel);

    struct Case {
        QByteArray json;
        const char* message;
    };
    // The sanwa_ssr case edits the document's text after narrow_band is turned on, switching
    // sanwa_ssr on beside it. The pwm minimum of 39.2 % is code 100 at 2.55 codes per percent.
    const Case cases[] = {
        {"{\"format\": ", "t.json: not valid JSON"},
        {"[1]", "t.json: not a settings document"},
        {withFamily(900), "t.json: servo.family: unknown family 900 (known: 850, 855, 760)"},
        {withSetting("travel", 300), "t.json: settings.travel: 300 is outside the allowed range 1 to 255"},
        {withSetting("travel", 12.5), "t.json: settings.travel: must be a whole number from 1 to 255"},
        {withSetting("travel", QJsonValue::Undefined), "t.json: settings.travel: missing (a whole number from 1 to 255)"},
        {withSetting("neutral", -128), "t.json: settings.neutral: -128 is outside the allowed range -127 to 127"},
        {withSetting("damping", 601), "t.json: settings.damping: 601 is outside the allowed range 50 to 600"},
        {withSetting("pwm_power_percent", 39), "settings.pwm_power_percent: 39 is outside the allowed range 39.2 to 100"},
        {withSetting("sensitivity", QStringLiteral("Medium")),
         "settings.sensitivity: \"Medium\" is not one of \"Ultra High\", \"High\", \"Midium\", \"Low\""},
        {withSetting("lost_ppm", true), "settings.lost_ppm: the value is not one of \"Release\""},
        {withSetting("soft_start", 1), "settings.soft_start: must be true or false"},
        {withSetting("travle", 3), "settings.travle: unknown key"},
        {withSetting("narrow_band", true).replace("\"sanwa_ssr\": false", "\"sanwa_ssr\": true"),
         "settings.sanwa_ssr: cannot be on together with narrow_band"},
        {bytesOf(badLevelDoc),
         "settings.overload_protection.levels[0].seconds: 27 is outside the allowed range 0 to 26.01"},
        {bytesOf(badRaw), "t.json: raw: must be 190 hexadecimal digits"},
    };
    for (const Case& c : cases) {
        try {
            FromJson(c.json, QStringLiteral("t.json"));
            ADD_FAILURE() << "accepted: " << c.message;
        } catch (const SettingsError& e) {
            // Messages are matched as substrings, so cases without the "t.json: " prefix check
            // only the key path and the reason.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(SettingsFile, DifferencesInTheWindowsUnits)
{
    // The base has narrow_band off because sanwa_ssr cannot be on with it. b differs only in
    // travel and sanwa_ssr, yet ppm_range is listed too, since with the SSR on the range shows as
    // "-".
    ParamBlockBytes a = patternBlock();
    FullSettings s = ShowFull(a);
    s.travel = 120;
    s.narrowBand = false;
    s.sanwaSsr = false;
    s.ppmRange = 1;
    s.overloadProtection = false;
    StoreFull(s, a);
    ParamBlockBytes b = a;
    s.travel = 207;
    s.sanwaSsr = true;
    StoreFull(s, b);
    QStringList lines;
    for (const SettingChange& c : Differences(Show(Family::Full850, a), Show(Family::Full850, b)))
        lines << ChangeLine(c);
    EXPECT_EQ(lines, (QStringList{QStringLiteral("travel: 120 -> 207"), QStringLiteral("sanwa_ssr: off -> on"),
                                  QStringLiteral("ppm_range: 900~2100 us -> -")}));
    EXPECT_TRUE(Differences(Show(Family::Full850, a), Show(Family::Full850, a)).empty());
}

TEST(SettingsFile, FilesByTheirExtension)
{
    QTemporaryDir dir;
    const ParamBlockBytes block = configBlock();
    // The extension picks the format whatever its case. A .svo file holds the bare block and no
    // family, while .json records the family.
    for (const char* name : {"a.svo", "a.json", "A.JSON"}) {
        const QString path = dir.filePath(QLatin1String(name));
        SaveSettingsFile(path, Family::Full850, block, kServo);
        EXPECT_EQ(LoadSettingsFile(path).block, block) << name;
    }
    QFile svo(dir.filePath(QStringLiteral("a.svo")));
    EXPECT_EQ(svo.size(), kParamBlockSize);
    EXPECT_EQ(LoadSettingsFile(dir.filePath(QStringLiteral("a.json"))).family, Family::Full850);
    EXPECT_FALSE(LoadSettingsFile(dir.filePath(QStringLiteral("a.svo"))).family.has_value());

    // Ten bytes are shorter than the block, so the load is refused, as are a missing file and an
    // unknown extension.
    QFile shortFile(dir.filePath(QStringLiteral("short.svo")));
    ASSERT_TRUE(shortFile.open(QIODevice::WriteOnly));
    shortFile.write("0123456789");
    shortFile.close();
    EXPECT_THROW(LoadSettingsFile(shortFile.fileName()), SettingsError);
    EXPECT_THROW(LoadSettingsFile(dir.filePath(QStringLiteral("missing.svo"))), SettingsError);
    EXPECT_THROW(LoadSettingsFile(dir.filePath(QStringLiteral("a.txt"))), SettingsError);
}

#ifndef _WIN32
// A file written anew gets the permissions the user's mask leaves; a file replaced keeps what its
// owner allowed, and no pending file stays beside it.
TEST(SettingsFile, ReplacingAFileKeepsItsPermissions)
{
    // Only the permission bits are compared; the file-type bits of st_mode are masked off.
    const auto mode = [](const QString& path) {
        struct stat status {};
        EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
        return status.st_mode & 0777;
    };
    // With mask 0022 a new file gets 0644, and with 0077 it gets 0600. kept.json, set to 0640
    // before its second save, must still be 0640 after it. Only the two saved files may remain in
    // the folder.
    for (const mode_t mask : {0022U, 0077U, 0002U}) {
        SCOPED_TRACE(mask);
        QTemporaryDir dir;
        const QString fresh = dir.filePath(QStringLiteral("fresh.svo"));
        const QString kept = dir.filePath(QStringLiteral("kept.json"));
        const mode_t before = ::umask(mask);
        SaveSettingsFile(fresh, Family::Full850, configBlock(), kServo);
        SaveSettingsFile(kept, Family::Full850, configBlock(), kServo);
        ASSERT_EQ(::chmod(QFile::encodeName(kept).constData(), 0640), 0);
        SaveSettingsFile(kept, Family::Full850, configBlock(), kServo);
        ::umask(before);
        EXPECT_EQ(mode(fresh), 0666U & ~mask);
        EXPECT_EQ(mode(kept), 0640U);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), (QStringList{"fresh.svo", "kept.json"}));
    }
}
#endif

// A configuration file whose bytes no page could have stored is refused with the field, its value
// and the range a settings document allows, as the family it is read as.
TEST(SettingsFile, ConfigFilesAreCheckedLikeDocuments)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("c.svo"));
    struct Case {
        const char* what;
        std::function<void(ParamBlockBytes&)> change;
        Family family;
        const char* message; // empty: accepted
    };
    // Copies exactly eight bytes from the text, so embedded zeros are written as given.
    const auto name = [](const char* text) {
        return [text](ParamBlockBytes& b) { std::copy_n(text, blk::kNameLength, b.begin() + blk::kName); };
    };
    // Byte 66 is the third name byte. A stored neutral byte of 0 shows as -128. PWM code 99 shows
    // as 38.8 %, below the 39.2 % of code 100.
    const Case cases[] = {
        {"as stored", [](ParamBlockBytes&) {}, Family::Full850, ""},
        {"blank name", name("\0\0\0\0\0\0\0\0"), Family::Full850, ""},
        {"eight characters", name("ABCD*FGH"), Family::Full850, ""},
        {"control character", name("SP\x01\0\0\0\0\0"), Family::Full850,
         "c.svo: name: byte 66 is 0x01, not a printable ASCII character"},
        {"beyond ASCII", name("SP\xC3\xA9\0\0\0\0"), Family::Full850,
         "c.svo: name: byte 66 is 0xc3, not a printable ASCII character"},
        {"text after the end", name("SP\0X\0\0\0\0"), Family::Full850,
         "c.svo: name: byte 67 is 0x58 after the zero that ends the name"},
        {"travel 0", [](ParamBlockBytes& b) { b[blk::kTravel] = 0; }, Family::Full850,
         "c.svo: travel: 0 is outside the allowed range 1 to 255"},
        {"neutral -128", [](ParamBlockBytes& b) { b[blk::kNeutral] = 0; }, Family::Full850,
         "c.svo: neutral: -128 is outside the allowed range -127 to 127"},
        {"damping 601", [](ParamBlockBytes& b) { PutWord(b, blk::kDriveSets[0].damping, 601); }, Family::Full850,
         "c.svo: damping: 601 is outside the allowed range 50 to 600"},
        {"damping 49", [](ParamBlockBytes& b) { PutWord(b, blk::kDriveSets[0].damping, 49); }, Family::Full850,
         "c.svo: damping: 49 is outside the allowed range 50 to 600"},
        {"PWM code 99", [](ParamBlockBytes& b) { b[blk::kDriveSets[0].pwm] = 99; }, Family::Full850,
         "c.svo: pwm_power_percent: 38.8 is outside the allowed range 39.2 to 100"},
        // Family 855 reads its own three fields only.
        {"855: damping not its own", [](ParamBlockBytes& b) { PutWord(b, blk::kDriveSets[0].damping, 601); },
         Family::Compact855, ""},
        {"855: PWM code 99", [](ParamBlockBytes& b) { b[blk::kCompactPwm] = 99; }, Family::Compact855,
         "c.svo: pwm_power_percent: 38.8 is outside the allowed range 39.2 to 100"},
    };
    for (const Case& c : cases) {
        ParamBlockBytes block = configBlock();
        c.change(block);
        // Every case is saved as Full850 and loaded as c.family, so the same bytes are judged by
        // the family the case names.
        SaveSettingsFile(path, Family::Full850, block, kServo);
        // An empty message means the file must load and give back the block unchanged.
        if (*c.message == 0) {
            EXPECT_EQ(LoadSettingsFile(path, c.family).block, block) << c.what;
            continue;
        }
        try {
            LoadSettingsFile(path, c.family);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const SettingsError& e) {
            const QString message = QString::fromStdString(e.what());
            // section keeps only the text after the last slash, dropping the temporary folder.
            // left compares just the expected prefix, so text after it is allowed.
            EXPECT_EQ(message.section(QLatin1Char('/'), -1).left(static_cast<qsizetype>(std::strlen(c.message))),
                      QLatin1String(c.message))
                << c.what << ": " << e.what();
        }
    }
    // Without a family only the name is checked, for a caller who learns the family later.
    ParamBlockBytes wide = configBlock();
    wide[blk::kTravel] = 0;
    SaveSettingsFile(path, Family::Full850, wide, kServo);
    // Travel 0 would be refused as Full850 but passes with no family.
    EXPECT_EQ(LoadSettingsFile(path, std::nullopt).block, wide);
}

// Whatever a page shows and stores back passes the check: a file the window saved always loads.
TEST(SettingsFile, EveryBlockAPageStoresIsAccepted)
{
    // Each random block is first normalized by its page. Legacy760 is checked on the block
    // StoreFull produced.
    std::mt19937 rng(11);
    for (int i = 0; i < 500; ++i) {
        ParamBlockBytes full = randomBlock(rng);
        StoreFull(ShowFull(full), full);
        ParamBlockBytes compact = randomBlock(rng);
        StoreCompact(ShowCompact(compact), compact);
        EXPECT_NO_THROW(CheckConfigSettings(full, Family::Full850, QStringLiteral("f.svo"))) << i;
        EXPECT_NO_THROW(CheckConfigSettings(compact, Family::Compact855, QStringLiteral("c.svo"))) << i;
        EXPECT_NO_THROW(CheckConfigSettings(full, Family::Legacy760, QStringLiteral("l.svo"))) << i;
    }
}

#ifdef _WIN32
// Reading the console or a device could block or never end: refused, as a folder is, before
// anything is read, with what the path is.
TEST(SettingsFile, OnlyRegularFilesAreRead)
{
    QTemporaryDir dir;
    // The folder has a .json extension, so the extension alone cannot be what refuses it.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.json")));
    const std::pair<QString, QString> cases[] = {
        {dir.filePath(QStringLiteral("folder.json")), "folder.json: a folder, not a regular file"},
        // NUL names the null device in every folder.
        {dir.filePath(QStringLiteral("NUL.svo")), "NUL.svo: a character device, not a regular file"},
        // The system's own text, which differs between Windows versions and Wine.
        {dir.filePath(QStringLiteral("missing.json")), "missing.json: " + qt_error_string(ERROR_FILE_NOT_FOUND)},
    };
    for (const auto& [path, message] : cases) {
        try {
            LoadSettingsFile(path);
            ADD_FAILURE() << path.toStdString() << ": read";
        } catch (const SettingsError& e) {
            EXPECT_TRUE(QString::fromStdString(e.what()).endsWith(message)) << e.what();
        }
    }
}
#else
// A FIFO would block the read until a writer comes, a device never ends it: both are refused
// before anything is read, with what the path is.
TEST(SettingsFile, OnlyRegularFilesAreRead)
{
    QTemporaryDir dir;
    const auto at = [&dir](const char* name) { return dir.filePath(QLatin1String(name)); };
    ASSERT_EQ(::mkfifo(QFile::encodeName(at("fifo.svo")).constData(), 0600), 0);
    // The device cases are symbolic links with valid extensions, so the check must look at what
    // the link reaches.
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), at("zero.svo")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/urandom"), at("random.json")));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.json")));
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(sock, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray socketPath = QFile::encodeName(at("socket.svo"));
    // sun_path must hold the path and its terminating zero, which the zero-initialized address
    // supplies.
    ASSERT_LT(static_cast<std::size_t>(socketPath.size()), sizeof(address.sun_path));
    std::copy(socketPath.begin(), socketPath.end(), address.sun_path);
    // Binding creates the socket file that the loader must refuse.
    ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof(address)), 0);

    const std::pair<const char*, const char*> cases[] = {
        {"fifo.svo", "fifo.svo: a FIFO (named pipe), not a regular file"},
        {"zero.svo", "zero.svo: a character device, not a regular file"},
        {"random.json", "random.json: a character device, not a regular file"},
        {"folder.json", "folder.json: a folder, not a regular file"},
        {"socket.svo", "socket.svo: a socket, not a regular file"},
        {"missing.json", "missing.json: No such file or directory"},
    };
    for (const auto& [name, message] : cases) {
        try {
            LoadSettingsFile(at(name));
            ADD_FAILURE() << name << ": read";
        } catch (const SettingsError& e) {
            EXPECT_TRUE(QString::fromStdString(e.what()).endsWith(QLatin1String(message))) << e.what();
        }
    }
    ::close(sock);
}
#endif

} // namespace
