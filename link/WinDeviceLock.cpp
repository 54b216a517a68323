#include "link/DeviceLock.h"

#include <QCryptographicHash>

#include <windows.h>

// A named lock per device path: a semaphore of one count, in the global namespace so that programs
// of other sessions see it too. Unlike a Windows mutex it belongs to no thread, so it may be given
// back from another thread than the one that took it, and a second take from the same thread fails
// as one from another program does. When a program ends, its handle goes and with the last handle
// the semaphore, so a program that crashed leaves no lock behind. A device path holds backslashes,
// which a name may not: the name carries a digest of it instead.
namespace {

std::wstring lockName(const QByteArray& path)
{
    const QByteArray digest = QCryptographicHash::hash(path.toLower(), QCryptographicHash::Sha1).toHex();
    return (QStringLiteral("Global\\servoprog-adapter-") + QString::fromLatin1(digest)).toStdWString();
}

bool takeCount(HANDLE semaphore)
{
    return ::WaitForSingleObject(semaphore, 0) == WAIT_OBJECT_0;
}

} // namespace

std::unique_ptr<DeviceLock> DeviceLock::take(const QByteArray& path, QString& error, bool& heldElsewhere)
{
    heldElsewhere = false;
    HANDLE semaphore = ::CreateSemaphoreW(nullptr, 1, 1, lockName(path).c_str());
    if (semaphore == nullptr) {
        error = QStringLiteral("Cannot lock the adapter at %1: %2.")
                    .arg(QString::fromLocal8Bit(path), qt_error_string(static_cast<int>(::GetLastError())));
        return nullptr;
    }
    if (!takeCount(semaphore)) {
        ::CloseHandle(semaphore);
        heldElsewhere = true;
        error = inUseText(path);
        return nullptr;
    }
    return std::unique_ptr<DeviceLock>(new DeviceLock(reinterpret_cast<std::intptr_t>(semaphore)));
}

bool DeviceLock::isFree(const QByteArray& path)
{
    HANDLE semaphore = ::OpenSemaphoreW(SYNCHRONIZE | SEMAPHORE_MODIFY_STATE, FALSE, lockName(path).c_str());
    if (semaphore == nullptr)
        return true; // nobody has made it, so nobody holds it
    const bool free = takeCount(semaphore);
    if (free)
        ::ReleaseSemaphore(semaphore, 1, nullptr);
    ::CloseHandle(semaphore);
    return free;
}

DeviceLock::~DeviceLock()
{
    auto* semaphore = reinterpret_cast<HANDLE>(handle_);
    ::ReleaseSemaphore(semaphore, 1, nullptr);
    ::CloseHandle(semaphore);
}
