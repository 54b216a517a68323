#pragma once

#include "cli/Console.h"

#include <QString>
#include <QStringList>

// The firmware update's status-log lines on the console: each line as it comes, and its
// percentage as a bar that redraws itself within the terminal's width on a terminal, as plain
// "N%" lines otherwise, or as JSON objects, one per line. Lines that come while the percentage
// runs wait for the next percentage or the end, so that a completed transfer shows 100 % first.
class FlashProgress {
public:
    FlashProgress(Console& console, bool json);

    void line(const QString& text);
    // The update replaced its last line with a percentage such as "37%".
    void replaced(const QString& text);
    // Ends the progress, at 100 % when the transfer completed, then prints the lines held back.
    void finish(bool completed);
    // Ends the bar's line where it stands, so that a message gets a line of its own; the bar goes
    // on below it.
    void breakLine();
    const QString& lastLine() const { return last_; }

private:
    void show(int percent);
    void print(const QString& text);
    void printHeld();

    Console& console_;
    bool json_;
    bool barShown_ = false;
    int percent_ = -1; // the percentage shown; -1 before the first and after the end
    QStringList held_;
    QString last_;
};
