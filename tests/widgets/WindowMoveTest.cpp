#include "app/Unit1.h"
#include "firmware/Unit2.h"
#include "sim/SimController.h"
#include "tests/support/QtEnvironment.h"

#include <QApplication>

namespace {

// Offscreen has no window manager move, so every button, the left one too, is followed by the
// program itself: the move lasts until that very button is released.
TEST(WindowMove, AnyButtonOnHeaderFooterOrDialogPictureMovesUntilItsRelease)
{
    SimController jv1;
    TForm1 form(jv1);
    form.show();
    TForm2& form2 = form.Form2();
    form2.move(370, 400);
    form2.show();

    const std::pair<QWidget*, const char*> handles[] = {{&form, "img1"}, {&form, "img2"}, {&form2, "img1"}};
    for (const auto& [window, name] : handles) {
        for (const Qt::MouseButton button : {Qt::RightButton, Qt::LeftButton, Qt::MiddleButton}) {
            SCOPED_TRACE(testing::Message() << name << " button " << button);
            QWidget* handle = control<QWidget>(*window, name);
            const QPoint start = window->pos();
            const QPoint press = handle->mapToGlobal(QPoint(30, 20));

            sendMouse(handle, QEvent::MouseButtonPress, button, button, press);
            EXPECT_EQ(QWidget::mouseGrabber(), handle);
            sendMouse(handle, QEvent::MouseMove, Qt::NoButton, button, press + QPoint(25, 40));
            EXPECT_EQ(window->pos(), start + QPoint(25, 40));

            // Another button pressed and released on the way does not end the move.
            const Qt::MouseButton other = button == Qt::LeftButton ? Qt::RightButton : Qt::LeftButton;
            sendMouse(handle, QEvent::MouseButtonPress, other, button | other, press + QPoint(25, 40));
            sendMouse(handle, QEvent::MouseButtonRelease, other, button, press + QPoint(25, 40));
            sendMouse(handle, QEvent::MouseMove, Qt::NoButton, button, press + QPoint(-10, 5));
            EXPECT_EQ(window->pos(), start + QPoint(-10, 5));

            sendMouse(handle, QEvent::MouseButtonRelease, button, Qt::NoButton, press + QPoint(-10, 5));
            EXPECT_EQ(QWidget::mouseGrabber(), nullptr);
            sendMouse(handle, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, press + QPoint(100, 100));
            EXPECT_EQ(window->pos(), start + QPoint(-10, 5));
        }
    }
}

} // namespace
