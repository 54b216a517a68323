/*
 * Builds, once per test run, the files and servos that random users pick from, each chosen by a
 * short word. The constructor writes every file into one temporary folder: configuration blocks
 * for OPEN, settings files for the command-line tool, a named pipe and firmware packages packed
 * with the cipher. It then records package paths and model ids in the public maps. The lookup
 * methods turn a step's word into a path. Names no file was written for (missing, nowhere) become
 * paths that do not exist, and cancel becomes an empty path.
 */
#include "tests/random/Fixtures.h"

#include "cipher/XAes.h"
#include "params/ParamBlock.h"
#include "params/SettingsFile.h"
#include "tests/support/Files.h"

#include <sys/stat.h>

namespace {

QByteArray blockBytes(const ParamBlockBytes& block)
{
    // Copies exactly kParamBlockSize bytes from the block, so a block's file is always one whole
    // block long.
    return QByteArray(reinterpret_cast<const char*>(block.data()), kParamBlockSize);
}

} // namespace

const Fixtures& Fixtures::get()
{
    // A function-local static is built on the first call only, and the language makes that first
    // build happen once even across threads. The temporary folder lives until the program ends,
    // and its files with it.
    static const Fixtures fixtures;
    return fixtures;
}

QString Fixtures::path(const char* name) const
{
    // Every fixture file lives in dir_; QTemporaryDir removes the folder and its contents when it
    // is destroyed.
    return dir_.filePath(QLatin1String(name));
}

Fixtures::Fixtures()
{
    // Configuration files for OPEN: whole blocks of both pages, and what OPEN must refuse or
    // cannot tell from a block (random bytes).
    SimServo other = servo(QStringLiteral("850b"));
    writeFileBytes(path("good850.svo"), blockBytes(other.memory));
    writeFileBytes(path("good855.svo"), blockBytes(servo(QStringLiteral("855")).memory));
    // The first 50 bytes of a valid block, shorter than any whole block.
    writeFileBytes(path("short.svo"), blockBytes(other.memory).left(50));
    writeFileBytes(path("empty.svo"), {});
    // One zero byte more than a whole block, so only the length is wrong.
    writeFileBytes(path("long.svo"), blockBytes(other.memory) + '\0');
    QByteArray junk;
    // A fixed pattern rather than a random one, so the junk file is the same on every run and a
    // replayed sequence meets the same bytes.
    for (int i = 0; i < kParamBlockSize; ++i)
        junk += static_cast<char>((i * 151 + 7) % 256);
    writeFileBytes(path("junk.svo"), junk);

    // Settings files for servoprog-cli.
    ParamBlockBytes travel = SimServo::family850().memory;
    // The travel byte and its copy are set alike, as servo() also does for 850b.
    travel[blk::kTravel] = travel[blk::kTravelCopy] = 207;
    settings::SaveSettingsFile(path("s850.json"), Family::Full850, travel, {});
    ParamBlockBytes compact = SimServo::family855().memory;
    compact[blk::kCompactPwm] = 150;
    settings::SaveSettingsFile(path("s855.json"), Family::Compact855, compact, {});
    writeFileBytes(path("s850.svo"), blockBytes(travel));
    writeFileBytes(path("s855.svo"), blockBytes(compact));
    writeFileBytes(path("damaged.json"), "{\"format\": \"servoprog-settings\", \"version\": 1, \"settings\": {");
    ParamBlockBytes badName = travel;
    badName[64] = 0xFF;
    writeFileBytes(path("badname.svo"), blockBytes(badName));
    ::mkfifo(path("fifo.svo").toLocal8Bit().constData(), 0600);

    // Packages: the demo for each model, one with a record's checksum wrong, and plain text.
    TXAes cipher;
    const QByteArray demo = fileBytes(QStringLiteral(SERVOPROG_DEMO_TEXT));
    packText(cipher, demo, path("good850.sfw"));
    QByteArray for855 = demo;
    // Only the first line, up to the first newline, is replaced; packageModel below gives this
    // package a model id of its own.
    for855.replace(0, for855.indexOf('\n'), "@8505SP855   demo firmware V1.00");
    packText(cipher, for855, path("good855.sfw"));
    QByteArray damaged = demo;
    // Changes only the last character of that record text; the rest of the package matches the
    // demo.
    damaged.replace(":08010000799EC3E80D32577C23", ":08010000799EC3E80D32577C24");
    packText(cipher, damaged, path("damaged.sfw"));
    writeFileBytes(path("plain.sfw"), "plain text, not a package");
    // folder is the temporary folder itself, missing is a path never written, and fifo is the
    // pipe, so package() gives paths that are not regular package files too.
    packages = {{"good850", path("good850.sfw")}, {"good855", path("good855.sfw")}, {"damaged", path("damaged.sfw")},
                {"plain", path("plain.sfw")},     {"folder", dir_.path()},          {"missing", path("missing.sfw")},
                {"fifo", path("fifo.svo")}};
    // Only these two kinds have a model id; a kind missing here counts as a package that must not
    // be flashed.
    packageModel = {{"good850", {0x85, 0x01}}, {"good855", {0x85, 0x05}}};
}

SimServo Fixtures::servo(const QString& kind)
{
    if (kind == QLatin1String("850b")) {
        SimServo s = SimServo::family850();
        s.memory[blk::kTravel] = s.memory[blk::kTravelCopy] = 90;
        // Each listed offset gets 0xA0 plus its offset, for example offset 7 gets 0xA7, so these
        // bytes differ from a fresh family-850 block and from one another.
        for (int reserved : {7, 8, 9, 13, 14, 16, 20, 90, 94})
            s.memory[static_cast<std::size_t>(reserved)] = static_cast<std::uint8_t>(0xA0 + reserved);
        s.setProductionDate(2019, 11, 2);
        return s;
    }
    if (kind == QLatin1String("855"))
        return SimServo::family855();
    if (kind == QLatin1String("860")) {
        SimServo s = SimServo::family850();
        s.setName("SP*860");
        s.modelId = {0x86, 0x01};
        return s;
    }
    if (kind == QLatin1String("760"))
        return SimServo::family760();
    if (kind == QLatin1String("none")) {
        SimServo s = SimServo::unknown(9);
        s.setName("XY*901");
        return s;
    }
    // Any word not matched above, "850" among them, gives the plain family-850 servo.
    return SimServo::family850();
}

QString Fixtures::open(const QString& kind, const QString& saves) const
{
    if (kind == QLatin1String("cancel"))
        return {};
    // The files a sequence saves go into its own folder, so a and b opened before any save do not
    // exist there.
    if (kind == QLatin1String("a") || kind == QLatin1String("b"))
        return saves + QLatin1Char('/') + kind + QStringLiteral(".svo");
    if (kind == QLatin1String("folder"))
        return dir_.path();
    // For example "junk" gives junk.svo in the fixture folder, while "missing" gives missing.svo,
    // which was never written.
    return dir_.filePath(kind + QStringLiteral(".svo"));
}

QString Fixtures::save(const QString& kind, const QString& saves) const
{
    if (kind == QLatin1String("cancel"))
        return {};
    if (kind == QLatin1String("folder"))
        return saves;
    // None of the folders in this path exist, so the save cannot succeed.
    if (kind == QLatin1String("nowhere"))
        return saves + QStringLiteral("/no/such/folder/x.svo");
    return saves + QLatin1Char('/') + kind + QStringLiteral(".svo");
}

QString Fixtures::package(const QString& kind) const
{
    const auto it = packages.find(kind);
    // An unknown kind gives an empty path, which a file dialog treats as cancel.
    return it != packages.end() ? it->second : QString();
}

QString Fixtures::settings(const QString& kind) const
{
    static const std::map<QString, const char*> names{
        {"json850", "s850.json"}, {"json855", "s855.json"}, {"svo850", "s850.svo"},     {"svo855", "s855.svo"},
        {"damaged", "damaged.json"}, {"badname", "badname.svo"}, {"fifo", "fifo.svo"}, {"missing", "missing.json"}};
    if (kind == QLatin1String("folder"))
        return dir_.path();
    // at() throws std::out_of_range for a kind not in the table; missing.json is never written,
    // and fifo reuses the pipe made for OPEN.
    return path(names.at(kind));
}
