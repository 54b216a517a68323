#include "common/Files.h"

#include "common/NativePath.h"

#include <QFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

namespace {

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO (named pipe)");
    if (S_ISCHR(mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(mode))
        return QStringLiteral("a block device");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

} // namespace

// The type is looked at before the file is opened, since opening a FIFO waits for a writer, and
// again on the open file, which may have been swapped.
QByteArray ReadRegularFile(const QString& path, qint64 limit)
{
    const QByteArray native = NativePath(path);
    struct stat status {};
    if (::stat(native.constData(), &status) == 0 && !S_ISREG(status.st_mode))
        throw FileError(FileError::Step::NotRegular, path, kindOf(status.st_mode));
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw FileError(FileError::Step::Open, path, qt_error_string(errno));
    QFile file;
    file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    if (::fstat(fd, &status) != 0)
        throw FileError(FileError::Step::Open, path, qt_error_string(errno));
    if (!S_ISREG(status.st_mode))
        throw FileError(FileError::Step::NotRegular, path, kindOf(status.st_mode));
    const QByteArray bytes = file.read(limit);
    if (file.error() != QFileDevice::NoError)
        throw FileError(FileError::Step::Read, path, file.errorString());
    return bytes;
}

} // namespace files
