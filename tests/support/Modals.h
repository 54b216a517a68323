#pragma once

#include <QPoint>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

// Answers the modal dialogs that `action` opens, one step per dialog in the order they appear.
// Fails the test when fewer dialogs appear, or more (those are closed).
void withModals(const std::function<void()>& action, std::vector<std::function<void(QWidget*)>> steps);

// A step that chooses `path` in a file dialog, and records the name filter it showed.
std::function<void(QWidget*)> chooseFile(const QString& path, QString* filter = nullptr);
// A step that cancels a dialog.
std::function<void(QWidget*)> cancelDialog();
// A step that records a message box's text and caption and closes it with its default answer,
// or `button`.
std::function<void(QWidget*)> answerMessage(QString* text = nullptr, int button = 0, QString* caption = nullptr);

// What the confirmation dialog showed.
struct ShownQuestion {
    QString text;
    QPoint place;
    bool fits = false; // the wrapped text fits its label
};
// A step that records the confirmation dialog's question and answers it.
std::function<void(QWidget*)> answerConfirmation(bool yes, ShownQuestion* shown = nullptr);
