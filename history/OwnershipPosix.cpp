#include "history/Ownership.h"

#include <QCoreApplication>

#include <QFile>
#include <QList>

#include <sys/stat.h>
#include <unistd.h>

namespace ownership {

QString FileId(const QString& path)
{
    struct stat status {};
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return {};
    return QStringLiteral("%1:%2").arg(status.st_dev).arg(status.st_ino);
}

qint64 CurrentProcessId()
{
    return ::getpid();
}

QString ProcessMark(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    // The fields after the command name, which may hold spaces and parentheses itself; the start
    // time is the 22nd field of the line, the 20th after the name.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 20)
        return {};
    return QStringLiteral("%1:%2").arg(pid).arg(QString::fromLatin1(fields.at(19)));
}

const char* UnsafeReason(const QString& place)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(place).constData(), &status) != 0)
        return nullptr;
    if (S_ISLNK(status.st_mode))
        return QT_TRANSLATE_NOOP("Phrase", "is a symbolic link");
    if (status.st_uid != ::geteuid())
        return QT_TRANSLATE_NOOP("Phrase", "belongs to another user");
    return nullptr;
}

} // namespace ownership
