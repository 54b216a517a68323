#include "cli/Output.h"

#include "cli/ExitCode.h"

#include <QJsonDocument>

QJsonValue TextOrNull(const QString& text)
{
    return text.isEmpty() ? QJsonValue() : QJsonValue(text);
}

QJsonObject ServoJson(const HistoryServo& servo)
{
    return {{QStringLiteral("family"), servo.family == Family::None ? QJsonValue() : QJsonValue(FamilyNumber(servo.family))},
            {QStringLiteral("name"), TextOrNull(servo.name)},
            {QStringLiteral("production_date"), TextOrNull(servo.productionDate)},
            {QStringLiteral("firmware_version"), TextOrNull(servo.firmwareVersion)}};
}

QString Padded(const QString& key, const QString& value, int width)
{
    return key.leftJustified(width) + QLatin1String("  ") + value;
}

std::vector<settings::SettingChange> ChangesOf(Family family, const ParamBlockBytes& a, const ParamBlockBytes& b)
{
    if (settings::Show(family, a).hasPage())
        return settings::Differences(settings::Show(family, a), settings::Show(family, b));
    return settings::ByteDifferences(a, b);
}

QJsonArray ChangesJson(const std::vector<settings::SettingChange>& changes)
{
    QJsonArray list;
    for (const settings::SettingChange& change : changes)
        list.append(QJsonObject{{QStringLiteral("key"), change.key},
                                {QStringLiteral("a"), change.before ? change.before->value : QJsonValue()},
                                {QStringLiteral("b"), change.after ? change.after->value : QJsonValue()}});
    return list;
}

QString JsonLine(const QJsonObject& object)
{
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n');
}

QJsonObject ErrorJson(int exitStatus, const QString& message, const QStringList& details)
{
    QJsonObject error{{QStringLiteral("message"), message}, {QStringLiteral("exit_status"), exitStatus}};
    if (!details.isEmpty())
        error.insert(QStringLiteral("details"), QJsonArray::fromStringList(details));
    return error;
}

void ReportError(Console& console, bool json, int exitStatus, const QString& message, const QStringList& details)
{
    console.err(QStringLiteral("servoprog-cli: ") + message + QLatin1Char('\n'));
    if (json) {
        console.out(JsonLine({{QStringLiteral("error"), ErrorJson(exitStatus, message, details)}}));
        return;
    }
    for (const QString& line : details)
        console.out(line + QLatin1Char('\n'));
}

QJsonArray RoundedJson(const std::vector<settings::RoundedValue>& rounded)
{
    QJsonArray list;
    for (const settings::RoundedValue& r : rounded)
        list.append(QJsonObject{{QStringLiteral("key"), r.key},
                                {QStringLiteral("requested"), r.requested},
                                {QStringLiteral("stored"), r.stored}});
    return list;
}

void NoticeRounded(Console& console, const QString& file, const std::vector<settings::RoundedValue>& rounded)
{
    for (const settings::RoundedValue& r : rounded)
        console.err(QStringLiteral("servoprog-cli: %1: %2: %3 is stored as %4\n")
                        .arg(file, r.key, QString::number(r.requested), QString::number(r.stored)));
}

int FinishOutput(Console& console, int exitStatus)
{
    const QString why = console.outError();
    if (why.isEmpty())
        return exitStatus;
    console.err(QStringLiteral("servoprog-cli: the output cannot be written: %1\n").arg(why));
    // A failed command keeps its own status, which says more than the lost output.
    return exitStatus == exitcode::kOk || exitStatus == exitcode::kDiffers ? exitcode::kBadInput : exitStatus;
}
