#pragma once

#include "session/ServoSession.h"

class QFileDialog;
class QWidget;
class TForm2;

// The firmware update's questions, asked through the window's own dialogs: the package through
// the open dialog with its package filter, the confirmation through Form2 placed over the window.
class WindowPrompts final : public UpdatePrompts {
public:
    WindowPrompts(const QWidget& window, QFileDialog& open, TForm2& confirmation);

    QString choosePackage() override;
    bool confirm(const QString& question) override;

private:
    const QWidget& window_;
    QFileDialog& open_;
    TForm2& confirmation_;
};
