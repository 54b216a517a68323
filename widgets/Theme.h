#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QRect>
#include <QString>

class QCheckBox;
class QLabel;
class QPlainTextEdit;
class QScrollArea;
class QSlider;
class QStackedWidget;
class QWidget;

// The program's look: fonts, colours and style sheets shared by the window and its pages, and the
// helpers that build controls at their fixed places.
namespace theme {

QFont arialBold(int pixels);
void setTextColour(QWidget* widget, const QColor& colour);
// A control's style font is its typeface together with its text colour.
void setStyleFont(QWidget* widget, const QFont& font, const QColor& colour);
void copyStyleFont(const QWidget* from, QWidget* to);

// The colours of everything on the pages: light text on dark grey, amber for what is active.
QPalette pagePalette();

// What the palette cannot say: quiet group frames.
extern const char kGroupBoxStyle[];

// The status log's look: frameless, bold, light text, a slim scroll bar always shown.
void styleLog(QPlainTextEdit* log);
// The window's view of its content: frameless, never focused itself, with the log's slim scroll bars.
void styleContentView(QScrollArea* view);

template <class W>
W* place(W* widget, const char* name, const QRect& geometry)
{
    widget->setObjectName(QLatin1String(name));
    widget->setGeometry(geometry);
    return widget;
}

QLabel* makeLabel(QWidget* parent, const char* name, const QRect& geometry, const QString& caption);
QSlider* makeSlider(QWidget* parent, const char* name, const QRect& geometry, int minimum, int maximum, int position);
// A check box with a square that can be seen on the dark pages.
QCheckBox* makeCheckBox(QWidget* parent, const char* name, const QRect& geometry, const QString& caption);
QWidget* makePage(QStackedWidget* stack, const char* name);

} // namespace theme
