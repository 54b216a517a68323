/*
 * Drives the modal dialogs that a piece of GUI code opens, so that a test can run that code
 * without a user. withModals polls for the active modal widget every 5 ms while the action runs.
 * Because a modal dialog runs its own event loop, the timer ticks inside that loop, and each step
 * runs there. The factory functions build steps that check the dialog's type, record what it
 * showed through the pointers they were given, and close it.
 */
#include "tests/support/Modals.h"

#include "firmware/Unit2.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest.h>

void withModals(const std::function<void()>& action, std::vector<std::function<void(QWidget*)>> steps)
{
    std::size_t next = 0;
    // Stops a dialog that is still closing from being answered again on the next tick.
    QWidget* handled = nullptr;
    QTimer watcher;
    watcher.setInterval(5);
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        // No modal, or the one just answered: wait for the next tick.
        if (modal == nullptr || modal == handled)
            return;
        handled = modal;
        if (next < steps.size()) {
            // Steps are used in order, one per new dialog; a step whose ASSERT fails returns from
            // the step alone.
            steps[next++](modal);
            return;
        }
        // Closed rather than left to block the test.
        ADD_FAILURE() << "an unexpected dialog appeared: " << modal->windowTitle().toStdString();
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    });
    watcher.start();
    action();
    watcher.stop();
    // The count of steps used shows whether fewer dialogs appeared than there were steps.
    EXPECT_EQ(next, steps.size()) << "fewer dialogs appeared than expected";
}

std::function<void(QWidget*)> chooseFile(const QString& path, QString* filter)
{
    return [path, filter](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "expected a file dialog";
        // Read before the name is typed in, so it is the filter as the dialog first showed it.
        if (filter != nullptr)
            *filter = dialog->selectedNameFilter();
        // As a user does it: type the whole path into the name field.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(path);
        // Accepted later, so that a dialog it opens in turn (the overwrite question) finds this
        // watcher free to answer it.
        QMetaObject::invokeMethod(dialog, &QDialog::accept, Qt::QueuedConnection);
    };
}

std::function<void(QWidget*)> cancelDialog()
{
    return [](QWidget* modal) {
        auto* dialog = qobject_cast<QDialog*>(modal);
        ASSERT_NE(dialog, nullptr) << "expected a dialog";
        dialog->reject();
    };
}

std::function<void(QWidget*)> answerMessage(QString* text, int button, QString* caption)
{
    return [text, button, caption](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        ASSERT_NE(box, nullptr) << "expected a message box";
        if (text != nullptr)
            *text = box->text();
        if (caption != nullptr)
            *caption = box->windowTitle();
        // 0 means no button: done(0) closes the box with result 0.
        if (button != 0)
            box->button(static_cast<QMessageBox::StandardButton>(button))->click();
        else
            box->done(0);
    };
}

std::function<void(QWidget*)> answerConfirmation(bool yes, ShownQuestion* shown)
{
    return [yes, shown](QWidget* modal) {
        auto* dialog = qobject_cast<TForm2*>(modal);
        ASSERT_NE(dialog, nullptr) << "expected the confirmation dialog";
        if (shown != nullptr) {
            const QLabel* question = dialog->ilbl1();
            *shown = {question->text(), dialog->pos(), question->heightForWidth(question->width()) <= question->height()};
        }
        // btn1 answers yes, btn2 answers no.
        dialog->findChild<QAbstractButton*>(QLatin1String(yes ? "btn1" : "btn2"))->click();
    };
}
