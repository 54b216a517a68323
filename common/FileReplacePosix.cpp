#include "common/FileReplace.h"

#include "common/NativePath.h"

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace files {

namespace {

// The content reaches the disk before the name does, so that a crash leaves the old file or the
// whole new one.
bool syncToDisk(const QByteArray& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}

} // namespace

bool ReplaceWithFile(const QString& from, const QString& to, QString& why)
{
    const QByteArray source = NativePath(from);
    if (!syncToDisk(source) || std::rename(source.constData(), NativePath(to).constData()) != 0) {
        why = qt_error_string(errno);
        return false;
    }
    return true;
}

} // namespace files
