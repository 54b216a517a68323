/*
 * Flattens a family's settings into items by walking the page's descriptions, and compares two
 * sets of settings or two raw blocks; ChangeLine and OtherBytesLine turn the results into text for
 * the user.
 */
#include "params/SettingItems.h"

namespace settings {

SettingItem TopItem(const QString& key, const QJsonValue& value, const QString& shown)
{
    return {key, value, shown, SettingItem::Place::Top, 0, key};
}

std::vector<SettingItem> Items(const Settings& values)
{
    std::vector<SettingItem> items;
    for (const SettingDescription& d : Descriptions(values.family)) {
        // A setting out of force gets no item, so Differences shows it as "-" on that side.
        if (!d.inForce(values))
            continue;
        const double shown = d.value(values);
        items.push_back({d.fullKey(), d.json(shown), d.text(shown), d.place, d.level, d.key});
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
    // Keys of `a` come first in page order, then keys found only in `b`, each once.
    for (const auto* list : {&before, &after}) {
        for (const SettingItem& it : *list) {
            if (!keys.contains(it.key))
                keys << it.key;
        }
    }
    for (const QString& key : keys) {
        const std::optional<SettingItem> x = find(before, key);
        const std::optional<SettingItem> y = find(after, key);
        // Compares JSON values, not shown text; a key on one side only always counts as a change.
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
    // Each differing byte becomes a change valued as its number, e.g. offset 20 holding 5 then 7
    // gives "byte 20: 5 -> 7".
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
    // Show clamps, so a value beyond a slider's range is written back at its limit: a travel byte
    // of 0 in `a` is stored as 1 and its offset is listed. Without a page nothing is stored and
    // every differing byte is listed.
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
