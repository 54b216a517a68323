#include "widgets/Placement.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

QPoint FitInside(QPoint wanted, QSize size, const QRect& available)
{
    const auto fit = [](int at, int length, int low, int room) {
        return std::max(low, std::min(at, low + room - length));
    };
    return {fit(wanted.x(), size.width(), available.left(), available.width()),
            fit(wanted.y(), size.height(), available.top(), available.height())};
}

void MoveOnScreen(QWidget& window, QPoint wanted)
{
    const QScreen* screen = QGuiApplication::screenAt(wanted);
    if (screen == nullptr)
        screen = QGuiApplication::primaryScreen();
    window.move(screen == nullptr ? wanted : FitInside(wanted, window.frameGeometry().size(), screen->availableGeometry()));
}

void CloseOpenPopups()
{
    for (QWidget* popup = QApplication::activePopupWidget(); popup != nullptr;
         popup = QApplication::activePopupWidget()) {
        popup->close();
        if (QApplication::activePopupWidget() == popup)
            break;
    }
}
