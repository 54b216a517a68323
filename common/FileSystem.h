#pragma once

#include <QFile>
#include <QString>

// What the program asks of the file system about a path a user named, in the system's own bytes
// for the name (common/NativePath.h), which Qt's file classes would not keep. Per platform
// (FileSystemPosix.cpp, FileSystemWin.cpp).
namespace files {

enum class PathKind { Missing, File, Folder, Other };

// What is at `path`, links followed.
PathKind KindOf(const QString& path);
bool IsSymLink(const QString& path);
// The size of the file at `path`, links followed; -1 when there is none.
qint64 SizeOf(const QString& path);
// Whether the file at `path` may be read; when not, the system's reason in `why`.
bool MayRead(const QString& path, QString* why = nullptr);
// Whether a file at `path` may be written, or one made in a folder at `path`.
bool MayWrite(const QString& path);
// Whether the two paths name one file: the same file behind links counts.
bool SameFile(const QString& a, const QString& b);

// Opens `file` on the file at `path` (WriteOnly makes it; with NewOnly only one that is not
// there yet). False with the system's reason in `why`.
bool OpenPath(QFile& file, const QString& path, QIODevice::OpenMode mode, QString& why);
bool RemovePath(const QString& path);
// Makes the folder and those above it that are missing.
bool MakeFolders(const QString& path);

} // namespace files
