#include "cli/Backup.h"

#include "common/FileSystem.h"
#include "common/Files.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

using namespace settings;

namespace {

// Names tried when a backup's own name is taken: a process makes one backup per servo, so only
// another program at the same millisecond with the same process id (another machine sharing the
// folder) could take one.
constexpr int kNameAttempts = 100;

// The servo's name in characters every file system takes.
QString fileStem(const QString& servoName)
{
    QString name = servoName.trimmed();
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
    return name.isEmpty() ? QStringLiteral("servo") : name;
}

// A new, empty file of a name no other file has in `folder`, created exclusively; its path.
QString reserveFile(const QString& folder, const QString& stem)
{
    for (int n = 1; n <= kNameAttempts; ++n) {
        const QString path = QDir(folder).filePath(stem + (n == 1 ? QString() : QStringLiteral("-%1").arg(n)) +
                                                   QStringLiteral(".svo"));
        QFile file;
        QString why;
        if (files::OpenPath(file, path, QIODevice::WriteOnly | QIODevice::NewOnly, why))
            return path;
        if (files::KindOf(path) == files::PathKind::Missing && !files::IsSymLink(path))
            throw SettingsError(files::FileError::said(files::FileError::Step::Replace, path, Phrase::plain(why)));
    }
    // Only the command line makes backups: its words stay English.
    throw SettingsError(Phrase::plain(QStringLiteral("no free name for a backup in %1").arg(folder)));
}

} // namespace

QString DefaultBackupFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/backups");
}

std::optional<QString> BackupTargetError(const BackupTarget& target)
{
    if (!target.file.isEmpty()) {
        if (!target.replace && (files::KindOf(target.file) != files::PathKind::Missing || files::IsSymLink(target.file)))
            return QStringLiteral("%1 exists: pass --force to replace it, or back up to another file").arg(target.file);
        try {
            CheckSettingsOutput(target.file);
        } catch (const SettingsError& e) {
            return QString::fromStdString(e.what());
        }
        return std::nullopt;
    }
    if (target.folder.isEmpty() || target.makeFolder)
        return std::nullopt;
    const files::PathKind folder = files::KindOf(target.folder);
    if (folder == files::PathKind::Missing)
        return QStringLiteral("the backup folder %1 does not exist").arg(target.folder);
    if (folder != files::PathKind::Folder)
        return QStringLiteral("the backup folder %1 is not a folder").arg(target.folder);
    return std::nullopt;
}

QString SaveBackup(const BackupTarget& target, Family family, const ParamBlockBytes& block, const ServoDescription& servo)
{
    if (!target.file.isEmpty()) {
        SaveSettingsFile(target.file, family, block, servo);
        return target.file;
    }
    if (target.makeFolder && !files::MakeFolders(target.folder))
        throw SettingsError(Phrase::plain(QStringLiteral("the backup folder %1 cannot be made").arg(target.folder)));
    const QString stem = fileStem(servo.name) + QLatin1Char('-') +
                         QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")) +
                         QLatin1Char('-') + QString::number(QCoreApplication::applicationPid());
    const QString path = reserveFile(target.folder, stem);
    try {
        // The reserved file is replaced by the complete one.
        SaveSettingsFile(path, family, block, servo);
    } catch (const SettingsError&) {
        files::RemovePath(path);
        throw;
    }
    return path;
}
