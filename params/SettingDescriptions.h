#pragma once

#include "params/Settings.h"

#include <QJsonValue>
#include <QLocale>
#include <QString>

#include <functional>
#include <vector>

// The one description of the settings: for each setting of a page its key, caption, unit,
// decimals, range, the text of a value, and where it lives in the settings model (and so in the
// block) and in a document. The settings format and its checks, the settings one by one and
// their differences, the command line's words, and the pages' ranges, labels, tooltips and
// accessible values all follow it.
namespace settings {

// Where a settings document keeps a setting: in "settings", in its "overload_protection", or in
// one of that object's levels.
enum class SettingPlace { Top, Overload, Level };

// What kind of value a setting has: it decides the value's JSON form, its check and its text.
enum class SettingKind {
    Whole,  // a whole number
    Number, // a number, shown with the description's decimals
    Switch, // on or off (true or false)
    Choice, // one of the description's choices, by its text
};

struct SettingDescription {
    QString key; // inside the object its place names
    SettingPlace place = SettingPlace::Top;
    int level = 0; // the overload level, for SettingPlace::Level
    SettingKind kind = SettingKind::Whole;
    QString caption; // what the page's label calls it before the value, for a slider
    QString unit;    // after a number in its text: " %", " s"
    // After the number on the page's control, where the window's fixed look spells the unit
    // otherwise than the text ("1.4 S"); empty: `unit`.
    QString controlUnit;
    int decimals = 0;
    // The range a settings document may hold, in the unit shown, and the range the page's
    // control offers, which is narrower for the overload levels.
    double minimum = 0;
    double maximum = 0;
    double pageMinimum = 0;
    double pageMaximum = 0;
    std::vector<QString> choices;
    // A switch that may not be on together with this one, by its key.
    QString excludes;
    // What screen readers call the control, what they add about it ({low} and {high} stand for
    // the page's range), and what the setting does in plain words (the pointer's tooltip); "%1"
    // stands for an overload level's number. In English: the window shows them translated
    // (name(), describedRange(), tip()); the caption, the unit and the choices never are.
    QString accessibleName;
    QString accessibleDescription;
    QString effect;

    // The value as shown (a choice's index, 1 or 0 for a switch), and storing one.
    std::function<double(const Settings&)> value;
    std::function<void(Settings&, double)> store;
    // Whether the setting is in force for these values; one that is not is left out of lists.
    std::function<bool(const Settings&)> inForce;
    // A slider's position for a value as shown, and the value shown at a position.
    std::function<int(double)> positionOf;
    std::function<double(int)> shownAt;

    // "travel", "overload_protection.enabled", "overload_protection.levels[0].seconds".
    QString fullKey() const;
    // The value as the program shows it: "120", "90.2 %", "High", "on"; nothing for a choice
    // beyond the list. `locale` writes the decimals of a number.
    QString text(double shown, const QLocale& locale = QLocale::c()) const;
    // The value as a settings document holds it.
    QJsonValue json(double shown) const;
    // The label of a slider at a position: "Travel Range: 120".
    QString label(int position) const;
    // The label with a text of its own: "PPM Range: 450~1050 us".
    QString labelWith(const QString& text) const;
    // The accessible name, the accessible description with the page's range filled in, and the
    // tooltip, in the user's language.
    QString name() const;
    QString describedRange() const;
    QString tip() const;
    // A number of this setting without its unit, as the page shows it in `locale`: "39.2".
    QString numberText(double shown, const QLocale& locale = QLocale()) const;
    int pageLowestPosition() const { return positionOf(pageMinimum); }
    int pageHighestPosition() const { return positionOf(pageMaximum); }

private:
    QString translated(const QString& text) const;
};

// Whether `d` is a switch that is on together with the one it excludes.
bool OnWithExcluded(Family family, const SettingDescription& d, const Settings& values);

// The settings of a family's page in page order; none for a family without a page.
const std::vector<SettingDescription>& Descriptions(Family family);
// The setting of a family's page with this full key; throws std::out_of_range for none.
const SettingDescription& Described(Family family, const QString& fullKey);

} // namespace settings
