#pragma once

// Throws away the mouse and keyboard input that waits to be handled. A command that keeps the
// event loop waiting (a firmware update) leaves behind the clicks made meanwhile on a window that
// did not answer; run afterwards they would start commands the user gave up on, EXIT among them.
void DiscardQueuedInput();
