#pragma once

#include "common/Family.h"
#include "params/ParamBlock.h"
#include "params/SettingsFile.h"

#include <QString>

#include <optional>

// Where a command that changes a servo saves the servo's parameter block first.
struct BackupTarget {
    QString file;            // --backup FILE: this very file
    QString folder;          // otherwise a new file, of a name no other backup has, in this folder
    bool replace = false;    // FILE may replace a file that exists (--force)
    bool makeFolder = false; // the folder is the data folder's, made when it is missing

    bool wanted() const { return !file.isEmpty() || !folder.isEmpty(); }
};

// The folder in the user's data folder where flash backs up when no place is named.
QString DefaultBackupFolder();

// Why the target cannot take a backup, found before the servo is touched: a FILE that exists
// (without `replace`) or whose folder is missing, a folder that is missing or no folder. Nothing
// when it can; no folder is made here.
std::optional<QString> BackupTargetError(const BackupTarget& target);

// Saves `block` where the target says and gives the file's path. A file of its own in the folder is
// named after the servo, the time to the millisecond and this process, and is created exclusively
// (a name taken meanwhile gets a number), so that programs backing up at the same moment never
// share a file. Throws settings::SettingsError with the system's reason.
QString SaveBackup(const BackupTarget& target, Family family, const ParamBlockBytes& block,
                   const settings::ServoDescription& servo);
