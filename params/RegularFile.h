#pragma once

#include <QByteArray>
#include <QString>

// Reading a settings file, per platform (RegularFilePosix.cpp, RegularFileWin.cpp): only a regular
// file is read, since reading a FIFO, a pipe or a device could block or never end.
namespace settings {

// At most `limit` bytes of the regular file at path. Throws SettingsError through the functions
// below.
QByteArray ReadRegularFile(const QString& path, qint64 limit);

// The errors it throws, the same on every platform (SettingsFile.cpp). `kind` says what the path is.
[[noreturn]] void RefuseKind(const QString& path, const QString& kind);
[[noreturn]] void RefuseOpen(const QString& path, const QString& reason);
[[noreturn]] void RefuseRead(const QString& path, const QString& reason);

} // namespace settings
