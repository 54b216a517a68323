/*
 * Describes every setting of each servo family for the settings document, the pages and screen
 * readers. Each description pairs a key, a kind and a stored and page range with a getter and a
 * setter on Settings, and with a mapping between slider positions and shown values. The tables are
 * built once, on the first call of Descriptions, and looked up by full key. The text, JSON, label
 * and accessible-text methods all format one shown value through that description.
 */
#include "params/SettingDescriptions.h"

#include <QCoreApplication>

#include <cmath>
#include <stdexcept>

namespace settings {

namespace {

// The translation context of the texts marked QT_TRANSLATE_NOOP("settings", ...) below.
constexpr char kTextContext[] = "settings";

// Three decimals hold every value a code stands for exactly; texts show fewer.
constexpr int kHeldDecimals = 3;

// Rounds to three decimals, e.g. 0.9180000001 becomes 0.918.
double held(double value)
{
    const double scale = std::pow(10.0, kHeldDecimals);
    return std::round(value * scale) / scale;
}

// lround sends halves away from zero: 2.5 gives 3 and -2.5 gives -3.
int wholePosition(double shown)
{
    return static_cast<int>(std::lround(shown));
}

double wholeShown(int position)
{
    return position;
}

// The default inForce: a setting counts whatever the other values are.
bool always(const Settings&)
{
    return true;
}

// Linear search by key, used only while the tables are built, so a mistyped key throws
// std::out_of_range on the first call of Descriptions.
SettingDescription& entry(std::vector<SettingDescription>& all, const char* key)
{
    for (SettingDescription& d : all) {
        if (d.key == QLatin1String(key))
            return d;
    }
    throw std::out_of_range(key);
}

// A setting shown as it is stored: a whole number, a switch or a choice.
SettingDescription plain(const char* key, SettingKind kind, double minimum, double maximum,
                         std::function<double(const Settings&)> value, std::function<void(Settings&, double)> store)
{
    // The page range starts equal to the stored range; levelValue narrows it afterwards. Positions
    // and shown values map one to one until coded replaces the mapping.
    SettingDescription d;
    d.key = QLatin1String(key);
    d.kind = kind;
    d.minimum = d.pageMinimum = minimum;
    d.maximum = d.pageMaximum = maximum;
    d.value = std::move(value);
    d.store = std::move(store);
    d.inForce = always;
    d.positionOf = wholePosition;
    d.shownAt = wholeShown;
    return d;
}

// Stored values are rounded to the nearest whole number before they reach the field.
SettingDescription whole(const char* key, int minimum, int maximum, int FullSettings::*field)
{
    return plain(
        key, SettingKind::Whole, minimum, maximum, [field](const Settings& s) { return s.full.*field; },
        [field](Settings& s, double v) { s.full.*field = wholePosition(v); });
}

template <typename Values> SettingDescription choice(const char* key, const Values& texts, int FullSettings::*field)
{
    // The range runs from 0 to the last index of the texts, and a stored value is rounded to the
    // nearest index.
    SettingDescription d = plain(
        key, SettingKind::Choice, 0, static_cast<double>(texts.size() - 1),
        [field](const Settings& s) { return s.full.*field; },
        [field](Settings& s, double v) { s.full.*field = wholePosition(v); });
    d.choices.assign(texts.begin(), texts.end());
    return d;
}

SettingDescription fullSwitch(const char* key, bool FullSettings::*field)
{
    // Reads as 1.0 or 0.0; any nonzero value stored turns the switch on.
    return plain(
        key, SettingKind::Switch, 0, 1, [field](const Settings& s) { return s.full.*field ? 1.0 : 0.0; },
        [field](Settings& s, double v) { s.full.*field = v != 0; });
}

// A setting the block holds as a code, shown as a number the code stands for; its slider's
// positions are the codes.
SettingDescription coded(const char* key, const char* unit, int lowest, int highest, double (*shownOf)(int),
                         int (*codeOf)(double), int (*code)(const Settings&), void (*storeCode)(Settings&, int))
{
    // The stored range is the shown values of the lowest and highest code. Storing converts the
    // shown number to a code first, and positionOf reuses that conversion, so each slider step is
    // one code.
    SettingDescription d = plain(
        key, SettingKind::Number, shownOf(lowest), shownOf(highest),
        [shownOf, code](const Settings& s) { return shownOf(code(s)); },
        [codeOf, storeCode](Settings& s, double v) { storeCode(s, codeOf(v)); });
    d.unit = QLatin1String(unit);
    d.decimals = 1;
    d.positionOf = codeOf;
    d.shownAt = shownOf;
    return d;
}

// A description with what the page and screen readers call the setting and say of it.
SettingDescription described(SettingDescription d, const char* caption, const char* name, const char* about,
                             const char* effect)
{
    // The caption goes into labels as given, while the name, description and effect are looked up
    // for translation only when they are used.
    d.caption = QLatin1String(caption);
    d.accessibleName = QLatin1String(name);
    d.accessibleDescription = QLatin1String(about);
    d.effect = QLatin1String(effect);
    return d;
}

// The PWM power of both pages: a code shown as a percent of 255.
SettingDescription pwmPower(bool compact)
{
    // Both pages share this key; only the field read and written differs, compact.pwmCode or
    // full.pwmCode.
    const char* key = "pwm_power_percent";
    return described(
        compact ? coded(key, " %", kPwmCodeMin, kPwmCodeMax, PwmPowerPercent, PwmCodeOfPercent,
                        [](const Settings& s) { return s.compact.pwmCode; },
                        [](Settings& s, int c) { s.compact.pwmCode = c; })
                : coded(key, " %", kPwmCodeMin, kPwmCodeMax, PwmPowerPercent, PwmCodeOfPercent,
                        [](const Settings& s) { return s.full.pwmCode; }, [](Settings& s, int c) { s.full.pwmCode = c; }),
        "PWM Power", QT_TRANSLATE_NOOP("settings", "PWM power"), QT_TRANSLATE_NOOP("settings", "Drive power, {low} to {high} percent"),
        QT_TRANSLATE_NOOP("settings", "The largest power the motor gets. Less power: less torque and current, gentler on the gears."));
}

SettingDescription inversion(bool compact)
{
    return described(
        plain(
            "inversion", SettingKind::Switch, 0, 1,
            [compact](const Settings& s) { return (compact ? s.compact.inversion : s.full.inversion) ? 1.0 : 0.0; },
            [compact](Settings& s, double v) { (compact ? s.compact.inversion : s.full.inversion) = v != 0; }),
        "Inversion", QT_TRANSLATE_NOOP("settings", "Inversion"), QT_TRANSLATE_NOOP("settings", "Reverses the direction of rotation"),
        QT_TRANSLATE_NOOP("settings", "The servo turns the other way for the same stick movement."));
}

// One overload level's value. A settings document may hold every value a block's codes show,
// which reaches below and above what the page's edits let the user type.
SettingDescription levelValue(int level, const char* key, const char* unit, double maximum, double pageMinimum,
                              double pageMaximum, double OverloadLevel::*field)
{
    // The stored range runs from 0 to `maximum`, while the page range is what the edits allow. The
    // setting counts only while overload protection is on, and its place makes its full key carry
    // the level.
    const auto at = static_cast<std::size_t>(level);
    SettingDescription d = plain(
        key, SettingKind::Number, 0, maximum, [at, field](const Settings& s) { return s.full.levels[at].*field; },
        [at, field](Settings& s, double v) { s.full.levels[at].*field = v; });
    d.place = SettingPlace::Level;
    d.level = level;
    d.unit = QLatin1String(unit);
    d.decimals = 1;
    d.pageMinimum = pageMinimum;
    d.pageMaximum = pageMaximum;
    d.inForce = [](const Settings& s) { return s.full.overloadProtection; };
    return d;
}

// 255 x 0.102 s.
constexpr double kLevelSecondsMax = 26.01; // time code 255
constexpr double kLevelPercentMax = 100.0;

std::vector<SettingDescription> fullDescriptions()
{
    std::vector<SettingDescription> all{
        described(whole("travel", kTravelMin, kTravelMax, &FullSettings::travel), "Travel Range", QT_TRANSLATE_NOOP("settings", "Travel range"),
                  QT_TRANSLATE_NOOP("settings", "How far the servo turns, {low} to {high}"),
                  QT_TRANSLATE_NOOP("settings", "How far the servo turns for the full stick movement. Larger values give a wider swing.")),
        described(whole("neutral", kNeutralMin, kNeutralMax, &FullSettings::neutral), "Servo Neutral", QT_TRANSLATE_NOOP("settings", "Servo neutral"),
                  QT_TRANSLATE_NOOP("settings", "Offset of the centre position, {low} to {high}"),
                  QT_TRANSLATE_NOOP("settings", "Moves the centre position the servo holds when the stick is centred.")),
        described(whole("damping", kDampingMin, kDampingMax, &FullSettings::damping), "Damping Factor",
                  QT_TRANSLATE_NOOP("settings", "Damping factor"), QT_TRANSLATE_NOOP("settings", "How strongly the servo damps its movement, {low} to {high}"),
                  QT_TRANSLATE_NOOP("settings", "How strongly the servo brakes as it nears its target. More "
                                                "damping: less overshoot, slower settling.")),
        pwmPower(false),
        described(choice("sensitivity", SensitivityTexts(), &FullSettings::sensitivity), "Sensitivity", QT_TRANSLATE_NOOP("settings", "Sensitivity"),
                  QT_TRANSLATE_NOOP("settings", "Ultra high, high, medium or low"),
                  QT_TRANSLATE_NOOP("settings", "How small a change of the signal the servo answers. Higher sensitivity: finer, but it may jitter.")),
        described(fullSwitch("soft_start", &FullSettings::softStart), "Soft Start", QT_TRANSLATE_NOOP("settings", "Soft start"),
                  QT_TRANSLATE_NOOP("settings", "Moves slowly to the first position after power-up"),
                  QT_TRANSLATE_NOOP("settings", "After power-up the servo moves slowly to its first position instead of jumping there.")),
        inversion(false),
        described(fullSwitch("narrow_band", &FullSettings::narrowBand), "Narrow Band", QT_TRANSLATE_NOOP("settings", "Narrow band"),
                  QT_TRANSLATE_NOOP("settings", "Pulse range 450 to 1050 microseconds"),
                  QT_TRANSLATE_NOOP("settings", "For receivers that send narrow-band pulses of 450 to 1050 microseconds.")),
        described(fullSwitch("sanwa_ssr", &FullSettings::sanwaSsr), "SANWA SSR", QT_TRANSLATE_NOOP("settings", "SANWA SSR"),
                  QT_TRANSLATE_NOOP("settings", "Pulse range 130 to 470 microseconds"),
                  QT_TRANSLATE_NOOP("settings", "For SANWA SSR receivers, whose pulses are 130 to 470 microseconds.")),
        described(choice("ppm_range", PpmRangeTexts(), &FullSettings::ppmRange), "PPM Range", QT_TRANSLATE_NOOP("settings", "PPM range"),
                  QT_TRANSLATE_NOOP("settings", "Pulse width range of the receiver signal"),
                  QT_TRANSLATE_NOOP("settings", "The pulse widths that map to the two ends of the travel; match the transmitter's range.")),
        described(choice("lost_ppm", LostPpmTexts(), &FullSettings::lostPpm), "Lose PPM Protection", QT_TRANSLATE_NOOP("settings", "Lost PPM"),
                  QT_TRANSLATE_NOOP("settings", "What the servo does when the receiver signal is lost"),
                  QT_TRANSLATE_NOOP("settings", "When the receiver's signal is lost the servo goes limp, keeps its "
                                                "position, or goes to the centre.")),
        described(fullSwitch("enabled", &FullSettings::overloadProtection), "Over Load Protection",
                  QT_TRANSLATE_NOOP("settings", "Overload protection"), QT_TRANSLATE_NOOP("settings", "Reduces power after the servo has been stalled for a while"),
                  QT_TRANSLATE_NOOP("settings", "When the servo stays stalled, its power is cut step by step (three "
                                                "levels below) to save the motor and gears.")),
    };
    // The rules between settings: narrow band and SANWA SSR exclude each other, the PPM range
    // counts only without either, and the overload switch lives in the overload object.
    entry(all, "sanwa_ssr").excludes = QStringLiteral("narrow_band");
    entry(all, "ppm_range").inForce = [](const Settings& s) { return s.full.ppmRangeInForce(); };
    // back() relies on the overload switch being the last entry of the list above; its place turns
    // its key into "overload_protection.enabled".
    all.back().place = SettingPlace::Overload;

    // "%1" in these texts stands for the level's number.
    for (int i = 0; i < 3; ++i) {
        // The page allows 0 to 10.5 s, the document up to 26.01 s. The control shows " S" while
        // texts use " s".
        SettingDescription seconds = levelValue(i, "seconds", " s", kLevelSecondsMax, 0, 10.5, &OverloadLevel::seconds);
        seconds.controlUnit = QStringLiteral(" S");
        seconds.accessibleName = QStringLiteral(QT_TRANSLATE_NOOP("settings", "Level %1 time"));
        seconds.accessibleDescription =
            QStringLiteral(QT_TRANSLATE_NOOP("settings", "Seconds of stall before overload level %1, {low} to {high}"));
        seconds.effect = QStringLiteral(
            QT_TRANSLATE_NOOP("settings", "After this many seconds stalled, the servo drops to the power of level %1."));
        // Each level appends its seconds and then its power, so the table ends with six level
        // entries in level order.
        all.push_back(seconds);
        SettingDescription power =
            levelValue(i, "power_percent", " %", kLevelPercentMax, 29, 100, &OverloadLevel::powerPercent);
        power.accessibleName = QStringLiteral(QT_TRANSLATE_NOOP("settings", "Level %1 power"));
        power.accessibleDescription =
            QStringLiteral(QT_TRANSLATE_NOOP("settings", "Power in percent at overload level %1, {low} to {high}"));
        power.effect = QStringLiteral(QT_TRANSLATE_NOOP("settings", "The power the servo keeps at overload level %1."));
        all.push_back(power);
    }
    return all;
}

std::vector<SettingDescription> compactDescriptions()
{
    // Three settings: PWM power, protection time and inversion, all reading and writing the
    // compact fields.
    return {
        pwmPower(true),
        described(coded("protection_time_seconds", " s", 0, kProtectionCodeMax, ProtectionSeconds,
                        ProtectionCodeOfSeconds, [](const Settings& s) { return s.compact.protectionCode; },
                        [](Settings& s, int c) { s.compact.protectionCode = c; }),
                  "ProPTL", QT_TRANSLATE_NOOP("settings", "Protection time"), QT_TRANSLATE_NOOP("settings", "Seconds before the stall protection acts, {low} to {high}"),
                  QT_TRANSLATE_NOOP("settings", "How long the servo may stay stalled before it cuts its power.")),
        inversion(true),
    };
}

const QString kOverloadKey = QStringLiteral("overload_protection");

} // namespace

// Examples: "travel"; "overload_protection.enabled"; for level 0 seconds,
// "overload_protection.levels[0].seconds".
QString SettingDescription::fullKey() const
{
    switch (place) {
    case SettingPlace::Top:
        break;
    case SettingPlace::Overload:
        return kOverloadKey + QLatin1Char('.') + key;
    case SettingPlace::Level:
        return QStringLiteral("%1.levels[%2].%3").arg(kOverloadKey).arg(level).arg(key);
    }
    return key;
}

QString SettingDescription::text(double shown, const QLocale& locale) const
{
    // A Number is rounded to three decimals and then shown with its own decimals and unit, e.g.
    // 0.918 becomes "0.9 s". A switch reads "on" or "off" untranslated.
    switch (kind) {
    case SettingKind::Whole:
        return QString::number(wholePosition(shown));
    case SettingKind::Number:
        return locale.toString(held(shown), 'f', decimals) + unit;
    case SettingKind::Switch:
        return shown != 0 ? QStringLiteral("on") : QStringLiteral("off");
    case SettingKind::Choice:
        break;
    }
    const int index = wholePosition(shown);
    // An index outside the choices gives an empty string.
    return index >= 0 && index < static_cast<int>(choices.size()) ? choices[static_cast<std::size_t>(index)] : QString();
}

QJsonValue SettingDescription::json(double shown) const
{
    // A Number keeps three decimals here, so 0.918 stays 0.918 although its text shows 0.9. A
    // choice is written as its text, not its index.
    switch (kind) {
    case SettingKind::Whole:
        return wholePosition(shown);
    case SettingKind::Number:
        return held(shown);
    case SettingKind::Switch:
        return shown != 0;
    case SettingKind::Choice:
        break;
    }
    return text(shown);
}

QString SettingDescription::label(int position) const
{
    // The slider position is turned into the shown value first, then formatted in the default
    // locale after the caption.
    return labelWith(text(shownAt(position), QLocale()));
}

QString SettingDescription::labelWith(const QString& shownText) const
{
    return caption + QStringLiteral(": ") + shownText;
}

QString SettingDescription::numberText(double shown, const QLocale& locale) const
{
    // Like text but without the unit; kinds other than Number get no decimals.
    return locale.toString(held(shown), 'f', kind == SettingKind::Number ? decimals : 0);
}

QString SettingDescription::name() const
{
    return translated(accessibleName);
}

QString SettingDescription::describedRange() const
{
    // Uses the page range, not the stored one: level seconds read "0.0" to "10.5". The level
    // number has already been filled in by translated.
    return translated(accessibleDescription)
        .replace(QLatin1String("{low}"), numberText(pageMinimum))
        .replace(QLatin1String("{high}"), numberText(pageMaximum));
}

QString SettingDescription::tip() const
{
    return translated(effect);
}

QString SettingDescription::translated(const QString& text) const
{
    // Looked up in the "settings" context; a text without a translation comes back unchanged.
    const QString shown = QCoreApplication::translate(kTextContext, text.toUtf8().constData());
    // Level entries fill %1 with the level plus one, so level 0 reads as "Level 1 time".
    return place == SettingPlace::Level ? shown.arg(level + 1) : shown;
}

const std::vector<SettingDescription>& Descriptions(Family family)
{
    // Function-local statics, so each table is built once on first use. A family other than
    // Full850 or Compact855 gets the empty list.
    static const std::vector<SettingDescription> full = fullDescriptions();
    static const std::vector<SettingDescription> compact = compactDescriptions();
    static const std::vector<SettingDescription> none;
    if (family == Family::Full850)
        return full;
    if (family == Family::Compact855)
        return compact;
    return none;
}

bool OnWithExcluded(Family family, const SettingDescription& d, const Settings& values)
{
    // True only when `d` names a setting it excludes, `d` is on and that setting is on too, e.g.
    // SANWA SSR and narrow band both on. Described throws if the excluded key is not in the
    // family.
    return !d.excludes.isEmpty() && d.value(values) != 0 && Described(family, d.excludes).value(values) != 0;
}

const SettingDescription& Described(Family family, const QString& fullKey)
{
    // Compares full keys, so a level setting must be asked for with its level path. An unknown key
    // throws std::out_of_range.
    for (const SettingDescription& d : Descriptions(family)) {
        if (d.fullKey() == fullKey)
            return d;
    }
    throw std::out_of_range("no setting " + fullKey.toStdString());
}

} // namespace settings
