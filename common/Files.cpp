/*
 * Builds FileError's messages and carries out the replace of a whole file through a pending one. A
 * PendingFile makes its file beside the destination when built, and its destructor removes that
 * file unless commit succeeded; ReplaceFile writes the bytes into it and then commits. Any failure
 * throws FileError with the Replace step naming the destination, not the pending path, and
 * unwinding removes the pending file, so the old file stays as it was.
 */
#include "common/Files.h"

#include "common/FileReplace.h"
#include "common/FileSystem.h"
#include "common/NativePath.h"

#include <QFile>

#include <utility>
#include <vector>

namespace files {

FileError::FileError(Step step, const QString& path, const QString& reason)
    : std::runtime_error(said(step, path, Phrase::plain(reason)).english().toStdString())
    , step_(step)
    , path_(path)
    , reason_(reason)
{
}

Phrase FileError::phrase() const
{
    return said(step_, path_, Phrase::plain(reason_));
}

Phrase FileError::said(Step step, const QString& path, Phrase reason)
{
    // The path goes through ShownText, so a byte outside UTF-8 appears as \xHH in the message.
    std::vector<Phrase> args{Phrase::plain(ShownText(path)), std::move(reason)};
    switch (step) {
    case Step::NotRegular:
        return Phrase(QT_TRANSLATE_NOOP("Phrase", "%1: %2, not a regular file"), std::move(args));
    case Step::Open:
        return Phrase(QT_TRANSLATE_NOOP("Phrase", "Cannot open file %1: %2"), std::move(args));
    case Step::Read:
        return Phrase(QT_TRANSLATE_NOOP("Phrase", "Cannot read file %1: %2"), std::move(args));
    case Step::Replace:
        // Replace shares the closing "Cannot create file" wording.
        break;
    }
    return Phrase(QT_TRANSLATE_NOOP("Phrase", "Cannot create file %1: %2"), std::move(args));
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
    // After a commit the pending file carries the destination's name, so removing it would remove
    // the new file.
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
    // Closed before the commit, since the pending file is renamed and Windows renames no file that
    // is open.
    file.close();
    pending.commit();
}

} // namespace files
