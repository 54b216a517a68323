#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdio>

// Paths for the C library's file functions (the cipher's files, which take char paths). On Linux
// they are in the file-name encoding. On Windows a char path would go through the ANSI code page
// and lose every character outside it, so there they are UTF-8 and opened through UTF-16.
inline QByteArray NativePath(const QString& path)
{
#ifdef _WIN32
    return path.toUtf8();
#else
    return QFile::encodeName(path);
#endif
}

inline std::FILE* OpenNativeFile(const char* path, const char* mode)
{
#ifdef _WIN32
    return ::_wfopen(QString::fromUtf8(path).toStdWString().c_str(), QString::fromLatin1(mode).toStdWString().c_str());
#else
    return std::fopen(path, mode);
#endif
}
