/*
 * DeviceLock on hidraw owns the descriptor that openLocked returns. The lock lasts for the
 * object's lifetime, and the destructor closes the descriptor, which releases the lock.
 */
#include "link/DeviceLock.h"

#include "link/HidrawAccess.h"

#include <cerrno>

std::unique_ptr<DeviceLock> DeviceLock::take(const QByteArray& path, QString& error, bool& heldElsewhere)
{
    int cause = 0;
    const int fd = hidraw::openLocked(path, error, &cause);
    // Set only when the lock is contended. A permission or missing-node error leaves it false.
    heldElsewhere = fd < 0 && cause == EWOULDBLOCK;
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<DeviceLock>(new DeviceLock(fd));
}

bool DeviceLock::isFree(const QByteArray& path)
{
    return hidraw::lockIsFree(path);
}

DeviceLock::~DeviceLock()
{
    hidraw::closeDescriptor(static_cast<int>(handle_));
}
