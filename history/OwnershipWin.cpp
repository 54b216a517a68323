#include "history/Ownership.h"

#include <QCoreApplication>

#include <QDir>

#include <memory>
#include <vector>

#include <windows.h>

#include <aclapi.h>
#include <winternl.h>

namespace ownership {

namespace {

const wchar_t* nativePath(const QString& path, QString& native)
{
    native = QDir::toNativeSeparators(path);
    return reinterpret_cast<const wchar_t*>(native.utf16());
}

struct HandleCloser {
    HANDLE handle;
    ~HandleCloser() { ::CloseHandle(handle); }
};

quint64 joined(DWORD high, DWORD low)
{
    return (static_cast<quint64>(high) << 32) | low;
}

// One piece of information about this process's access token, in a buffer of its size.
std::vector<char> tokenInformation(TOKEN_INFORMATION_CLASS what)
{
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return {};
    const HandleCloser closer{token};
    DWORD size = 0;
    ::GetTokenInformation(token, what, nullptr, 0, &size);
    std::vector<char> buffer(size);
    if (size == 0 || !::GetTokenInformation(token, what, buffer.data(), size, &size))
        return {};
    return buffer;
}

// The user's files are owned by the user, or by the owner the token gives new files (the
// administrators of an elevated program).
bool ownedByThisUser(PSID owner)
{
    const std::vector<char> user = tokenInformation(TokenUser);
    if (!user.empty() && ::EqualSid(owner, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid))
        return true;
    const std::vector<char> newFiles = tokenInformation(TokenOwner);
    return !newFiles.empty() && ::EqualSid(owner, reinterpret_cast<const TOKEN_OWNER*>(newFiles.data())->Owner);
}

} // namespace

QString FileId(const QString& path)
{
    QString native;
    // No access asked and every sharing allowed, so that the handles SQLite holds are not disturbed;
    // backup semantics so that a folder opens too.
    const HANDLE handle = ::CreateFileW(nativePath(path, native), 0,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return {};
    const HandleCloser closer{handle};
    // The file number alone: the identities compared are those of one path, so of one volume, and
    // asking for the volume's serial number makes Wine read the disk device.
    IO_STATUS_BLOCK status{};
    FILE_INTERNAL_INFORMATION info{};
    if (!NT_SUCCESS(::NtQueryInformationFile(handle, &status, &info, sizeof info, FileInternalInformation)))
        return {};
    return QString::number(info.IndexNumber.QuadPart);
}

qint64 CurrentProcessId()
{
    return ::GetCurrentProcessId();
}

QString ProcessMark(qint64 pid)
{
    if (pid <= 0 || pid > MAXDWORD)
        return {};
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr)
        return {};
    const HandleCloser closer{process};
    // A process that has ended stays openable while anyone holds a handle to it.
    DWORD exitCode = 0;
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetExitCodeProcess(process, &exitCode) || exitCode != STILL_ACTIVE ||
        !::GetProcessTimes(process, &created, &exited, &kernel, &user))
        return {};
    return QStringLiteral("%1:%2").arg(pid).arg(joined(created.dwHighDateTime, created.dwLowDateTime));
}

const char* UnsafeReason(const QString& place)
{
    QString native;
    const wchar_t* path = nativePath(place, native);
    const DWORD attributes = ::GetFileAttributesW(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return nullptr;
    // Symbolic links and junctions alike lead elsewhere.
    if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0)
        return QT_TRANSLATE_NOOP("Phrase", "is a symbolic link");
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // A volume without owners (FAT) answers with none: nothing to refuse.
    if (::GetNamedSecurityInfoW(path, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                                &descriptor) != ERROR_SUCCESS)
        return nullptr;
    const std::unique_ptr<void, decltype(&::LocalFree)> freed(descriptor, &::LocalFree);
    if (owner != nullptr && !ownedByThisUser(owner))
        return QT_TRANSLATE_NOOP("Phrase", "belongs to another user");
    return nullptr;
}

} // namespace ownership
