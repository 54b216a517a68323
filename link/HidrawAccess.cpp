/*
 * Opens hidraw nodes under an exclusive, non-blocking flock and, when opening or locking fails,
 * turns the errno into a sentence that tells the user what to do. For a permission error,
 * permissionFacts gathers four facts: whether a rules file names the adapter's ids, whether the
 * node is group-owned and group read-write, whether the account is in the access group and whether
 * this process is. permissionText then reports the first fact that does not hold. A lock held by
 * another open file yields DeviceLock's in-use sentence. lockIsFree probes the lock by taking it
 * and dropping it at once.
 */
#include "link/HidrawAccess.h"

#include "link/DeviceLock.h"
#include "link/HidDevice.h"

#include <QDir>
#include <QFile>
#include <QtGlobal>

#include <algorithm>
#include <cerrno>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace hidraw {

QStringList defaultRulesFolders()
{
    return {QStringLiteral("/etc/udev/rules.d"), QStringLiteral("/lib/udev/rules.d"), QStringLiteral("/usr/lib/udev/rules.d")};
}

namespace {

// A rules file that names both of the adapter's ids, whatever the user called it.
bool adapterRuleIn(const QStringList& folders)
{
    const QByteArray vendor = QByteArray::number(kAdapterVendorId, 16).rightJustified(4, '0');
    const QByteArray product = QByteArray::number(kAdapterProductId, 16).rightJustified(4, '0');
    for (const QString& folder : folders) {
        // Only readable *.rules files are looked at. A folder that does not exist gives an empty
        // list and is passed over.
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.rules")}, QDir::Files | QDir::Readable);
        for (const QString& name : files) {
            QFile file(QDir(folder).filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QByteArray text = file.readAll().toLower();
            // Both ids may stand anywhere in the file, on different lines or in comments, and the
            // file still counts.
            if (text.contains(vendor) && text.contains(product))
                return true;
        }
    }
    return false;
}

} // namespace

PermissionFacts permissionFacts(const QByteArray& node, const QStringList& rulesFolders)
{
    PermissionFacts facts;
    facts.ruleInstalled = adapterRuleIn(rulesFolders);

    // This is the scratch space for getpwuid_r. If the lookup fails, facts.user stays empty, and
    // permissionText then writes "$USER" in its place.
    std::vector<char> buffer(16384);
    passwd account{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &account, buffer.data(), buffer.size(), &found) == 0 && found != nullptr)
        facts.user = QString::fromLocal8Bit(account.pw_name);
    group accessGroup{};
    group* groupFound = nullptr;
    std::vector<char> groupBuffer(16384);
    // When the group does not exist, only ruleInstalled and user are filled and the other facts
    // stay false. With the rule installed, the text then reads "not applied yet".
    if (::getgrnam_r(kAccessGroup, &accessGroup, groupBuffer.data(), groupBuffer.size(), &groupFound) != 0
        || groupFound == nullptr)
        return facts; // no such group: nothing can be in it or own the node
    const gid_t gid = accessGroup.gr_gid;

    struct stat status{};
    // The node must stat, belong to the group and carry both group bits. For example, mode 0660
    // under the group passes, and 0640 fails.
    facts.ruleApplied = ::stat(node.constData(), &status) == 0 && status.st_gid == gid
        && (status.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);

    // getgroups(0, nullptr) returns only the count. A negative result is taken as zero, and the
    // second call's real count trims the vector.
    std::vector<gid_t> groups(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    const int count = ::getgroups(static_cast<int>(groups.size()), groups.data());
    groups.resize(static_cast<std::size_t>(std::max(count, 0)));
    // The effective gid is checked as well, since the supplementary list need not contain it.
    facts.processInGroup = ::getegid() == gid || std::find(groups.begin(), groups.end(), gid) != groups.end();

    if (found != nullptr) {
        // The call starts with 64 slots. When getgrouplist returns -1 it has stored the needed
        // count in members, so the vector grows to that size and the call is made once more.
        int members = 64;
        std::vector<gid_t> memberOf(static_cast<std::size_t>(members));
        if (::getgrouplist(account.pw_name, account.pw_gid, memberOf.data(), &members) < 0) {
            memberOf.resize(static_cast<std::size_t>(members));
            ::getgrouplist(account.pw_name, account.pw_gid, memberOf.data(), &members);
        }
        memberOf.resize(static_cast<std::size_t>(std::max(members, 0)));
        facts.accountInGroup = std::find(memberOf.begin(), memberOf.end(), gid) != memberOf.end();
    }
    return facts;
}

QString permissionText(const QByteArray& node, const PermissionFacts& facts)
{
    const QString path = QString::fromLocal8Bit(node);
    const QString group = QString::fromLatin1(kAccessGroup);
    // The checks run in this order because each later sentence assumes the earlier facts hold. For
    // example, a missing rule is reported before any group advice.
    if (!facts.ruleInstalled)
        return QStringLiteral("No permission to open %1: the udev rule for the adapter is not installed. Install "
                              "packaging/linux/70-servoprog.rules as README says, then unplug and replug the adapter.")
            .arg(path);
    if (!facts.ruleApplied)
        return QStringLiteral("No permission to open %1: the udev rule is installed but has not been applied to the "
                              "adapter yet. Unplug and replug the adapter (or run: sudo udevadm trigger).")
            .arg(path);
    if (!facts.accountInGroup)
        return QStringLiteral("No permission to open %1: the udev rule gives the adapter to the group %2, and %3 is not "
                              "in it. Run: sudo usermod -aG %2 %3, then log out and in again.")
            .arg(path, group, facts.user.isEmpty() ? QStringLiteral("$USER") : facts.user);
    if (!facts.processInGroup)
        return QStringLiteral("No permission to open %1: you were added to the group %2 after this session started. "
                              "Log out and in again.")
            .arg(path, group);
    // This is reached when all four facts hold and the open was still refused.
    return QStringLiteral("No permission to open %1, although the udev rule is installed and you are in the group %2: "
                          "check the node's access rights (ls -l %1).")
        .arg(path, group);
}

QString openErrorText(const QByteArray& node, int error)
{
    const QString path = QString::fromLocal8Bit(node);
    switch (error) {
    case EACCES:
    case EPERM:
        // The facts are gathered anew on every permission error, so the rules folders are read
        // again each time.
        return permissionText(node, permissionFacts(node));
    // flock with LOCK_NB fails with EWOULDBLOCK when another open file holds the lock.
    case EWOULDBLOCK:
        return DeviceLock::inUseText(node);
    default:
        return QStringLiteral("Cannot open %1: %2.").arg(path, QString::fromStdString(std::generic_category().message(error)));
    }
}

int openLocked(const QByteArray& node, QString& error, int* cause)
{
    // errno is read first, because building the text reads files and closing the descriptor can
    // overwrite it.
    const auto fail = [&](int fd) {
        const int code = errno;
        error = openErrorText(node, code);
        if (cause != nullptr)
            *cause = code;
        if (fd >= 0)
            closeDescriptor(fd);
        return -1;
    };
    // O_CLOEXEC keeps child processes from inheriting the descriptor, and with it the lock.
    const int fd = ::open(node.constData(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return fail(fd);
    // The lock lasts for as long as this descriptor stays open, and LOCK_NB makes a held lock fail
    // at once rather than wait.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail(fd);
    return fd;
}

bool lockIsFree(const QByteArray& node)
{
    QString ignored;
    // Any failure gives false, including a permission error, not only a lock held elsewhere.
    const int fd = openLocked(node, ignored);
    if (fd < 0)
        return false;
    closeDescriptor(fd);
    return true;
}

void closeDescriptor(int fd)
{
    // Linux frees the descriptor and its lock even when close() fails; there is nothing to retry.
    if (::close(fd) != 0)
        qWarning("servoprog: closing a device descriptor failed: %s", std::generic_category().message(errno).c_str());
}

} // namespace hidraw
