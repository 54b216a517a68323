#include "common/FileReplace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <string>

#include <windows.h>

namespace files {

namespace {

std::wstring wide(const QString& path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}

} // namespace

QString MakePendingFile(const QString& destination, QString& why)
{
    QTemporaryFile file(destination + QStringLiteral(".XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open()) {
        why = file.errorString();
        return {};
    }
    return file.fileName();
}

// ReplaceFileW keeps what the old file carried (its security, its other streams) and needs it to be
// there; MoveFileExW puts a file where there is none yet. Neither renames a file that is open.
bool ReplaceWithFile(const QString& from, const QString& to, QString& why)
{
    // A new file may be changed by its user alone, as files made there usually are; a file
    // replaced keeps what its owner allowed.
    QFile::setPermissions(from, QFileInfo::exists(to) ? QFile::permissions(to)
                                                      : QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                            | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const std::wstring source = wide(from);
    const std::wstring destination = wide(to);
    if (QFileInfo::exists(to)
        && ::ReplaceFileW(destination.c_str(), source.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
        return true;
    if (::MoveFileExW(source.c_str(), destination.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0)
        return true;
    why = qt_error_string(static_cast<int>(::GetLastError()));
    return false;
}

} // namespace files
