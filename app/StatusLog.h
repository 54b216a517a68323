#pragma once

#include <QString>
#include <QStringList>

class QPlainTextEdit;

// The status log: the lines of a text view, where every message of the system is one line. Its four
// operations touch only the end of the document, so they cost the same however long the log is.
class StatusLog {
public:
    // Takes over `view` as the log; the view keeps no undo history, which would grow with the log.
    explicit StatusLog(QPlainTextEdit& view);

    // Appends `line` as the new last line and brings it into view.
    void add(const QString& line);
    // Removes every line.
    void clear();
    // Replaces the last line with `line` (on an empty log: appends it) and brings it into view.
    void replaceLast(const QString& line);
    // Repaints the view at once if its text changed since the last refresh, for callers that do not
    // return to the event loop for a while.
    void refresh();

    int count() const;
    QStringList lines() const;

private:
    void showEnd();

    QPlainTextEdit& view_;
    bool changed_ = true;
};
