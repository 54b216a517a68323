#pragma once

#include <QString>

namespace firmware {

// Puts the file at `from` in the place of `to` in one step, replacing a file there: a reader sees
// the old file or the new one, never a part. False when it could not be done; `from` stays then.
// Per platform (FileReplacePosix.cpp, FileReplaceWin.cpp).
bool ReplaceWithFile(const QString& from, const QString& to);

} // namespace firmware
