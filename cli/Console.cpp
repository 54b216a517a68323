#include "cli/Console.h"

#include "cli/Terminal.h"
#include "common/NativePath.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <string>

namespace {

// Writes the text and flushes it; false, with errno telling why, when the stream did not take it.
bool write(std::FILE* stream, const QString& text)
{
    const QByteArray bytes = ShownText(text).toUtf8();
    const auto size = static_cast<std::size_t>(bytes.size());
    // Progress and prompts must show at once, and lines must not mix between the two streams.
    return std::fwrite(bytes.constData(), 1, size, stream) == size && std::fflush(stream) == 0;
}

} // namespace

Console SystemConsole()
{
    terminal::prepareStreams();
    Console console;
    // The first failure is the one to report: later writes fail for the same reason.
    auto outError = std::make_shared<QString>();
    console.out = [outError](const QString& text) {
        if (!write(stdout, text) && outError->isEmpty())
            *outError = qt_error_string(errno);
    };
    console.err = [](const QString& text) { write(stderr, text); };
    console.outError = [outError] { return *outError; };
    console.readLine = []() -> std::optional<QString> {
        std::string line;
        int c = 0;
        while ((c = std::getchar()) != EOF && c != '\n')
            line.push_back(static_cast<char>(c));
        if (c == EOF && line.empty())
            return std::nullopt;
        return QString::fromStdString(line);
    };
    console.readAll = [](qint64 limit) {
        QByteArray bytes;
        char buffer[4096];
        std::size_t got = 0;
        while (bytes.size() < limit && (got = std::fread(buffer, 1, sizeof buffer, stdin)) > 0)
            bytes.append(buffer, static_cast<qsizetype>(got));
        return bytes.left(limit);
    };
    console.outIsTerminal = terminal::outIsTerminal();
    console.inIsTerminal = terminal::inIsTerminal();
    // Asked afresh each time: the window may be resized while a bar is drawn.
    console.columns = terminal::columns;
    return console;
}
