#pragma once

#include <QByteArray>
#include <QtGlobal>

// Qt's warnings go to standard error on every system. On Windows Qt sends them to the debugger
// instead whenever standard error is not a console (a pipe, a file, a program started from the
// Start menu). Called first in main(), before Qt is set up.
inline void SendWarningsToStderr()
{
#ifdef _WIN32
    qputenv("QT_FORCE_STDERR_LOGGING", QByteArrayLiteral("1"));
#endif
}
