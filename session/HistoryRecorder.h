#pragma once

#include "history/HistoryStore.h"

#include <memory>
#include <optional>

// What a session records of the command it runs, as one history entry: a command run inside
// another (a verified write's READ, an update's READ) adds to the entry of the outer one. An
// entry that changes the servo is a journal: it is written as started, with the block before and
// what is about to be sent, before the first report that can change the servo, and completed when
// the outermost command ends; an entry of a command that changed nothing is written once, at its
// end. Recording never stops a command: an entry that cannot be written is told about by the store.
class HistoryRecorder {
public:
    HistoryRecorder(HistoryStore& store, FrontEnd frontEnd);
    ~HistoryRecorder();

    // Starts a command on the servo `servo` as the session knows it; nullopt starts one of which
    // nothing is recorded, nor of the commands inside it.
    void begin(std::optional<HistoryCommand> command, const QString& adapter, const HistoryServo& servo);
    // Ends a command; the outermost completes or writes the entry, unless nothing reached a servo.
    void end();

    // A block as the servo holds it: until the change starts, the block before it (which also
    // names the servo), then the block after it.
    void blockSeen(const ParamBlockBytes& block, const HistoryServo& servo);
    // The change is about to go out: the entry is written as started, with `sent` (nothing where
    // the servo makes the change itself). Call before the first report that can change the servo.
    void changeStarting(const std::optional<ParamBlockBytes>& sent);
    // The change went out; `sent` stands for the block after it until one is read back.
    void changeSent(const ParamBlockBytes& sent);
    // The firmware package an update was given.
    void packageChosen(const QString& path);
    // The result so far; the outermost command's is the one kept.
    void result(bool ok, bool reachedServo, const QString& line);

    // Whether the entry of the last outermost command was written; nothing when it had none.
    std::optional<bool> lastRecorded() const { return recorded_; }

private:
    HistoryConnection& connection();

    HistoryStore& store_;
    FrontEnd frontEnd_;
    std::unique_ptr<HistoryConnection> connection_;
    int depth_ = 0;
    std::optional<HistoryEntry> pending_;
    bool changed_ = false;
    bool reachedServo_ = true;
    std::optional<bool> recorded_;
};
