/*
 * Moves `from` onto `to` with std::rename, which on POSIX replaces the destination in one step.
 */
#include "firmware/FileReplace.h"

#include "common/NativePath.h"

#include <cstdio>

namespace firmware {

bool ReplaceWithFile(const QString& from, const QString& to)
{
    return std::rename(NativePath(from).constData(), NativePath(to).constData()) == 0;
}

} // namespace firmware
