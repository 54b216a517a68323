#pragma once

#include <QString>

namespace files {

// A new, empty file of a name of its own beside `destination`, made with the permissions a new
// file gets (the user's mask decides); its path, or an empty one with the system's reason in `why`.
// Per platform (FileReplacePosix.cpp, FileReplaceWin.cpp), as the next one.
QString MakePendingFile(const QString& destination, QString& why);

// Puts the file at `from` in the place of `to` in one step, replacing a file there, once its
// content is on the disk: a reader sees the old file or the new one, never a part. A file
// replaced keeps what its owner allowed. False when it could not be done, with the system's
// reason in `why`; `from` stays then.
bool ReplaceWithFile(const QString& from, const QString& to, QString& why);

} // namespace files
