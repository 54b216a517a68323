#pragma once

#include "cli/Console.h"
#include "history/HistoryEntry.h"
#include "params/SettingItems.h"
#include "params/SettingsFile.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QStringList>

#include <vector>

// The words servoprog-cli's commands share on their output, each made in one place, so that a
// script reads the same keys from every command and from the batch.

// Whether a file name is "-", which stands for standard input or output.
bool IsStandardStream(const QString& path);

// The "result" of a command's JSON: "ok" or "failed", the words the history keeps for an
// operation that completed.
QString ResultJson(bool ok);
// A text, or null where there is none.
QJsonValue TextOrNull(const QString& text);
// {"family", "name", "production_date", "firmware_version"}, the date as YYYY-MM-DD; null for
// what is not known.
QJsonObject ServoJson(const HistoryServo& servo);
// The key column of the tables info, read and get print, at its narrowest.
inline constexpr int kTableWidth = 16;
// A row of a key-value table: the key padded to `width`, two spaces, the value.
QString Padded(const QString& key, const QString& value, int width);

// What differs between two blocks of one family: the settings in force where the family has a
// page, else the bytes.
std::vector<settings::SettingChange> ChangesOf(Family family, const ParamBlockBytes& a, const ParamBlockBytes& b);
// {"key", "a", "b"} for each change; null for a side where the setting is not in force.
QJsonArray ChangesJson(const std::vector<settings::SettingChange>& changes);

// One JSON object as one line.
QString JsonLine(const QJsonObject& object);

// A compact JSON object made member by member straight as text, for output of a hundred thousand
// lines, where a QJsonObject for each would cost several times the reading of the entries. Its
// line reads as JsonLine() writes the same object: members sorted by key, strings escaped alike.
class JsonMembers {
public:
    void text(QLatin1StringView key, const QString& value);
    // A text, or null where there is none (as TextOrNull).
    void textOrNull(QLatin1StringView key, const QString& value);
    void number(QLatin1StringView key, qint64 value);
    // Any value, written by QJsonDocument: for the few members that are objects or lists.
    void value(QLatin1StringView key, const QJsonValue& value);
    // A value already written as compact JSON.
    void json(QLatin1StringView key, const QString& json);
    // Appends the object and a newline to `out`, and begins the next object.
    void appendLine(QString& out);

private:
    struct Member {
        QLatin1StringView key;
        QString json;
    };
    QString& next(QLatin1StringView key);

    std::vector<Member> members_; // kept, with their texts' room, from one object to the next
    std::size_t used_ = 0;
};
// A value as compact JSON.
QString CompactJson(const QJsonValue& value);

// {"message", "exit_status"} and, where there are any, "details".
QJsonObject ErrorJson(int exitStatus, const QString& message, const QStringList& details = {});
// Every error the program reports: one line on stderr, and with `json` also
// {"error": {...}} on stdout; without it, the details follow on stdout, one a line.
void ReportError(Console& console, bool json, int exitStatus, const QString& message,
                 const QStringList& details = {});

// The numbers of the settings file `file` that the servo holds rounded: as {key, requested,
// stored} objects for JSON, or one notice on stderr each.
QJsonArray RoundedJson(const std::vector<settings::RoundedValue>& rounded);
void NoticeRounded(Console& console, const QString& file, const std::vector<settings::RoundedValue>& rounded);

// The exit status once the command has ended: when standard output did not take what was
// written to it, stderr says why and a command that had succeeded fails.
int FinishOutput(Console& console, int exitStatus);
