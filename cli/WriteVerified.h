#pragma once

#include "cli/Backup.h"
#include "params/SettingItems.h"
#include "params/SettingsFile.h"
#include "session/ServoSession.h"

#include <QStringList>

#include <optional>

// How a verified write ended.
struct WriteOutcome {
    int exitCode = 0;
    QString error;       // one line; empty on success
    QStringList details; // what differs after a failed verification, one line each
    QString backup;      // where the block was backed up before the write; empty for no backup
    // A dry run's result: what the write would change (settings, else bytes); exitCode is
    // exitcode::kDiffers when anything would change.
    std::vector<settings::SettingChange> changes;

    // As the history records it: "verified", or the error; a refusal before anything was sent is
    // not recorded.
    CommandResult commandResult() const;
};

// What a verified write does besides writing: back the servo's block up first, or only show what
// it would change and send nothing that changes the servo.
struct WriteSteps {
    BackupTarget backup;
    bool dryRun = false;
};

// What a verified write is given: the settings, the name of their file in messages, whether
// settings saved from another model than the servo's may be written (--force), and its steps.
struct WriteRequest {
    settings::SettingsSource source;
    QString fileName;
    bool otherModelAllowed = false;
    WriteSteps steps;
};

// Why the servo on the session is one the editor has no page for (a family-760 servo, or one whose
// type or version the poll does not take for a servo), naming the model found; nothing when it
// has a page.
std::optional<QString> ServoWithoutPage(const ServoSession& session);

// Writes the settings of the request the way WRITE does (the servo's block read afresh, the
// settings stored into it, sent back), then reads the block back and compares it with what was
// sent. Nothing is sent to a servo without a page, nor settings saved from another model unless
// the request allows them. A configuration file's block (no family of its own) is read as the
// servo's family and refused, naming the file, when its settings lie outside what that family's
// settings may be. With a backup, the block is read and saved first, and nothing is sent when it
// cannot be saved; a dry run reads the block, tells what the write would change and sends nothing.
WriteOutcome WriteVerified(ServoSession& session, const WriteRequest& request);
// Writes `recorded` whole but the servo's identity (name and production date stay the servo's),
// then reads the block back and compares, as WriteVerified does; nothing to a servo without a page.
WriteOutcome WriteBlockVerified(ServoSession& session, const ParamBlockBytes& recorded, const WriteSteps& steps = {});
