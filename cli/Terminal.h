#pragma once

// What the standard streams are attached to, per platform (TerminalPosix.cpp, TerminalWin.cpp).
namespace terminal {

// Makes the standard streams carry this program's bytes unchanged: UTF-8, and "\n" as it is.
void prepareStreams();
bool outIsTerminal();
bool inIsTerminal();
// The width of the terminal on standard output as it is now, 0 when unknown.
int columns();

} // namespace terminal
