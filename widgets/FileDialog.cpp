#include "widgets/FileDialog.h"

#include "widgets/Placement.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>

QString ChooseFile(QFileDialog& dialog)
{
    QWidget* window = dialog.parentWidget() != nullptr ? dialog.parentWidget()->window() : nullptr;
    const QPointer<QWidget> focused = window != nullptr ? window->focusWidget() : nullptr;

    // Our dialogs are Qt's own: the name field and the file list (its two views share one
    // selection) hold the last choice until cleared. Emptying the name field selects an entry of
    // its own in the list, so the list is cleared after it.
    if (auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        name->clear();
    if (auto* files = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
        files != nullptr && files->selectionModel() != nullptr)
        files->selectionModel()->clear();

    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    const QString path = chosen ? dialog.selectedFiles().constFirst() : QString();
    // A name typed with its folder leaves the dialog where it was; the next showing starts there.
    if (chosen)
        dialog.setDirectory(QFileInfo(path).absolutePath());
    // The name field's completer may still show its list, and a command that follows may keep the
    // event loop waiting, so that nothing would take it away.
    CloseOpenPopups();
    if (window != nullptr) {
        // Where the dialog was, the window is painted at once: a command that follows may keep
        // the event loop waiting.
        window->repaint();
        window->activateWindow();
        if (focused != nullptr)
            focused->setFocus(Qt::OtherFocusReason);
    }
    return path;
}
