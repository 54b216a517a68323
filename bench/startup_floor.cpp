// The floor that servoprog's start-up is measured against: a Qt window of the same structure and
// size (a frameless window with a text box and the two file dialogs that exist from the start,
// in the same style) and nothing of servoprog's own. It exits once it has been painted, telling
// when as servoprog --quit-after-show does.
#include <QApplication>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QTimer>

#include <cstdio>
#include <ctime>

namespace {

class QuitAfterFirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QTimer::singleShot(0, qApp, [] {
                timespec now{};
                clock_gettime(CLOCK_MONOTONIC, &now);
                std::printf("first-paint %lld\n", static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool painted_ = false;
};

} // namespace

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
    QuitAfterFirstPaint quitter;
    window.installEventFilter(&quitter);
    window.show();
    return QApplication::exec();
}
