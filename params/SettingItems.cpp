#include "params/SettingItems.h"

#include <cmath>

namespace settings {

namespace {

double rounded(double value, int decimals)
{
    const double scale = std::pow(10.0, decimals);
    return std::round(value * scale) / scale;
}

QString fixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

SettingItem boolItem(const QString& key, bool on)
{
    return TopItem(key, on, on ? QStringLiteral("on") : QStringLiteral("off"));
}

SettingItem textItem(const QString& key, const QString& text)
{
    return TopItem(key, text, text);
}

const QString kOverload = QStringLiteral("overload_protection");

} // namespace

SettingItem TopItem(const QString& key, const QJsonValue& value, const QString& shown)
{
    return {key, value, shown, SettingItem::Place::Top, 0, key};
}

std::vector<SettingItem> Items(const Settings& values)
{
    std::vector<SettingItem> items;
    if (values.family == Family::Compact855) {
        const CompactSettings& c = values.compact;
        const double percent = PwmPowerPercent(c.pwmCode);
        items.push_back(TopItem(QStringLiteral("pwm_power_percent"), percent, fixed(percent, 1) + QStringLiteral(" %")));
        const double seconds = ProtectionSeconds(c.protectionCode);
        items.push_back(
            TopItem(QStringLiteral("protection_time_seconds"), seconds, fixed(seconds, 1) + QStringLiteral(" s")));
        items.push_back(boolItem(QStringLiteral("inversion"), c.inversion));
        return items;
    }
    if (values.family != Family::Full850)
        return items;
    const FullSettings& s = values.full;
    items.push_back(TopItem(QStringLiteral("travel"), s.travel, QString::number(s.travel)));
    items.push_back(TopItem(QStringLiteral("neutral"), s.neutral, QString::number(s.neutral)));
    items.push_back(TopItem(QStringLiteral("damping"), s.damping, QString::number(s.damping)));
    const double percent = PwmPowerPercent(s.pwmCode);
    items.push_back(TopItem(QStringLiteral("pwm_power_percent"), percent, fixed(percent, 1) + QStringLiteral(" %")));
    items.push_back(textItem(QStringLiteral("sensitivity"), SensitivityTexts()[static_cast<std::size_t>(s.sensitivity)]));
    items.push_back(boolItem(QStringLiteral("soft_start"), s.softStart));
    items.push_back(boolItem(QStringLiteral("inversion"), s.inversion));
    items.push_back(boolItem(QStringLiteral("narrow_band"), s.narrowBand));
    items.push_back(boolItem(QStringLiteral("sanwa_ssr"), s.sanwaSsr));
    if (s.ppmRangeInForce())
        items.push_back(textItem(QStringLiteral("ppm_range"), PpmRangeTexts()[static_cast<std::size_t>(s.ppmRange)]));
    items.push_back(textItem(QStringLiteral("lost_ppm"), LostPpmTexts()[static_cast<std::size_t>(s.lostPpm)]));
    SettingItem enabled = boolItem(kOverload + QStringLiteral(".enabled"), s.overloadProtection);
    enabled.place = SettingItem::Place::Overload;
    enabled.name = QStringLiteral("enabled");
    items.push_back(enabled);
    if (!s.overloadProtection)
        return items;
    for (std::size_t i = 0; i < s.levels.size(); ++i) {
        const auto level = [&items, i](const QString& name, double value, const QString& unit) {
            // Three decimals hold every code exactly: the edits show one.
            const double held = rounded(value, 3);
            const QString key = QStringLiteral("%1.levels[%2].%3").arg(kOverload).arg(i).arg(name);
            items.push_back({key, held, fixed(held, 1) + unit, SettingItem::Place::Level, static_cast<int>(i), name});
        };
        level(QStringLiteral("seconds"), s.levels[i].seconds, QStringLiteral(" S"));
        level(QStringLiteral("power_percent"), s.levels[i].powerPercent, QStringLiteral(" %"));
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
        changes.push_back({key, TopItem(key, before, QString::number(before)), TopItem(key, after, QString::number(after))});
    }
    return changes;
}

std::vector<int> BytesOutsideSettings(Family family, const ParamBlockBytes& a, const ParamBlockBytes& b)
{
    // What the settings do not carry from `a` into `b` stays different.
    ParamBlockBytes carried = b;
    const Settings values = Show(family, a);
    if (values.hasPage())
        Store(values, carried);
    std::vector<int> outside;
    for (int i = 0; i < kParamBlockSize; ++i) {
        if (carried[static_cast<std::size_t>(i)] != a[static_cast<std::size_t>(i)])
            outside.push_back(i);
    }
    return outside;
}

QString OtherBytesLine(const std::vector<int>& offsets)
{
    QStringList numbers;
    for (const int offset : offsets)
        numbers << QString::number(offset);
    return QStringLiteral("bytes outside the settings that differ: ") + numbers.join(QStringLiteral(", "));
}

} // namespace settings
