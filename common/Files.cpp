#include "common/Files.h"

#include "common/FileReplace.h"

#include <QFile>
#include <QTemporaryFile>

namespace files {

namespace {

QString describe(FileError::Step step, const QString& path, const QString& reason)
{
    switch (step) {
    case FileError::Step::NotRegular:
        return QStringLiteral("%1: %2, not a regular file").arg(path, reason);
    case FileError::Step::Open:
        return QStringLiteral("Cannot open file %1: %2").arg(path, reason);
    case FileError::Step::Read:
        return QStringLiteral("Cannot read file %1: %2").arg(path, reason);
    case FileError::Step::Replace:
        break;
    }
    return QStringLiteral("Cannot create file %1: %2").arg(path, reason);
}

} // namespace

FileError::FileError(Step step, const QString& path, const QString& reason)
    : std::runtime_error(describe(step, path, reason).toStdString())
    , step_(step)
    , path_(path)
    , reason_(reason)
{
}

QString FileError::message() const
{
    return describe(step_, path_, reason_);
}

PendingFile::PendingFile(const QString& destination)
    : destination_(destination)
{
    QTemporaryFile file(destination + QStringLiteral(".XXXXXX"));
    file.setAutoRemove(false);
    if (!file.open())
        throw FileError(FileError::Step::Replace, destination, file.errorString());
    path_ = file.fileName();
}

PendingFile::~PendingFile()
{
    if (!committed_)
        QFile::remove(path_);
}

void PendingFile::commit()
{
    // A new file is readable by everyone, as a file made with the usual mask is; a file replaced
    // keeps what its owner allowed.
    const QFileDevice::Permissions kept = QFile::exists(destination_)
                                              ? QFile::permissions(destination_)
                                              : QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                                    | QFileDevice::ReadGroup | QFileDevice::ReadOther;
    QFile::setPermissions(path_, kept);
    QString why;
    if (!ReplaceWithFile(path_, destination_, why))
        throw FileError(FileError::Step::Replace, destination_, why);
    committed_ = true;
}

void ReplaceFile(const QString& path, QByteArrayView bytes)
{
    PendingFile pending(path);
    QFile file(pending.path());
    // The flush is judged on its own: a short write can pass for a whole one until then.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes.data(), bytes.size()) != bytes.size()
        || !file.flush())
        throw FileError(FileError::Step::Replace, path, file.errorString());
    file.close();
    pending.commit();
}

} // namespace files
