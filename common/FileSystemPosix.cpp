/*
 * Answers the program's questions about paths with POSIX calls on the bytes NativePath gives back,
 * so a name holding bytes outside UTF-8 reaches the system just as it was given. Each query calls
 * stat, lstat or access afresh and keeps nothing between calls; a failed call reads as Missing, a
 * size of -1 or false. OpenPath opens the descriptor itself and hands it to QFile, and MakeFolders
 * makes each missing folder above a path before the path itself.
 */
#include "common/FileSystem.h"

#include "common/NativePath.h"

#include <QDir>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace files {

PathKind KindOf(const QString& path)
{
    struct stat status {};
    // stat follows links, so a link to a folder counts as a Folder and a link whose target is gone
    // counts as Missing.
    if (::stat(NativePath(path).constData(), &status) != 0)
        return PathKind::Missing;
    if (S_ISREG(status.st_mode))
        return PathKind::File;
    // Anything neither regular nor a folder, such as a FIFO, a device or a socket, is Other.
    return S_ISDIR(status.st_mode) ? PathKind::Folder : PathKind::Other;
}

bool IsSymLink(const QString& path)
{
    struct stat status {};
    // lstat looks at the link itself, where stat would report its target.
    return ::lstat(NativePath(path).constData(), &status) == 0 && S_ISLNK(status.st_mode);
}

qint64 SizeOf(const QString& path)
{
    struct stat status {};
    return ::stat(NativePath(path).constData(), &status) == 0 ? static_cast<qint64>(status.st_size) : -1;
}

bool MayRead(const QString& path, QString* why)
{
    if (::access(NativePath(path).constData(), R_OK) == 0)
        return true;
    if (why != nullptr)
        *why = qt_error_string(errno);
    return false;
}

bool MayWrite(const QString& path)
{
    return ::access(NativePath(path).constData(), W_OK) == 0;
}

bool SameFile(const QString& a, const QString& b)
{
    // Equal cleaned absolute paths count before any stat, so two spellings of a file not made yet,
    // e.g. "out.bin" and "./out.bin", still name one file.
    if (QDir::cleanPath(QDir::current().absoluteFilePath(a)) == QDir::cleanPath(QDir::current().absoluteFilePath(b)))
        return true;
    struct stat first {};
    struct stat second {};
    // Otherwise both must exist and share device and inode, which also catches links and hard
    // links to one file.
    return ::stat(NativePath(a).constData(), &first) == 0 && ::stat(NativePath(b).constData(), &second) == 0
           && first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool OpenPath(QFile& file, const QString& path, QIODevice::OpenMode mode, QString& why)
{
    int flags = O_CLOEXEC;
    if (mode.testFlag(QIODevice::WriteOnly)) {
        // Every write open carries O_CREAT, so WriteOnly makes a missing file; read and write
        // together map to O_RDWR.
        flags |= (mode.testFlag(QIODevice::ReadOnly) ? O_RDWR : O_WRONLY) | O_CREAT;
        if (mode.testFlag(QIODevice::NewOnly))
            flags |= O_EXCL;
        if (mode.testFlag(QIODevice::Truncate))
            flags |= O_TRUNC;
        if (mode.testFlag(QIODevice::Append))
            flags |= O_APPEND;
    } else {
        flags |= O_RDONLY;
    }
    // 0666: the user's mask decides what others may do with a file made here.
    const int fd = ::open(NativePath(path).constData(), flags, 0666);
    if (fd < 0) {
        why = qt_error_string(errno);
        return false;
    }
    // NewOnly and Truncate have done their work in the open flags and are cleared before QFile
    // takes the descriptor, which it then closes itself.
    if (!file.open(fd, mode & ~QIODevice::OpenMode(QIODevice::NewOnly | QIODevice::Truncate), QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        why = file.errorString();
        return false;
    }
    return true;
}

bool RemovePath(const QString& path)
{
    return ::unlink(NativePath(path).constData()) == 0;
}

bool MakeFolders(const QString& path)
{
    const QString clean = QDir::cleanPath(path);
    if (KindOf(clean) == PathKind::Folder)
        return true;
    // The recursion climbs to the first folder that exists, e.g. "/a/b" makes "/a" before "/a/b";
    // slash > 0 stops at the root, and a relative name without a slash makes only itself.
    const qsizetype slash = clean.lastIndexOf(QLatin1Char('/'));
    if (slash > 0 && !MakeFolders(clean.left(slash)))
        return false;
    // EEXIST passes only when a folder stands there, as when another process made it in between; a
    // file of that name fails.
    return ::mkdir(NativePath(clean).constData(), 0777) == 0 || (errno == EEXIST && KindOf(clean) == PathKind::Folder);
}

} // namespace files
