#include "params/SettingsFile.h"

#include "common/HexDigit.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <array>
#include <cerrno>
#include <cmath>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace settings {

namespace {

const std::array<QString, kSensitivityLevels> kSensitivityTexts{
    QStringLiteral("Ultra High"), QStringLiteral("High"), QStringLiteral("Midium"), QStringLiteral("Low")};
const std::array<QString, kPpmRanges> kPpmRangeTexts{
    QStringLiteral("500~2500 us"), QStringLiteral("900~2100 us"), QStringLiteral("1100~1900 us")};
const std::array<QString, kLostPpmItems> kLostPpmTexts{
    QStringLiteral("Release"), QStringLiteral("Keep Position"), QStringLiteral("Go Neutral Position")};

// What the overload edits can hold: every value a block's codes show, which reaches below and
// above what the user may type (29 to 100 %, 0 to 10.5 s).
constexpr double kLevelPercentMax = 100.0;
constexpr double kLevelSecondsMax = 26.01; // time code 255
constexpr double kPwmPercentMin = 39.2;    // PWM code 100 as the label shows it
constexpr double kPwmPercentMax = 100.0;
constexpr double kProtectionSecondsMax = 25.5;

double rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

// The PWM label's value: code x 100 / 255 with one decimal.
double pwmPercent(int code)
{
    return rounded(code * 100.0 / 255.0, 1);
}

int pwmCodeOf(double percent)
{
    return static_cast<int>(std::lround(percent * 255.0 / 100.0));
}

SettingItem item(const QString& key, const QJsonValue& value, const QString& shown)
{
    return {key, value, shown};
}

SettingItem boolItem(const QString& key, bool on)
{
    return item(key, on, on ? QStringLiteral("on") : QStringLiteral("off"));
}

SettingItem textItem(const QString& key, const QString& text)
{
    return item(key, text, text);
}

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Reads and checks the values of one JSON document; every fault names the document and the key.
class Reader {
public:
    explicit Reader(QString name)
        : name_(std::move(name))
    {
    }

    [[noreturn]] void fail(const QString& key, const QString& what) const
    {
        throw SettingsError(QStringLiteral("%1: %2: %3").arg(name_, key, what));
    }

    QJsonValue required(const QJsonObject& object, const QString& prefix, const QString& key,
                        const QString& expected) const
    {
        const QJsonValue value = object.value(key);
        if (value.isUndefined())
            fail(prefix + key, QStringLiteral("missing (%1)").arg(expected));
        return value;
    }

    void onlyKnownKeys(const QJsonObject& object, const QString& prefix, const QStringList& known) const
    {
        for (const QString& key : object.keys()) {
            if (!known.contains(key))
                fail(prefix + key, QStringLiteral("unknown key (known: %1)").arg(known.join(QStringLiteral(", "))));
        }
    }

    QJsonObject object(const QJsonObject& parent, const QString& prefix, const QString& key) const
    {
        const QJsonValue value = required(parent, prefix, key, QStringLiteral("an object"));
        if (!value.isObject())
            fail(prefix + key, QStringLiteral("must be an object"));
        return value.toObject();
    }

    int wholeNumber(const QJsonObject& parent, const QString& prefix, const QString& key, int min, int max) const
    {
        const QString expected = QStringLiteral("a whole number from %1 to %2").arg(min).arg(max);
        const QJsonValue value = required(parent, prefix, key, expected);
        const double number = value.toDouble();
        if (!value.isDouble() || number != std::floor(number))
            fail(prefix + key, QStringLiteral("must be %1").arg(expected));
        if (number < min || number > max)
            fail(prefix + key, QStringLiteral("%1 is outside the allowed range %2 to %3")
                                   .arg(QString::number(number)).arg(min).arg(max));
        return static_cast<int>(number);
    }

    double number(const QJsonObject& parent, const QString& prefix, const QString& key, double min,
                  double max) const
    {
        const QString range = QStringLiteral("%1 to %2").arg(QString::number(min), QString::number(max));
        const QJsonValue value = required(parent, prefix, key, QStringLiteral("a number from ") + range);
        if (!value.isDouble())
            fail(prefix + key, QStringLiteral("must be a number from ") + range);
        const double number = value.toDouble();
        if (number < min || number > max)
            fail(prefix + key,
                 QStringLiteral("%1 is outside the allowed range %2").arg(QString::number(number), range));
        return number;
    }

    bool boolean(const QJsonObject& parent, const QString& prefix, const QString& key) const
    {
        const QJsonValue value = required(parent, prefix, key, QStringLiteral("true or false"));
        if (!value.isBool())
            fail(prefix + key, QStringLiteral("must be true or false"));
        return value.toBool();
    }

    template <std::size_t N>
    int choice(const QJsonObject& parent, const QString& prefix, const QString& key,
               const std::array<QString, N>& texts) const
    {
        QStringList allowed;
        for (const QString& text : texts)
            allowed << quoted(text);
        const QString expected = QStringLiteral("one of ") + allowed.join(QStringLiteral(", "));
        const QJsonValue value = required(parent, prefix, key, expected);
        for (std::size_t i = 0; i < N; ++i) {
            if (value.isString() && value.toString().compare(texts[i], Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        }
        const QString given = value.isString() ? quoted(value.toString()) : QStringLiteral("the value");
        fail(prefix + key, QStringLiteral("%1 is not %2").arg(given, expected));
    }

private:
    QString name_;
};

const QString kSettings = QStringLiteral("settings.");

// `at` goes before every key in messages: "settings." in a document, nothing for a block.
FullSettings readFull(const Reader& r, const QJsonObject& o, const QString& at)
{
    r.onlyKnownKeys(o, at,
                    {QStringLiteral("travel"), QStringLiteral("neutral"), QStringLiteral("damping"),
                     QStringLiteral("pwm_power_percent"), QStringLiteral("sensitivity"), QStringLiteral("soft_start"),
                     QStringLiteral("inversion"), QStringLiteral("narrow_band"), QStringLiteral("sanwa_ssr"),
                     QStringLiteral("ppm_range"), QStringLiteral("lost_ppm"), QStringLiteral("overload_protection")});
    FullSettings s;
    s.travel = r.wholeNumber(o, at, QStringLiteral("travel"), kTravelMin, kTravelMax);
    s.neutral = r.wholeNumber(o, at, QStringLiteral("neutral"), kNeutralMin, kNeutralMax);
    s.damping = r.wholeNumber(o, at, QStringLiteral("damping"), kDampingMin, kDampingMax);
    s.pwmCode = pwmCodeOf(r.number(o, at, QStringLiteral("pwm_power_percent"), kPwmPercentMin, kPwmPercentMax));
    s.sensitivity = r.choice(o, at, QStringLiteral("sensitivity"), kSensitivityTexts);
    s.softStart = r.boolean(o, at, QStringLiteral("soft_start"));
    s.inversion = r.boolean(o, at, QStringLiteral("inversion"));
    s.narrowBand = r.boolean(o, at, QStringLiteral("narrow_band"));
    s.sanwaSsr = r.boolean(o, at, QStringLiteral("sanwa_ssr"));
    if (s.narrowBand && s.sanwaSsr)
        r.fail(at + QStringLiteral("sanwa_ssr"), QStringLiteral("cannot be on together with narrow_band"));
    if (s.ppmRangeInForce() || o.contains(QStringLiteral("ppm_range")))
        s.ppmRange = r.choice(o, at, QStringLiteral("ppm_range"), kPpmRangeTexts);
    s.lostPpm = r.choice(o, at, QStringLiteral("lost_ppm"), kLostPpmTexts);

    const QString overloadPrefix = at + QStringLiteral("overload_protection.");
    const QJsonObject overload = r.object(o, at, QStringLiteral("overload_protection"));
    r.onlyKnownKeys(overload, overloadPrefix, {QStringLiteral("enabled"), QStringLiteral("levels")});
    s.overloadProtection = r.boolean(overload, overloadPrefix, QStringLiteral("enabled"));
    if (!s.overloadProtection && !overload.contains(QStringLiteral("levels")))
        return s;
    const QJsonValue levels = r.required(overload, overloadPrefix, QStringLiteral("levels"),
                                         QStringLiteral("three levels"));
    if (!levels.isArray() || levels.toArray().size() != static_cast<qsizetype>(s.levels.size()))
        r.fail(overloadPrefix + QStringLiteral("levels"), QStringLiteral("must be a list of three levels"));
    for (std::size_t i = 0; i < s.levels.size(); ++i) {
        const QString prefix = overloadPrefix + QStringLiteral("levels[%1].").arg(i);
        const QJsonValue level = levels.toArray().at(static_cast<qsizetype>(i));
        if (!level.isObject())
            r.fail(prefix.chopped(1), QStringLiteral("must be an object with seconds and power_percent"));
        const QJsonObject lo = level.toObject();
        r.onlyKnownKeys(lo, prefix, {QStringLiteral("seconds"), QStringLiteral("power_percent")});
        s.levels[i].seconds = r.number(lo, prefix, QStringLiteral("seconds"), 0, kLevelSecondsMax);
        s.levels[i].powerPercent = r.number(lo, prefix, QStringLiteral("power_percent"), 0, kLevelPercentMax);
    }
    return s;
}

CompactSettings readCompact(const Reader& r, const QJsonObject& o, const QString& at)
{
    r.onlyKnownKeys(o, at,
                    {QStringLiteral("pwm_power_percent"), QStringLiteral("protection_time_seconds"),
                     QStringLiteral("inversion")});
    CompactSettings s;
    s.pwmCode = pwmCodeOf(r.number(o, at, QStringLiteral("pwm_power_percent"), kPwmPercentMin, kPwmPercentMax));
    s.protectionCode = static_cast<int>(std::lround(
        r.number(o, at, QStringLiteral("protection_time_seconds"), 0, kProtectionSecondsMax) * 10));
    s.inversion = r.boolean(o, at, QStringLiteral("inversion"));
    return s;
}

QJsonObject settingsObject(const Settings& values)
{
    QJsonObject o;
    QJsonObject overload;
    QJsonArray levels;
    for (const SettingItem& it : Items(values)) {
        const QStringList path = it.key.split(QLatin1Char('.'));
        if (path.size() == 1) {
            o.insert(it.key, it.value);
        } else if (path.size() == 2) {
            overload.insert(path[1], it.value);
        } else {
            const int index = path[1].mid(7, 1).toInt(); // levels[i]
            while (levels.size() <= index)
                levels.append(QJsonObject());
            QJsonObject level = levels.at(index).toObject();
            level.insert(path[2], it.value);
            levels.replace(index, level);
        }
    }
    if (values.family == Family::Full850) {
        if (!levels.isEmpty())
            overload.insert(QStringLiteral("levels"), levels);
        o.insert(QStringLiteral("overload_protection"), overload);
    }
    return o;
}

QString hexOf(const ParamBlockBytes& block)
{
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(block.data()), kParamBlockSize).toHex());
}

ParamBlockBytes blockOfHex(const Reader& r, const QJsonValue& value)
{
    const QString text = value.toString();
    const QString expected = QStringLiteral("must be %1 hexadecimal digits (the %2 bytes of the block)")
                                 .arg(2 * kParamBlockSize)
                                 .arg(kParamBlockSize);
    if (!value.isString() || text.size() != 2 * kParamBlockSize)
        r.fail(QStringLiteral("raw"), expected);
    ParamBlockBytes block{};
    for (int i = 0; i < kParamBlockSize; ++i) {
        const int high = HexDigitValue(text[2 * i].unicode());
        const int low = HexDigitValue(text[2 * i + 1].unicode());
        if (high < 0 || low < 0)
            r.fail(QStringLiteral("raw"), expected);
        block[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return block;
}

Family familyOfNumber(const Reader& r, const QJsonObject& servo)
{
    const QJsonValue value = r.required(servo, QStringLiteral("servo."), QStringLiteral("family"),
                                        QStringLiteral("850, 855 or 760"));
    for (Family f : {Family::Full850, Family::Compact855, Family::Legacy760}) {
        if (value.isDouble() && value.toDouble() == FamilyNumber(f))
            return f;
    }
    r.fail(QStringLiteral("servo.family"), QStringLiteral("unknown family %1 (known: 850, 855, 760)")
                                               .arg(value.isDouble() ? QString::number(value.toDouble())
                                                                     : QStringLiteral("value")));
}

// The value of a settings object at an item's key ("overload_protection.levels[1].seconds").
QJsonValue valueAt(const QJsonObject& settings, const QString& key)
{
    QJsonValue value = settings;
    for (const QString& part : key.split(QLatin1Char('.'))) {
        const qsizetype bracket = part.indexOf(QLatin1Char('['));
        value = value.toObject().value(part.left(bracket));
        if (bracket >= 0)
            value = value.toArray().at(part.mid(bracket + 1).chopped(1).toInt());
    }
    return value;
}

// The numbers a document asks for that the block holds as another value: what the block's codes
// read back as (Items) is what the servo stores.
std::vector<RoundedValue> roundedValues(const QJsonObject& settings, const Settings& stored)
{
    std::vector<RoundedValue> rounded;
    for (const SettingItem& it : Items(stored)) {
        const QJsonValue asked = valueAt(settings, it.key);
        if (asked.isDouble() && it.value.isDouble() && asked.toDouble() != it.value.toDouble())
            rounded.push_back({it.key, asked.toDouble(), it.value.toDouble()});
    }
    return rounded;
}

void writeAtomically(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    // The flush is judged on its own: commit() alone can take a short write for a whole one.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.flush() || !file.commit())
        throw SettingsError(QStringLiteral("Cannot create file %1: %2").arg(path, file.errorString()));
}

bool hasSuffix(const QString& path, const char* suffix)
{
    return QFileInfo(path).suffix().compare(QLatin1String(suffix), Qt::CaseInsensitive) == 0;
}

// What a path is when it is not a regular file; reading a FIFO or a device could block or never end.
QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO (named pipe)");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

[[noreturn]] void refuseKind(const QString& path, mode_t mode)
{
    throw SettingsError(QStringLiteral("%1: %2, not a regular file").arg(path, kindOf(mode)));
}

// At most `limit` bytes of a regular file. The type is looked at before the file is opened, since
// opening a FIFO waits for a writer, and again on the open file, which may have been swapped.
QByteArray readRegularFile(const QString& path, qint64 limit)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat status {};
    if (::stat(native.constData(), &status) == 0 && !S_ISREG(status.st_mode))
        refuseKind(path, status.st_mode);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw SettingsError(QStringLiteral("Cannot open file %1: %2").arg(path, qt_error_string(errno)));
    QFile file;
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    if (::fstat(fd, &status) != 0)
        throw SettingsError(QStringLiteral("Cannot open file %1: %2").arg(path, qt_error_string(errno)));
    if (!S_ISREG(status.st_mode))
        refuseKind(path, status.st_mode);
    const QByteArray bytes = file.read(limit);
    if (file.error() != QFileDevice::NoError)
        throw SettingsError(QStringLiteral("Cannot read file %1: %2").arg(path, file.errorString()));
    return bytes;
}

} // namespace

SettingsError::SettingsError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

QString IsoProductionDate(const ParamBlockBytes& block)
{
    return QString::asprintf("%04d-%02d-%02d", block[blk::kProductionYear] + 2000, block[blk::kProductionMonth],
                             block[blk::kProductionDay]);
}

ServoDescription DescribeBlock(const ParamBlockBytes& block, const QString& firmwareVersion)
{
    return {ServoNameOf(block), IsoProductionDate(block), firmwareVersion};
}

std::vector<SettingItem> Items(const Settings& values)
{
    std::vector<SettingItem> items;
    if (values.family == Family::Compact855) {
        const CompactSettings& c = values.compact;
        const double percent = pwmPercent(c.pwmCode);
        items.push_back(item(QStringLiteral("pwm_power_percent"), percent, fixed(percent, 1) + QStringLiteral(" %")));
        const double seconds = c.protectionCode / 10.0;
        items.push_back(
            item(QStringLiteral("protection_time_seconds"), seconds, fixed(seconds, 1) + QStringLiteral(" s")));
        items.push_back(boolItem(QStringLiteral("inversion"), c.inversion));
        return items;
    }
    if (values.family != Family::Full850)
        return items;
    const FullSettings& s = values.full;
    items.push_back(item(QStringLiteral("travel"), s.travel, QString::number(s.travel)));
    items.push_back(item(QStringLiteral("neutral"), s.neutral, QString::number(s.neutral)));
    items.push_back(item(QStringLiteral("damping"), s.damping, QString::number(s.damping)));
    const double percent = pwmPercent(s.pwmCode);
    items.push_back(item(QStringLiteral("pwm_power_percent"), percent, fixed(percent, 1) + QStringLiteral(" %")));
    items.push_back(textItem(QStringLiteral("sensitivity"), kSensitivityTexts[static_cast<std::size_t>(s.sensitivity)]));
    items.push_back(boolItem(QStringLiteral("soft_start"), s.softStart));
    items.push_back(boolItem(QStringLiteral("inversion"), s.inversion));
    items.push_back(boolItem(QStringLiteral("narrow_band"), s.narrowBand));
    items.push_back(boolItem(QStringLiteral("sanwa_ssr"), s.sanwaSsr));
    if (s.ppmRangeInForce())
        items.push_back(textItem(QStringLiteral("ppm_range"), kPpmRangeTexts[static_cast<std::size_t>(s.ppmRange)]));
    items.push_back(textItem(QStringLiteral("lost_ppm"), kLostPpmTexts[static_cast<std::size_t>(s.lostPpm)]));
    items.push_back(boolItem(QStringLiteral("overload_protection.enabled"), s.overloadProtection));
    if (!s.overloadProtection)
        return items;
    for (std::size_t i = 0; i < s.levels.size(); ++i) {
        // Three decimals hold every code exactly: the edits show one.
        const QString prefix = QStringLiteral("overload_protection.levels[%1].").arg(i);
        const double seconds = rounded(s.levels[i].seconds, 3);
        const double levelPercent = rounded(s.levels[i].powerPercent, 3);
        items.push_back(item(prefix + QStringLiteral("seconds"), seconds, fixed(seconds, 1) + QStringLiteral(" S")));
        items.push_back(
            item(prefix + QStringLiteral("power_percent"), levelPercent, fixed(levelPercent, 1) + QStringLiteral(" %")));
    }
    return items;
}

std::vector<SettingChange> Differences(const Settings& a, const Settings& b)
{
    const std::vector<SettingItem> before = Items(a);
    const std::vector<SettingItem> after = Items(b);
    const auto find = [](const std::vector<SettingItem>& items, const QString& key) -> std::optional<SettingItem> {
        for (const SettingItem& it : items) {
            if (it.key == key)
                return it;
        }
        return std::nullopt;
    };
    std::vector<SettingChange> changes;
    QStringList keys;
    for (const auto* list : {&before, &after}) {
        for (const SettingItem& it : *list) {
            if (!keys.contains(it.key))
                keys << it.key;
        }
    }
    for (const QString& key : keys) {
        const std::optional<SettingItem> x = find(before, key);
        const std::optional<SettingItem> y = find(after, key);
        if (!x || !y || x->value != y->value)
            changes.push_back({key, x, y});
    }
    return changes;
}

QString ChangeLine(const SettingChange& change)
{
    const QString none = QStringLiteral("-");
    return QStringLiteral("%1: %2 -> %3")
        .arg(change.key, change.before ? change.before->shown : none, change.after ? change.after->shown : none);
}

std::vector<SettingChange> ByteDifferences(const ParamBlockBytes& a, const ParamBlockBytes& b)
{
    std::vector<SettingChange> changes;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i])
            continue;
        const QString key = QStringLiteral("byte %1").arg(i);
        const int before = a[i];
        const int after = b[i];
        changes.push_back({key, item(key, before, QString::number(before)), item(key, after, QString::number(after))});
    }
    return changes;
}

QByteArray ToJson(Family family, const ParamBlockBytes& block, const ServoDescription& servo)
{
    QJsonObject root;
    root.insert(QStringLiteral("format"), QLatin1String(kFormatName));
    root.insert(QStringLiteral("version"), kFormatVersion);
    QJsonObject who;
    who.insert(QStringLiteral("family"), FamilyNumber(family));
    who.insert(QStringLiteral("name"), servo.name);
    who.insert(QStringLiteral("production_date"), servo.productionDate);
    who.insert(QStringLiteral("firmware_version"), servo.firmwareVersion);
    root.insert(QStringLiteral("servo"), who);
    const Settings values = Show(family, block);
    if (values.hasPage())
        root.insert(QStringLiteral("settings"), settingsObject(values));
    root.insert(QStringLiteral("raw"), hexOf(block));
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

SettingsSource FromJson(const QByteArray& json, const QString& name)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw SettingsError(
            QStringLiteral("%1: not valid JSON: %2 at offset %3").arg(name, error.errorString()).arg(error.offset));
    if (!document.isObject())
        throw SettingsError(QStringLiteral("%1: not a settings document (a JSON object)").arg(name));
    const Reader r(name);
    const QJsonObject root = document.object();
    r.onlyKnownKeys(root, {},
                    {QStringLiteral("format"), QStringLiteral("version"), QStringLiteral("adapter"),
                     QStringLiteral("servo"), QStringLiteral("settings"), QStringLiteral("raw")});
    if (root.value(QStringLiteral("format")) != QLatin1String(kFormatName))
        r.fail(QStringLiteral("format"), QStringLiteral("must be \"%1\"").arg(QLatin1String(kFormatName)));
    if (root.value(QStringLiteral("version")) != kFormatVersion)
        r.fail(QStringLiteral("version"), QStringLiteral("must be %1").arg(kFormatVersion));
    const QJsonObject servo = r.object(root, {}, QStringLiteral("servo"));
    r.onlyKnownKeys(servo, QStringLiteral("servo."),
                    {QStringLiteral("family"), QStringLiteral("name"), QStringLiteral("production_date"),
                     QStringLiteral("firmware_version")});

    SettingsSource source;
    source.family = familyOfNumber(r, servo);
    source.servo = {servo.value(QStringLiteral("name")).toString(), servo.value(QStringLiteral("production_date")).toString(),
                    servo.value(QStringLiteral("firmware_version")).toString()};
    const bool hasRaw = root.contains(QStringLiteral("raw"));
    if (hasRaw)
        source.block = blockOfHex(r, root.value(QStringLiteral("raw")));
    if (!root.contains(QStringLiteral("settings"))) {
        if (!hasRaw)
            r.fail(QStringLiteral("settings"), QStringLiteral("missing, and there is no raw block either"));
        return source;
    }
    Settings values;
    values.family = *source.family;
    if (!values.hasPage())
        r.fail(QStringLiteral("settings"), QStringLiteral("family 760 has no settings; give raw only"));
    const QJsonObject o = r.object(root, {}, QStringLiteral("settings"));
    if (values.family == Family::Full850)
        values.full = readFull(r, o, kSettings);
    else
        values.compact = readCompact(r, o, kSettings);
    // Settings that say what the raw block already shows leave it exactly as it is, so that a
    // configuration file converted to JSON and back keeps every byte.
    ParamBlockBytes stored = source.block;
    Store(values, stored);
    if (!hasRaw || !Show(values.family, stored).sameInForce(Show(values.family, source.block)))
        source.block = stored;
    source.rounded = roundedValues(o, Show(values.family, source.block));
    return source;
}

void CheckConfigName(const ParamBlockBytes& block, const QString& name)
{
    bool ended = false;
    for (int i = 0; i < blk::kNameLength; ++i) {
        const std::uint8_t c = block[static_cast<std::size_t>(blk::kName + i)];
        if (c == 0) {
            ended = true;
            continue;
        }
        const QString at = QStringLiteral("%1: name: byte %2 is 0x%3").arg(name).arg(blk::kName + i).arg(c, 2, 16, QLatin1Char('0'));
        if (ended)
            throw SettingsError(at + QStringLiteral(" after the zero that ends the name; the rest of the field must be zero"));
        if (c < 0x20 || c > 0x7E)
            throw SettingsError(at + QStringLiteral(", not a printable ASCII character; a name is text, then zero bytes"));
    }
}

void CheckConfigSettings(const ParamBlockBytes& block, Family family, const QString& name)
{
    // The block's values go through the very checks a settings document's values go through.
    const Settings values = BlockValues(family, block);
    const Reader r(name);
    if (family == Family::Full850)
        readFull(r, settingsObject(values), {});
    else if (family == Family::Compact855)
        readCompact(r, settingsObject(values), {});
}

SettingsSource LoadSettingsFile(const QString& path, std::optional<Family> svoFamily)
{
    const bool json = hasSuffix(path, "json");
    if (!json && !hasSuffix(path, "svo"))
        throw SettingsError(QStringLiteral("%1: unknown kind of file (use .svo or .json)").arg(path));
    // One byte more than a file may hold, so that an over-long file is told apart.
    constexpr qint64 kJsonLimit = 1 << 20;
    const QByteArray bytes = readRegularFile(path, json ? kJsonLimit + 1 : kParamBlockSize + 1);
    if (json) {
        if (bytes.size() > kJsonLimit)
            throw SettingsError(QStringLiteral("%1: too large for a settings document").arg(path));
        return FromJson(bytes, path);
    }
    if (bytes.size() != kParamBlockSize)
        throw SettingsError(QStringLiteral("%1: %2 bytes; a configuration file holds exactly %3")
                                .arg(path, bytes.size() > kParamBlockSize ? QStringLiteral("more than 95")
                                                                          : QString::number(bytes.size()))
                                .arg(kParamBlockSize));
    SettingsSource source;
    std::copy(bytes.begin(), bytes.end(), source.block.begin());
    CheckConfigName(source.block, path);
    source.servo = DescribeBlock(source.block, {});
    if (svoFamily)
        CheckConfigSettings(source.block, *svoFamily, path);
    return source;
}

void SaveSettingsFile(const QString& path, Family family, const ParamBlockBytes& block, const ServoDescription& servo)
{
    if (hasSuffix(path, "json")) {
        writeAtomically(path, ToJson(family, block, servo));
        return;
    }
    if (!hasSuffix(path, "svo"))
        throw SettingsError(QStringLiteral("%1: unknown kind of file (use .svo or .json)").arg(path));
    writeAtomically(path, QByteArray(reinterpret_cast<const char*>(block.data()), kParamBlockSize));
}

} // namespace settings
