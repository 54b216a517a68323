#pragma once

#include <QString>

namespace files {

// Puts the file at `from` in the place of `to` in one step, replacing a file there, once its
// content is on the disk: a reader sees the old file or the new one, never a part. False when it
// could not be done, with the system's reason in `why`; `from` stays then. Per platform
// (FileReplacePosix.cpp, FileReplaceWin.cpp).
bool ReplaceWithFile(const QString& from, const QString& to, QString& why);

} // namespace files
