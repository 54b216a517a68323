// The floor that servoprog's start-up is measured against: a Qt window of the same structure and
// size (a frameless window with a text box and the two file dialogs that exist from the start,
// in the same style) and nothing of servoprog's own. It exits once it has been painted, telling
// when as servoprog --quit-after-show does.
#include "widgets/QuitAfterFirstPaint.h"

#include <QApplication>
#include <QFileDialog>
#include <QPlainTextEdit>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    QWidget window(nullptr, Qt::Window | Qt::FramelessWindowHint);
    window.setFixedSize(748, 638);
    auto* log = new QPlainTextEdit(&window);
    log->setGeometry(24, 112, 697, 129);
    for (const auto mode : {QFileDialog::AcceptOpen, QFileDialog::AcceptSave}) {
        auto* dialog = new QFileDialog(&window);
        dialog->setOption(QFileDialog::DontUseNativeDialog);
        dialog->setAcceptMode(mode);
    }
    const QuitAfterFirstPaint quitter(window);
    window.show();
    return QApplication::exec();
}
