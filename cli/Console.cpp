#include "cli/Console.h"

#include <cstdio>
#include <string>

#include <unistd.h>

namespace {

void write(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<std::size_t>(bytes.size()), stream);
    // Progress and prompts must show at once, and lines must not mix between the two streams.
    std::fflush(stream);
}

} // namespace

Console SystemConsole()
{
    Console console;
    console.out = [](const QString& text) { write(stdout, text); };
    console.err = [](const QString& text) { write(stderr, text); };
    console.readLine = []() -> std::optional<QString> {
        std::string line;
        int c = 0;
        while ((c = std::getchar()) != EOF && c != '\n')
            line.push_back(static_cast<char>(c));
        if (c == EOF && line.empty())
            return std::nullopt;
        return QString::fromStdString(line);
    };
    console.outIsTerminal = ::isatty(STDOUT_FILENO) == 1;
    console.inIsTerminal = ::isatty(STDIN_FILENO) == 1;
    return console;
}
