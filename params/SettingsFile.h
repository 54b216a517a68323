#pragma once

#include "common/Phrase.h"
#include "params/SettingItems.h"
#include "params/Settings.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

// Settings files: the 95 bytes of a configuration file (.svo), or the JSON settings format
// (.json) with the values the pages show under plain-word keys, the servo's identity for the
// reader, and the whole block in hexadecimal.
namespace settings {

inline constexpr char kFormatName[] = "servoprog-settings";
inline constexpr int kFormatVersion = 1;

// A settings file that cannot be used; the message names the file and, for a bad value, its key
// and the allowed range. what() is its English text.
class SettingsError : public std::runtime_error {
public:
    explicit SettingsError(Phrase message);
    const Phrase& phrase() const { return phrase_; }

private:
    Phrase phrase_;
};

// Who the block came from; informative only, never written to a servo.
struct ServoDescription {
    QString name;
    QString productionDate; // YYYY-MM-DD
    QString firmwareVersion;
};

// A number of a settings document that the block cannot hold exactly: its key (as Items names
// it), the value asked for, and the value of the code stored for it (what a reader gets back).
struct RoundedValue {
    QString key;
    double requested = 0;
    double stored = 0;
};

// A block with the family it belongs to, when the source tells it (a .svo file does not).
struct SettingsSource {
    std::optional<Family> family;
    ParamBlockBytes block{};
    ServoDescription servo;            // informative: a document's own, or a .svo block's name and date
    std::vector<RoundedValue> rounded; // a document's numbers the block holds as another value
};

// The production date of a block as YYYY-MM-DD.
QString IsoProductionDate(const ParamBlockBytes& block);
ServoDescription DescribeBlock(const ParamBlockBytes& block, const QString& firmwareVersion);

// The JSON document of a block of this family: settings (families 850 and 855), servo and raw.
QByteArray ToJson(Family family, const ParamBlockBytes& block, const ServoDescription& servo);
// Reads a JSON document: the raw bytes (zero where absent) with the settings stored into them,
// and the numbers stored rounded. "adapter", which servoprog-cli's read adds, is informative as
// "servo" is. Throws SettingsError; `name` names the document in messages.
SettingsSource FromJson(const QByteArray& json, const QString& name);

// Loads a .svo or .json file, by its extension; only a regular file is read. A .svo file must have
// a name of text (CheckConfigName) and, when `svoFamily` is given, the settings of that family
// within the ranges a settings document allows (CheckConfigSettings); std::nullopt leaves the
// settings to a caller who learns the family later. Throws SettingsError.
SettingsSource LoadSettingsFile(const QString& path, std::optional<Family> svoFamily = Family::Full850);
// Refuses a configuration block whose name field (bytes 64 to 71) is not printable ASCII text
// followed by zero bytes: such a block is not a configuration file. `name` names the file.
void CheckConfigName(const ParamBlockBytes& block, const QString& name);
// Refuses a configuration block whose settings, as this family's page holds them before its
// sliders clamp them, lie outside what a settings document allows, with the same message.
void CheckConfigSettings(const ParamBlockBytes& block, Family family, const QString& name);
// The one check of a configuration file's content, which every front end's reading of a .svo file
// goes through: exactly 95 bytes, a name of text (CheckConfigName) and, when `family` is given, the
// settings of that family in range (CheckConfigSettings). `name` names the file in messages.
// Throws SettingsError.
SettingsSource ConfigSource(const QByteArray& bytes, std::optional<Family> family, const QString& name);
// The largest settings document read, in bytes.
inline constexpr qint64 kDocumentLimit = 1 << 20;
// A settings document's bytes, as LoadSettingsFile reads a .json file's: refused beyond
// kDocumentLimit. Throws SettingsError.
SettingsSource DocumentSource(const QByteArray& bytes, const QString& name);
// The model a settings file was saved from: the servo name its document or block carries,
// trimmed; empty where it names none (an all-zero name field).
QString SavedFromModel(const SettingsSource& source);
// A settings file saved from another model than the servo attached: the file's name and both models.
struct OtherModelFile {
    QString fileName;
    QString saved;
    QString attached;
};
// Whether the settings of file `fileName` are another model's than those of the servo attached,
// called `servoName`; nothing where either names no model or both name the same.
std::optional<OtherModelFile> FindOtherModel(const SettingsSource& source, const QString& fileName,
                                             const QString& servoName);
// The same, said: "x.svo was saved from an SP 850; the servo attached is an SP 855".
std::optional<QString> OtherModel(const SettingsSource& source, const QString& fileName, const QString& servoName);
// Writes a .svo or .json file, by its extension, replacing the old one only when complete; a FIFO
// or a device is written to, not replaced. Throws SettingsError with the system's reason.
// Refuses, before there is anything to write, a name SaveSettingsFile would refuse: an unknown kind
// of file, a folder, or a folder that does not exist or cannot be written. Throws SettingsError.
void CheckSettingsOutput(const QString& path);
void SaveSettingsFile(const QString& path, Family family, const ParamBlockBytes& block,
                      const ServoDescription& servo);

// The "settings" object of a settings document for these values.
QJsonObject SettingsObject(const Settings& values);

} // namespace settings
