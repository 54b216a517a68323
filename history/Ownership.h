#pragma once

#include <QString>

// What the history asks of the system, per platform (OwnershipPosix.cpp, OwnershipWin.cpp): which
// file a path names, which process wrote a started entry and whether it still runs, and whether
// the history may be written through a place on its path.
namespace ownership {

// The identity of the file at `path` (its file number, and on Linux its device), which stays while
// the file is renamed; empty when there is none.
QString FileId(const QString& path);

// This program's process id.
qint64 CurrentProcessId();

// A running process as its id and start time, so that a later process given the same id is not
// taken for it; empty when no process of that id runs.
QString ProcessMark(qint64 pid);

// Why the history must not be written through `place` ("is a symbolic link", "belongs to another
// user"), a text marked for the phrases' translation; nullptr when it may, or when nothing is there.
const char* UnsafeReason(const QString& place);

} // namespace ownership
