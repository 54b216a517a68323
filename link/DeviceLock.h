#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

// Makes an adapter ours alone while the object lives: neither hidraw nor Windows' HID driver stops
// a second program from opening a device that one already uses. One lock per device path, shared
// with every other copy of this program: on Linux an advisory lock on the hidraw node
// (link/HidrawAccess.h), on Windows a named mutex (link/WinDeviceLock.cpp).
class DeviceLock {
public:
    ~DeviceLock();
    DeviceLock(const DeviceLock&) = delete;
    DeviceLock& operator=(const DeviceLock&) = delete;

    // The lock, or nullptr with the reason in error, and heldElsewhere set when the reason is
    // that another program holds it.
    static std::unique_ptr<DeviceLock> take(const QByteArray& path, QString& error, bool& heldElsewhere);
    // Whether nobody holds the lock at the moment.
    static bool isFree(const QByteArray& path);
    // The reason take gives when another program holds the lock.
    static QString inUseText(const QByteArray& path)
    {
        return QStringLiteral("The adapter at %1 is in use by another program.").arg(QString::fromLocal8Bit(path));
    }

private:
    explicit DeviceLock(std::intptr_t handle)
        : handle_(handle)
    {
    }
    std::intptr_t handle_; // the locked descriptor on Linux, the mutex's HANDLE on Windows
};
