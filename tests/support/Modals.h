#pragma once

#include <QString>

#include <functional>
#include <vector>

class QWidget;

// Answers the modal dialogs that `action` opens, one step per dialog in the order they appear.
void withModals(const std::function<void()>& action, std::vector<std::function<void(QWidget*)>> steps);

// A step that chooses `path` in a file dialog.
std::function<void(QWidget*)> chooseFile(const QString& path);
// A step that cancels a dialog.
std::function<void(QWidget*)> cancelDialog();
// A step that records a message box's text and closes it with its default answer, or `button`.
std::function<void(QWidget*)> answerMessage(QString* text = nullptr, int button = 0);
