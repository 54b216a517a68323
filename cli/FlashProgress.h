#pragma once

#include "cli/Console.h"

#include <QString>

// The firmware update's status-log lines on the console: each line as it comes, and its
// percentage as a bar that redraws itself on a terminal, as plain "N%" lines otherwise, or as
// JSON objects, one per line.
class FlashProgress {
public:
    FlashProgress(Console& console, bool json);

    void line(const QString& text);
    // The update replaced its last line with a percentage such as "37%".
    void replaced(const QString& text);
    // Ends a bar that is still being drawn.
    void finish();
    const QString& lastLine() const { return last_; }

private:
    Console& console_;
    bool json_;
    bool barShown_ = false;
    int percent_ = -1;
    QString last_;
};
