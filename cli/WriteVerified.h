#pragma once

#include "params/SettingsFile.h"
#include "session/ServoSession.h"

#include <QStringList>

#include <optional>

// How a verified write ended.
struct WriteOutcome {
    int exitCode = 0;
    QString error;       // one line; empty on success
    QStringList details; // what differs after a failed verification, one line each

    // As the history records it: "verified", or the error; a refusal before anything was sent is
    // not recorded.
    CommandResult commandResult() const;
};

// What a verified write is given: the settings, the name of their file in messages, and whether
// settings saved from another model than the servo's may be written (--force).
struct WriteRequest {
    settings::SettingsSource source;
    QString fileName;
    bool otherModelAllowed = false;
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
// settings may be.
WriteOutcome WriteVerified(ServoSession& session, const WriteRequest& request);
// Writes `recorded` whole but the servo's identity (name and production date stay the servo's),
// then reads the block back and compares, as WriteVerified does; nothing to a servo without a page.
WriteOutcome WriteBlockVerified(ServoSession& session, const ParamBlockBytes& recorded);
