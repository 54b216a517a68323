#pragma once

#include <QMouseEvent>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include <ostream>

// Finds a control of `root` by its object name, failing the test when there is none.
template <class W>
W* control(const QObject& root, const char* name)
{
    W* w = root.findChild<W*>(QLatin1String(name));
    EXPECT_NE(w, nullptr) << "no " << name;
    return w;
}

// Sends one mouse event to `target`, with the pointer at `global` (screen coordinates).
void sendMouse(QWidget* target, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint global);

// Lets failing expectations print texts readably.
inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
