/*
 * ToJson builds the settings document. It writes the format name and version, then the servo's
 * identity, then a "settings" object when the family has a page, and always the block as
 * hexadecimal "raw". SettingsObject sorts the items from Items into the top level,
 * "overload_protection" and its "levels" array.
 */
#include "params/SettingsFile.h"

#include "common/Hex.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// Writing the JSON settings format.
namespace settings {

QJsonObject SettingsObject(const Settings& values)
{
    QJsonObject o;
    QJsonObject overload;
    QJsonArray levels;
    for (const SettingItem& it : Items(values)) {
        switch (it.place) {
        case SettingItem::Place::Top:
            o.insert(it.name, it.value);
            break;
        case SettingItem::Place::Overload:
            overload.insert(it.name, it.value);
            break;
        case SettingItem::Place::Level: {
            // Empty objects pad the array up to the item's index: a level 2 item arriving first
            // appends three objects.
            while (levels.size() <= it.level)
                levels.append(QJsonObject());
            // The array holds values, so the level object is copied out, extended and put back.
            QJsonObject level = levels.at(it.level).toObject();
            level.insert(it.name, it.value);
            levels.replace(it.level, level);
            break;
        }
        }
    }
    // The overload object is written only for Full850; Overload and Level items of any other
    // family are left out of the object.
    if (values.family == Family::Full850) {
        if (!levels.isEmpty())
            overload.insert(QStringLiteral("levels"), levels);
        o.insert(QStringLiteral("overload_protection"), overload);
    }
    return o;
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
    // Absent, as from a configuration file, is null rather than an empty text.
    who.insert(QStringLiteral("firmware_version"),
               servo.firmwareVersion.isEmpty() ? QJsonValue() : QJsonValue(servo.firmwareVersion));
    root.insert(QStringLiteral("servo"), who);
    const Settings values = Show(family, block);
    if (values.hasPage())
        root.insert(QStringLiteral("settings"), SettingsObject(values));
    root.insert(QStringLiteral("raw"), HexOf(block));
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

} // namespace settings
