#include "app/WindowPrompts.h"

#include "firmware/Unit2.h"
#include "widgets/Placement.h"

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
    const bool chosen = open_.exec() == QDialog::Accepted && !open_.selectedFiles().isEmpty();
    // The name field's completer may still show its list: the update that follows keeps the event
    // loop waiting, so nothing would take it away.
    CloseOpenPopups();
    return chosen ? open_.selectedFiles().constFirst() : QString();
}

bool WindowPrompts::confirm(const QString& question)
{
    confirmation_.ilbl1()->setText(question);
    confirmation_.move(window_.pos() + QPoint(170, 200));
    confirmation_.exec();
    return confirmation_.Confirmed != 0;
}
