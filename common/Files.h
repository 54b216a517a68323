#pragma once

#include "common/Phrase.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <stdexcept>

// Whole files, read and replaced the same way by every reader and writer of the program.
namespace files {

// Why a file could not be read or replaced, with the system's reason.
class FileError : public std::runtime_error {
public:
    enum class Step {
        NotRegular, // a folder, a FIFO, a device or a socket; the reason names which
        Open,       // the file could not be opened
        Read,       // reading it failed
        Replace,    // the new file could not be made, written, flushed or put in the old one's place
    };
    FileError(Step step, const QString& path, const QString& reason);

    Step step() const { return step_; }
    const QString& path() const { return path_; }
    const QString& reason() const { return reason_; }
    // "Cannot open file <path>: <reason>" and alike; "<path>: <reason>, not a regular file".
    Phrase phrase() const;
    // The same words for a failure at `step` whose reason is a phrase of its own.
    static Phrase said(Step step, const QString& path, Phrase reason);
    QString message() const { return phrase().english(); }

private:
    Step step_;
    QString path_;
    QString reason_;
};

// At most `limit` bytes of the regular file at `path`. Only a regular file is read, since reading
// a FIFO, a pipe or a device could block or never end. Per platform (RegularFilePosix.cpp,
// RegularFileWin.cpp). Throws FileError.
QByteArray ReadRegularFile(const QString& path, qint64 limit);

// Puts `bytes` in the place of the file at `path` in one step: a reader sees the old file or the
// new one, never a part, and a failure keeps the old file. The new file is flushed to the disk
// before it takes the place; an old file's permissions carry over. Throws FileError (Replace).
void ReplaceFile(const QString& path, QByteArrayView bytes);

// A file beside `destination` that takes its place only when committed, for a writer that writes
// a file by its path (the cipher's file functions); removed unless committed. Nothing holds it
// open between its making and its commit, since Windows renames no file that is open.
class PendingFile {
public:
    // Throws FileError (Replace) when no file can be made beside the destination.
    explicit PendingFile(const QString& destination);
    ~PendingFile();
    PendingFile(const PendingFile&) = delete;
    PendingFile& operator=(const PendingFile&) = delete;

    QString path() const { return path_; }
    // Puts the pending file in the destination's place. Throws FileError (Replace).
    void commit();

private:
    QString destination_;
    QString path_;
    bool committed_ = false;
};

} // namespace files
