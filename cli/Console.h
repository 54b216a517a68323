#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

// Where the command-line tool talks to its user. Tests put their own in place of the process's.
struct Console {
    std::function<void(const QString& text)> out; // standard output, the text as it is
    std::function<void(const QString& text)> err; // standard error
    std::function<std::optional<QString>()> readLine; // one line of standard input; nothing at its end
    // Standard input to its end, at most `limit` bytes.
    std::function<QByteArray(qint64 limit)> readAll = [](qint64) { return QByteArray(); };
    bool outIsTerminal = false;
    bool inIsTerminal = false;
    // The width of the terminal on standard output as it is now, 0 when unknown.
    std::function<int()> columns = [] { return 0; };
    // Why standard output could not take what was written to it; empty while it could.
    std::function<QString()> outError = [] { return QString(); };
};

// The process's standard streams.
Console SystemConsole();
