#include "common/FileReplace.h"

#include "common/NativePath.h"

#include <QRandomGenerator>

#include <cerrno>
#include <cstdio>

#include <fcntl.h>
#include <sys/stat.h>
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

QString MakePendingFile(const QString& destination, QString& why)
{
    constexpr int kAttempts = 100;
    static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        QString path = destination + QLatin1Char('.');
        for (int i = 0; i < 6; ++i)
            path += QLatin1Char(kLetters[QRandomGenerator::global()->bounded(int(sizeof kLetters) - 1)]);
        // 0666 through the user's mask, as any program makes a new file.
        const int fd = ::open(NativePath(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            return path;
        }
        if (errno != EEXIST)
            break;
    }
    why = qt_error_string(errno);
    return {};
}

bool ReplaceWithFile(const QString& from, const QString& to, QString& why)
{
    const QByteArray source = NativePath(from);
    const QByteArray destination = NativePath(to);
    struct stat old {};
    if (::stat(destination.constData(), &old) == 0 && S_ISREG(old.st_mode) && ::chmod(source.constData(), old.st_mode & 07777) != 0) {
        why = qt_error_string(errno);
        return false;
    }
    if (!syncToDisk(source) || std::rename(source.constData(), destination.constData()) != 0) {
        why = qt_error_string(errno);
        return false;
    }
    return true;
}

} // namespace files
