#pragma once

#include <QString>

class QFileDialog;

// Shows a file dialog modally and gives the file chosen, or an empty text when the user cancelled.
// It opens on the folder of the last choice with no file selected, so that a second click cannot
// accept a name chosen for an earlier command; afterwards no popup of the dialog stays open and
// the keyboard focus goes back to the control of the dialog's window that had it.
QString ChooseFile(QFileDialog& dialog);
