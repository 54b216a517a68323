/*
 * Parses a JSON settings document into a family, servo details, a parameter block and a list of
 * rounded values, stopping at the first fault with a SettingsError. Reader holds the document's
 * name and throws from every check; readValues walks a family's descriptions in page order,
 * reading each setting from the top object, the overload object or one of its levels. FromJson
 * checks the root, the servo and an optional hex raw block, then stores the read settings onto a
 * copy of that block. The configuration checks feed a block's own values back through readValues
 * so blocks and documents obey the same rules.
 */
#include "params/SettingsFile.h"

#include "common/Hex.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <optional>
#include <utility>
#include <vector>

// Reading and checking the JSON settings format, and checking configuration blocks with the same
// rules.
namespace settings {

namespace {

// Wraps text in double quotes for messages, so a list of allowed choices reads as "Release", "Keep
// Position".
QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Uses QString::number's default form, so a whole bound such as 255 prints without decimals.
Phrase plainNumber(double number)
{
    return Phrase::plain(QString::number(number));
}

// Reads and checks the values of one JSON document; every fault names the document and the key.
class Reader {
public:
    explicit Reader(QString name)
        : name_(std::move(name))
    {
    }

    // Throws instead of returning, so each check below stops at its first fault; the message reads
    // "name: key: what", where `key` already carries its full prefix such as
    // "settings.overload_protection.".
    [[noreturn]] void fail(const QString& key, Phrase what) const
    {
        throw SettingsError(Phrase("%1: %2: %3", {Phrase::plain(name_), Phrase::plain(key), std::move(what)}));
    }

    // Only an absent key is undefined; a key present with null passes here and then fails the
    // caller's type check.
    QJsonValue required(const QJsonObject& object, const QString& prefix, const QString& key,
                        const Phrase& expected) const
    {
        const QJsonValue value = object.value(key);
        if (value.isUndefined())
            fail(prefix + key, Phrase(QT_TRANSLATE_NOOP("Phrase", "missing (%1)"), {expected}));
        return value;
    }

    // Fails at the first key not in `known`; an empty object passes.
    void onlyKnownKeys(const QJsonObject& object, const QString& prefix, const QStringList& known) const
    {
        for (const QString& key : object.keys()) {
            if (!known.contains(key))
                fail(prefix + key, Phrase(QT_TRANSLATE_NOOP("Phrase", "unknown key (known: %1)"),
                                          {Phrase::plain(known.join(QStringLiteral(", ")))}));
        }
    }

    QJsonObject object(const QJsonObject& parent, const QString& prefix, const QString& key) const
    {
        const QJsonValue value = required(parent, prefix, key, Phrase(QT_TRANSLATE_NOOP("Phrase", "an object")));
        if (!value.isObject())
            fail(prefix + key, Phrase(QT_TRANSLATE_NOOP("Phrase", "must be an object")));
        return value.toObject();
    }

    // Accepts only JSON numbers with no fraction: 3 and 3.0 pass, 3.5 and "3" fail the type check
    // before the range is looked at; both bounds are inclusive, so the cast to int stays within
    // them.
    int wholeNumber(const QJsonObject& parent, const QString& prefix, const QString& key, int min, int max) const
    {
        const Phrase range(QT_TRANSLATE_NOOP("Phrase", "%1 to %2"), {plainNumber(min), plainNumber(max)});
        const Phrase expected(QT_TRANSLATE_NOOP("Phrase", "a whole number from %1"), {range});
        const QJsonValue value = required(parent, prefix, key, expected);
        const double number = value.toDouble();
        if (!value.isDouble() || number != std::floor(number))
            fail(prefix + key, Phrase(QT_TRANSLATE_NOOP("Phrase", "must be %1"), {expected}));
        if (number < min || number > max)
            fail(prefix + key, outside(number, range));
        return static_cast<int>(number);
    }

    // Like wholeNumber but keeps fractions; the inclusive range is checked and nothing is rounded
    // here.
    double number(const QJsonObject& parent, const QString& prefix, const QString& key, double min,
                  double max) const
    {
        const Phrase range(QT_TRANSLATE_NOOP("Phrase", "%1 to %2"), {plainNumber(min), plainNumber(max)});
        const Phrase expected(QT_TRANSLATE_NOOP("Phrase", "a number from %1"), {range});
        const QJsonValue value = required(parent, prefix, key, expected);
        if (!value.isDouble())
            fail(prefix + key, Phrase(QT_TRANSLATE_NOOP("Phrase", "must be %1"), {expected}));
        const double number = value.toDouble();
        if (number < min || number > max)
            fail(prefix + key, outside(number, range));
        return number;
    }

    bool boolean(const QJsonObject& parent, const QString& prefix, const QString& key) const
    {
        const Phrase expected(QT_TRANSLATE_NOOP("Phrase", "true or false"));
        const QJsonValue value = required(parent, prefix, key, expected);
        if (!value.isBool())
            fail(prefix + key, Phrase(QT_TRANSLATE_NOOP("Phrase", "must be %1"), {expected}));
        return value.toBool();
    }

    // Matches case-insensitively and returns the position in `texts`, so for {"Release", "Keep
    // Position"} the string "keep position" gives 1. A non-string or an unlisted string falls
    // through to fail, which never returns, so no value follows it.
    int choice(const QJsonObject& parent, const QString& prefix, const QString& key,
               const std::vector<QString>& texts) const
    {
        QStringList allowed;
        for (const QString& text : texts)
            allowed << quoted(text);
        const Phrase expected(QT_TRANSLATE_NOOP("Phrase", "one of %1"), {Phrase::plain(allowed.join(QStringLiteral(", ")))});
        const QJsonValue value = required(parent, prefix, key, expected);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (value.isString() && value.toString().compare(texts[i], Qt::CaseInsensitive) == 0)
                return static_cast<int>(i);
        }
        const Phrase given = value.isString() ? Phrase::plain(quoted(value.toString()))
                                              : Phrase(QT_TRANSLATE_NOOP("Phrase", "the value"));
        fail(prefix + key, Phrase(QT_TRANSLATE_NOOP("Phrase", "%1 is not %2"), {given, expected}));
    }

private:
    static Phrase outside(double number, const Phrase& range)
    {
        return Phrase(QT_TRANSLATE_NOOP("Phrase", "%1 is outside the allowed range %2"), {plainNumber(number), range});
    }

    QString name_;
};

// Prefix of every key under a document's "settings" object in messages; configuration blocks use
// no prefix.
const QString kSettings = QStringLiteral("settings.");

// Reads one setting as its description says, from the object that holds it.
double readSetting(const Reader& r, const QJsonObject& o, const QString& prefix, const SettingDescription& d)
{
    // Switches become 1 or 0 and choices their index, the shown values a description's store
    // takes; the choice case leaves the switch so the function always returns a value.
    switch (d.kind) {
    case SettingKind::Whole:
        // The bounds are cast to int, so a fractional bound would be truncated toward zero.
        return r.wholeNumber(o, prefix, d.key, static_cast<int>(d.minimum), static_cast<int>(d.maximum));
    case SettingKind::Number:
        return r.number(o, prefix, d.key, d.minimum, d.maximum);
    case SettingKind::Switch:
        return r.boolean(o, prefix, d.key) ? 1 : 0;
    case SettingKind::Choice:
        break;
    }
    return r.choice(o, prefix, d.key, d.choices);
}

// The keys of the settings kept in one object of a document, in page order.
QStringList keysAt(const std::vector<SettingDescription>& all, SettingPlace place, int level = 0)
{
    // Compares `level` for every place, so a Top or Overload description is listed only while its
    // level is 0, the default.
    QStringList keys;
    for (const SettingDescription& d : all) {
        if (d.place == place && d.level == level)
            keys << d.key;
    }
    return keys;
}

// The settings of a family's page from a document's "settings" object, each checked as its
// description says. A setting not in force may be left out; one that is given is checked too.
// `at` goes before every key in messages: "settings." in a document, nothing for a block.
Settings readValues(const Reader& r, const QJsonObject& o, const QString& at, Family family)
{
    // The allowed top keys are the Top descriptions' keys plus "overload_protection" only when the
    // family has an Overload setting; any other key fails here, before any value is read.
    const std::vector<SettingDescription>& all = Descriptions(family);
    const QString overloadKey = QStringLiteral("overload_protection");
    const QString overloadPrefix = at + overloadKey + QLatin1Char('.');
    const QString levelsKey = QStringLiteral("levels");
    QStringList topKeys = keysAt(all, SettingPlace::Top);
    const bool hasOverload = !keysAt(all, SettingPlace::Overload).isEmpty();
    if (hasOverload)
        topKeys << overloadKey;
    r.onlyKnownKeys(o, at, topKeys);

    // inForce below is asked of `s` as filled so far, so it sees only settings earlier in page
    // order while later ones still hold their defaults.
    Settings s;
    s.family = family;
    // The overload object and the levels array are looked up once, on the first description that
    // needs them, and reused for the rest.
    std::optional<QJsonObject> overload;
    std::optional<QJsonArray> levels;
    for (const SettingDescription& d : all) {
        QJsonObject holder = o;
        QString prefix = at;
        if (d.place == SettingPlace::Overload) {
            // Overload descriptions are never skipped, so this object is required whenever the
            // family has one, whether or not protection is on; its allowed keys are its settings
            // plus "levels".
            if (!overload) {
                overload = r.object(o, at, overloadKey);
                r.onlyKnownKeys(*overload, overloadPrefix, keysAt(all, SettingPlace::Overload) << levelsKey);
            }
            holder = *overload;
            prefix = overloadPrefix;
        } else if (d.place == SettingPlace::Level) {
            // Levels out of force are skipped only when "levels" is absent; if the list is present
            // they are read and checked anyway. `overload` is used here without a check, so an
            // Overload description must come before every Level one in page order.
            if (!d.inForce(s) && !overload->contains(levelsKey))
                continue;
            if (!levels) {
                const QJsonValue list = r.required(*overload, overloadPrefix, levelsKey,
                                                   Phrase(QT_TRANSLATE_NOOP("Phrase", "three levels")));
                // The list must hold exactly as many entries as FullSettings has levels, three.
                if (!list.isArray() || list.toArray().size() != static_cast<qsizetype>(s.full.levels.size()))
                    r.fail(overloadPrefix + levelsKey, Phrase(QT_TRANSLATE_NOOP("Phrase", "must be a list of three levels")));
                levels = list.toArray();
            }
            // Level 1 gives "settings.overload_protection.levels[1]." here; chopped(1) drops the
            // final dot to name the level itself in the message below.
            prefix = overloadPrefix + QStringLiteral("levels[%1].").arg(d.level);
            const QJsonValue level = levels->at(d.level);
            const QStringList levelKeys = keysAt(all, SettingPlace::Level, d.level);
            if (!level.isObject())
                r.fail(prefix.chopped(1), Phrase(QT_TRANSLATE_NOOP("Phrase", "must be an object with %1 and %2"),
                                                 {Phrase::plain(levelKeys.value(0)), Phrase::plain(levelKeys.value(1))}));
            holder = level.toObject();
            r.onlyKnownKeys(holder, prefix, levelKeys);
        } else if (!d.inForce(s) && !o.contains(d.key)) {
            continue;
        }
        // Storing before the next description is looked at is what lets the inForce calls above
        // see this value.
        d.store(s, readSetting(r, holder, prefix, d));
        // Checked right after `d` is stored, against the values stored so far; a switch read
        // before the one it excludes is compared with that one's default.
        if (OnWithExcluded(family, d, s))
            r.fail(at + d.key, Phrase(QT_TRANSLATE_NOOP("Phrase", "cannot be on together with %1"), {Phrase::plain(d.excludes)}));
    }
    return s;
}

// Expects exactly two hex digits per byte, high digit first: a pair such as "1F" becomes 1 * 16 +
// 15 = 31. A non-string value fails the first check, and a character HexDigitValue rejects with a
// negative result fails too, both naming "raw".
ParamBlockBytes blockOfHex(const Reader& r, const QJsonValue& value)
{
    const QString text = value.toString();
    const Phrase expected(QT_TRANSLATE_NOOP("Phrase", "must be %1 hexadecimal digits (the %2 bytes of the block)"),
                          {plainNumber(2 * kParamBlockSize), plainNumber(kParamBlockSize)});
    if (!value.isString() || text.size() != 2 * kParamBlockSize)
        r.fail(QStringLiteral("raw"), expected);
    // Zeroed first, though every byte is overwritten once all pairs pass.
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

// The value must be a JSON number that maps to a known family; a string such as "850" fails
// because isDouble is false. fail never returns, so nothing is needed after it.
Family familyOfNumber(const Reader& r, const QJsonObject& servo)
{
    const QJsonValue value = r.required(servo, QStringLiteral("servo."), QStringLiteral("family"),
                                        Phrase(QT_TRANSLATE_NOOP("Phrase", "850, 855 or 760")));
    const Family family = FamilyOfNumber(value.toInteger(0));
    if (value.isDouble() && family != Family::None)
        return family;
    r.fail(QStringLiteral("servo.family"),
           Phrase(QT_TRANSLATE_NOOP("Phrase", "unknown family %1 (known: 850, 855, 760)"),
                  {value.isDouble() ? plainNumber(value.toDouble()) : Phrase(QT_TRANSLATE_NOOP("Phrase", "value"))}));
}

// The value a settings object holds where the item says a document keeps it.
QJsonValue valueAt(const QJsonObject& settings, const SettingItem& it)
{
    // A missing step gives an undefined value instead of a fault: a non-object
    // "overload_protection" reads as an empty object and a level index past the array's end as
    // undefined.
    if (it.place == SettingItem::Place::Top)
        return settings.value(it.name);
    const QJsonObject overload = settings.value(QStringLiteral("overload_protection")).toObject();
    if (it.place == SettingItem::Place::Overload)
        return overload.value(it.name);
    return overload.value(QStringLiteral("levels")).toArray().at(it.level).toObject().value(it.name);
}

// The numbers a document asks for that the block holds as another value: what the block's codes
// read back as (Items) is what the servo stores.
std::vector<RoundedValue> roundedValues(const QJsonObject& settings, const Settings& stored)
{
    // Only pairs where both sides are JSON numbers and differ are listed, with the key, the number
    // asked for and the number the stored codes read back as. A setting out of force has no item,
    // so a value given for one is never reported.
    std::vector<RoundedValue> rounded;
    for (const SettingItem& it : Items(stored)) {
        const QJsonValue asked = valueAt(settings, it);
        if (asked.isDouble() && it.value.isDouble() && asked.toDouble() != it.value.toDouble())
            rounded.push_back({it.key, asked.toDouble(), it.value.toDouble()});
    }
    return rounded;
}

} // namespace

SettingsSource FromJson(const QByteArray& json, const QString& name)
{
    // Parse errors carry Qt's message and the byte offset at which parsing stopped.
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        throw SettingsError(Phrase(QT_TRANSLATE_NOOP("Phrase", "%1: not valid JSON: %2 at offset %3"),
                                   {Phrase::plain(name), Phrase::plain(error.errorString()),
                                    Phrase::plain(QString::number(error.offset))}));
    if (!document.isObject())
        throw SettingsError(Phrase(QT_TRANSLATE_NOOP("Phrase", "%1: not a settings document (a JSON object)"),
                                   {Phrase::plain(name)}));
    const Reader r(name);
    const QJsonObject root = document.object();
    // The root may hold only these six keys; "adapter" is allowed but not read here.
    r.onlyKnownKeys(root, {},
                    {QStringLiteral("format"), QStringLiteral("version"), QStringLiteral("adapter"),
                     QStringLiteral("servo"), QStringLiteral("settings"), QStringLiteral("raw")});
    if (root.value(QStringLiteral("format")) != QLatin1String(kFormatName))
        r.fail(QStringLiteral("format"), Phrase(QT_TRANSLATE_NOOP("Phrase", "must be %1"),
                                                {Phrase::plain(quoted(QLatin1String(kFormatName)))}));
    // Compared as JSON values, so a version given as a string never equals the number.
    if (root.value(QStringLiteral("version")) != kFormatVersion)
        r.fail(QStringLiteral("version"), Phrase(QT_TRANSLATE_NOOP("Phrase", "must be %1"), {plainNumber(kFormatVersion)}));
    // "servo" must be an object with only the listed keys; name, production date and firmware
    // version are optional and read as empty strings when absent or not strings.
    const QJsonObject servo = r.object(root, {}, QStringLiteral("servo"));
    r.onlyKnownKeys(servo, QStringLiteral("servo."),
                    {QStringLiteral("family"), QStringLiteral("name"), QStringLiteral("production_date"),
                     QStringLiteral("firmware_version")});

    SettingsSource source;
    source.family = familyOfNumber(r, servo);
    source.servo = {servo.value(QStringLiteral("name")).toString(), servo.value(QStringLiteral("production_date")).toString(),
                    servo.value(QStringLiteral("firmware_version")).toString()};
    // A raw block, when present, is decoded before the settings so they can be laid over it.
    const bool hasRaw = root.contains(QStringLiteral("raw"));
    if (hasRaw)
        source.block = blockOfHex(r, root.value(QStringLiteral("raw")));
    // Either part may be missing but not both; with raw only, the block is returned as given and
    // no rounded values are computed.
    if (!root.contains(QStringLiteral("settings"))) {
        if (!hasRaw)
            r.fail(QStringLiteral("settings"), Phrase(QT_TRANSLATE_NOOP("Phrase", "missing, and there is no raw block either")));
        return source;
    }
    // This check follows the raw block, so a document for a family without a page fails only if it
    // also has "settings".
    if (!HasSettingsPage(*source.family))
        r.fail(QStringLiteral("settings"), Phrase(QT_TRANSLATE_NOOP("Phrase", "family 760 has no settings; give raw only")));
    const QJsonObject o = r.object(root, {}, QStringLiteral("settings"));
    const Settings values = readValues(r, o, kSettings, *source.family);
    // Settings that say what the raw block already shows leave it exactly as it is, so that a
    // configuration file converted to JSON and back keeps every byte.
    ParamBlockBytes stored = source.block;
    Store(values, stored);
    // The comparison is between shown, in-force values of both blocks: if the settings differ from
    // what raw shows in any setting in force, the rewritten block is taken whole; otherwise raw is
    // kept byte for byte, even where Store would have written a byte differently.
    if (!hasRaw || !Show(values.family, stored).sameInForce(Show(values.family, source.block)))
        source.block = stored;
    // Rounded values are measured against the block finally kept, so they report what that block
    // reads back as.
    source.rounded = roundedValues(o, Show(values.family, source.block));
    return source;
}

// Walks the whole name field: bytes before the first zero must be printable ASCII 0x20 to 0x7E and
// every byte after it must be zero; an all-zero field passes. Messages give the absolute offset
// and the byte as two lowercase hex digits, e.g. 7 as "07".
void CheckConfigName(const ParamBlockBytes& block, const QString& name)
{
    bool ended = false;
    for (int i = 0; i < blk::kNameLength; ++i) {
        const std::uint8_t c = block[static_cast<std::size_t>(blk::kName + i)];
        // Continues instead of stopping, so the remaining bytes are still checked for zero
        // padding.
        if (c == 0) {
            ended = true;
            continue;
        }
        const std::vector<Phrase> at{Phrase::plain(name), plainNumber(blk::kName + i),
                                     Phrase::plain(QStringLiteral("%1").arg(c, 2, 16, QLatin1Char('0')))};
        if (ended)
            throw SettingsError(Phrase(QT_TRANSLATE_NOOP("Phrase", "%1: name: byte %2 is 0x%3 after the zero that ends the "
                                                                   "name; the rest of the field must be zero"),
                                       at));
        if (c < 0x20 || c > 0x7E)
            throw SettingsError(Phrase(QT_TRANSLATE_NOOP("Phrase", "%1: name: byte %2 is 0x%3, not a printable ASCII "
                                                                   "character; a name is text, then zero bytes"),
                                       at));
    }
}

void CheckConfigSettings(const ParamBlockBytes& block, Family family, const QString& name)
{
    // The block's values go through the very checks a settings document's values go through.
    const Settings values = BlockValues(family, block);
    // A family without a page is not checked; messages name `name` and give keys without the
    // "settings." prefix.
    if (values.hasPage())
        readValues(Reader(name), SettingsObject(values), {}, family);
}

} // namespace settings
