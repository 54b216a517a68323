#include "cli/Terminal.h"

#include <cstdio>

#include <fcntl.h>
#include <io.h>
#include <windows.h>

namespace terminal {

void prepareStreams()
{
    // The text is written as UTF-8; the console shows it as such only with its code page set so.
    ::SetConsoleOutputCP(CP_UTF8);
    // Output, redirected or not, is the same bytes as on other systems: no "\r" before each "\n".
    ::_setmode(::_fileno(stdout), _O_BINARY);
    ::_setmode(::_fileno(stderr), _O_BINARY);
}

bool outIsTerminal()
{
    return ::_isatty(::_fileno(stdout)) != 0;
}

bool inIsTerminal()
{
    return ::_isatty(::_fileno(stdin)) != 0;
}

int columns()
{
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info))
        return 0;
    return info.srWindow.Right - info.srWindow.Left + 1;
}

} // namespace terminal
