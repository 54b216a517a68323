/*
 * Asks the firmware update's two questions through the window's own dialogs, which the caller owns
 * and must keep alive.
 */
#include "app/WindowPrompts.h"

#include "firmware/Unit2.h"
#include "widgets/FileDialog.h"

#include <QFileDialog>
#include <QLabel>

WindowPrompts::WindowPrompts(const QWidget& window, QFileDialog& open, TForm2& confirmation)
    : window_(window)
    , open_(open)
    , confirmation_(confirmation)
{
}

QString WindowPrompts::choosePackage()
{
    open_.selectNameFilter(open_.nameFilters().at(1)); // packages, *.sfw
    return ChooseFile(open_);
}

bool WindowPrompts::confirm(const QString& question)
{
    confirmation_.ilbl1()->setText(question);
    confirmation_.move(window_.pos() + QPoint(170, 200));
    confirmation_.exec();
    // Any nonzero Confirmed counts as yes.
    return confirmation_.Confirmed != 0;
}
