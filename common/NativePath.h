#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <cstdio>

// File names as the system has them. On Linux a name is bytes, which need not be UTF-8; Qt would
// turn every byte outside UTF-8 into U+FFFD and open another file than the one named. So a path
// keeps each such byte as a lone low surrogate, U+DC80 to U+DCFF (which decoded UTF-8 never
// holds), and every function that hands a path to the system turns it back into the same bytes
// (NativePath); messages show such a byte as \xFF (ShownText). On Windows paths are UTF-16 already
// and pass unchanged; a char path for the C library is UTF-8 there, opened through UTF-16.

// The path that `bytes`, a name as the system gave it, stands for.
QString PathFromNative(QByteArrayView bytes);
// The program's arguments as paths: on Linux each keeps its bytes, on Windows Qt's own.
QStringList ArgumentsAsPaths(int argc, char** argv);
// The bytes the system knows `path` by: the inverse of PathFromNative.
QByteArray NativePath(const QString& path);
// `text`, a message that may name such paths, as it is shown: each byte outside UTF-8 as \xHH,
// the rest as it is.
QString ShownText(const QString& text);

inline std::FILE* OpenNativeFile(const char* path, const char* mode)
{
#ifdef _WIN32
    return ::_wfopen(QString::fromUtf8(path).toStdWString().c_str(), QString::fromLatin1(mode).toStdWString().c_str());
#else
    return std::fopen(path, mode);
#endif
}
