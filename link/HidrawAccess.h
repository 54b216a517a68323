#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Access to hidraw nodes: the advisory lock that makes a device ours alone, and why a user may not
// open a node, told so that the user knows what to do about it.
namespace hidraw {

// The group that the udev rule gives the adapter to.
inline constexpr char kAccessGroup[] = "plugdev";

// The folders where udev looks for rules that a user or a package installed.
QStringList defaultRulesFolders();

// What tells apart the reasons why a user may not open a node, and so what to do about it.
struct PermissionFacts {
    bool ruleInstalled = false;  // a rules file that names the adapter's ids is in a rules folder
    bool ruleApplied = false;    // the node belongs to the access group, which may read and write it
    bool accountInGroup = false; // the user's account is a member of the access group
    bool processInGroup = false; // this process has the access group (it did not start before the user was added)
    QString user;                // the user's login name
};
PermissionFacts permissionFacts(const QByteArray& node, const QStringList& rulesFolders = defaultRulesFolders());

// The sentence for lastError() when the node may not be opened, with what to do about it.
QString permissionText(const QByteArray& node, const PermissionFacts& facts);

// The sentence for lastError() when opening or locking the node failed with this errno.
QString openErrorText(const QByteArray& node, int error);

// Opens the node and takes an advisory exclusive lock on it, since hidraw itself lets any number of
// programs open a device. Returns the descriptor that holds the lock, or -1 with the reason in
// error (and, when cause is given, the errno in it).
int openLocked(const QByteArray& node, QString& error, int* cause = nullptr);

// Whether no other open file holds the node's lock (taking and dropping it at once to see).
bool lockIsFree(const QByteArray& node);

// Closes a descriptor; a failure is only worth a warning, since Linux frees the descriptor and its
// lock even then.
void closeDescriptor(int fd);

} // namespace hidraw
