#pragma once

#include "params/SettingDescriptions.h"
#include "params/Settings.h"

#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// The settings of a block as a reader sees them, one by one, and what differs between two blocks.
namespace settings {

// One setting: its key (nested keys joined by "."), its JSON value, the text the window shows
// for it, and where a settings document keeps it.
struct SettingItem {
    QString key;
    QJsonValue value;
    QString shown;
    using Place = SettingPlace;
    Place place = Place::Top; // in "settings", in its "overload_protection", or in one of its levels
    int level = 0;            // the overload level, for Place::Level
    QString name;             // its key inside that object
};

// A setting kept at the top of a document's "settings", or a value shown as one (a byte, a family).
SettingItem TopItem(const QString& key, const QJsonValue& value, const QString& shown);

// The settings in force, in page order: the PPM range only without narrow band and SANWA SSR,
// the overload levels only with overload protection.
std::vector<SettingItem> Items(const Settings& values);

// "key: a -> b" lines of the settings in force on either side that differ; "-" stands for a
// setting in force on one side only.
struct SettingChange {
    QString key;
    std::optional<SettingItem> before;
    std::optional<SettingItem> after;
};
std::vector<SettingChange> Differences(const Settings& a, const Settings& b);
QString ChangeLine(const SettingChange& change);
// The bytes that differ, keyed "byte N" with each side's value, for blocks that no page shows;
// ChangeLine makes them "byte N: a -> b".
std::vector<SettingChange> ByteDifferences(const ParamBlockBytes& a, const ParamBlockBytes& b);
// The offsets at which `a` and `b` differ in bytes that the settings of `family` do not hold: what
// a write of settings leaves as the servo has it.
std::vector<int> BytesOutsideSettings(Family family, const ParamBlockBytes& a, const ParamBlockBytes& b);
// Those offsets as a line for the user: "bytes outside the settings that differ: 20, 30".
QString OtherBytesLine(const std::vector<int>& offsets);

} // namespace settings
