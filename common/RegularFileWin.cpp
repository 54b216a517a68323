#include "common/Files.h"

#include <QDir>

#include <algorithm>

#include <windows.h>

namespace files {

namespace {

QString lastErrorText()
{
    return qt_error_string(static_cast<int>(::GetLastError()));
}

// Closes the handle however the reading ends.
struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() { ::CloseHandle(handle); }
};

} // namespace

// Opening does not block for anything a path can name (a pipe, the console, a device); reading
// could, so the kind is looked at on the open handle, before the first byte is read.
QByteArray ReadRegularFile(const QString& path, qint64 limit)
{
    // Backup semantics, so that a folder opens too and is told as one rather than as "access denied".
    const HANDLE handle = ::CreateFileW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(path).utf16()),
                                       GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        throw FileError(FileError::Step::Open, path, lastErrorText());
    const HandleCloser closer{handle};
    switch (::GetFileType(handle)) {
    case FILE_TYPE_DISK:
        break;
    case FILE_TYPE_PIPE:
        throw FileError(FileError::Step::NotRegular, path, QStringLiteral("a pipe"));
    case FILE_TYPE_CHAR:
        throw FileError(FileError::Step::NotRegular, path, QStringLiteral("a character device"));
    default:
        throw FileError(FileError::Step::NotRegular, path, QStringLiteral("not a regular file"));
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!::GetFileInformationByHandle(handle, &information))
        throw FileError(FileError::Step::Open, path, lastErrorText());
    if ((information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        throw FileError(FileError::Step::NotRegular, path, QStringLiteral("a folder"));

    QByteArray bytes;
    constexpr qint64 kChunk = 64 * 1024;
    while (bytes.size() < limit) {
        const qsizetype at = bytes.size();
        bytes.resize(at + static_cast<qsizetype>(std::min(kChunk, limit - at)));
        DWORD got = 0;
        if (!::ReadFile(handle, bytes.data() + at, static_cast<DWORD>(bytes.size() - at), &got, nullptr))
            throw FileError(FileError::Step::Read, path, lastErrorText());
        bytes.resize(at + static_cast<qsizetype>(got));
        if (got == 0)
            break;
    }
    return bytes;
}

} // namespace files
