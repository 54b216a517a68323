/*
 * Implements the terminal queries for POSIX systems: the standard streams need no preparation, and
 * isatty and TIOCGWINSZ answer the rest.
 */
#include "cli/Terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

namespace terminal {

void prepareStreams()
{
}

bool outIsTerminal()
{
    return ::isatty(STDOUT_FILENO) == 1;
}

bool inIsTerminal()
{
    return ::isatty(STDIN_FILENO) == 1;
}

int columns()
{
    winsize size{};
    return ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ? int{size.ws_col} : 0;
}

} // namespace terminal
