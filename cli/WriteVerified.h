#pragma once

#include "params/SettingsFile.h"
#include "session/ServoSession.h"

#include <QStringList>

// How a verified write ended.
struct WriteOutcome {
    int exitCode = 0;
    QString error;       // one line; empty on success
    QStringList details; // what differs after a failed verification, one line each

    // As the history records it: "verified", or the error.
    CommandResult commandResult() const;
};

// Writes the settings of `source` the way WRITE does (the servo's block read afresh, the settings
// stored into it, sent back), then reads the block back and compares it with what was sent. A
// configuration file's block (no family of its own) is read as the servo's family and refused,
// naming `fileName`, when its settings lie outside what that family's settings may be.
WriteOutcome WriteVerified(ServoSession& session, const settings::SettingsSource& source, const QString& fileName);
// Writes `recorded` whole but the servo's identity (name and production date stay the servo's),
// then reads the block back and compares, as WriteVerified does.
WriteOutcome WriteBlockVerified(ServoSession& session, const ParamBlockBytes& recorded);
