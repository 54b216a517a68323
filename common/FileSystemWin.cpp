/*
 * Answers the same questions about paths through QFileInfo, QFile and QDir, since paths here are
 * UTF-16 already and need no byte mapping; nothing is kept between calls.
 */
#include "common/FileSystem.h"

#include <QDir>
#include <QFileInfo>

// Paths are UTF-16 here, as Qt's file classes take them.
namespace files {

PathKind KindOf(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return PathKind::Missing;
    if (info.isFile())
        return PathKind::File;
    return info.isDir() ? PathKind::Folder : PathKind::Other;
}

bool IsSymLink(const QString& path)
{
    return QFileInfo(path).isSymLink();
}

qint64 SizeOf(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.size() : -1;
}

bool MayRead(const QString& path, QString* why)
{
    const QFileInfo info(path);
    if (info.isReadable())
        return true;
    // QFileInfo gives no system reason, so the reason is one of two fixed texts, chosen by whether
    // the path exists.
    if (why != nullptr)
        *why = info.exists() ? QStringLiteral("Permission denied") : QStringLiteral("No such file or directory");
    return false;
}

bool MayWrite(const QString& path)
{
    return QFileInfo(path).isWritable();
}

bool SameFile(const QString& a, const QString& b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    // Equal absolute paths count even for files not made yet; otherwise both must exist and their
    // canonical paths, links resolved, must match.
    if (first.absoluteFilePath() == second.absoluteFilePath())
        return true;
    return first.exists() && second.exists() && first.canonicalFilePath() == second.canonicalFilePath();
}

bool OpenPath(QFile& file, const QString& path, QIODevice::OpenMode mode, QString& why)
{
    // QFile opens by name here, so NewOnly and Truncate reach it unchanged.
    file.setFileName(path);
    if (file.open(mode))
        return true;
    why = file.errorString();
    return false;
}

bool RemovePath(const QString& path)
{
    return QFile::remove(path);
}

bool MakeFolders(const QString& path)
{
    return QDir().mkpath(path);
}

} // namespace files
