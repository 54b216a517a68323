#include "common/Files.h"

#include "common/FileReplace.h"
#include "common/FileSystem.h"
#include "common/NativePath.h"

#include <QFile>

namespace files {

namespace {

QString describe(FileError::Step step, const QString& name, const QString& reason)
{
    const QString path = ShownText(name);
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
    QString why;
    path_ = MakePendingFile(destination, why);
    if (path_.isEmpty())
        throw FileError(FileError::Step::Replace, destination, why);
}

PendingFile::~PendingFile()
{
    if (!committed_)
        RemovePath(path_);
}

void PendingFile::commit()
{
    QString why;
    if (!ReplaceWithFile(path_, destination_, why))
        throw FileError(FileError::Step::Replace, destination_, why);
    committed_ = true;
}

void ReplaceFile(const QString& path, QByteArrayView bytes)
{
    PendingFile pending(path);
    QFile file;
    QString why;
    if (!OpenPath(file, pending.path(), QIODevice::WriteOnly | QIODevice::Truncate, why))
        throw FileError(FileError::Step::Replace, path, why);
    // The flush is judged on its own: a short write can pass for a whole one until then.
    if (file.write(bytes.data(), bytes.size()) != bytes.size() || !file.flush())
        throw FileError(FileError::Step::Replace, path, file.errorString());
    file.close();
    pending.commit();
}

} // namespace files
