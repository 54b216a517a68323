#pragma once

#include <QString>

#include <functional>
#include <optional>

// Where the command-line tool talks to its user. Tests put their own in place of the process's.
struct Console {
    std::function<void(const QString& text)> out; // standard output, the text as it is
    std::function<void(const QString& text)> err; // standard error
    std::function<std::optional<QString>()> readLine; // one line of standard input; nothing at its end
    bool outIsTerminal = false;
    bool inIsTerminal = false;
};

// The process's standard streams.
Console SystemConsole();
