/*
 * Builds the program's look: fonts, palette roles and style sheets, and the helpers that create
 * labelled controls at fixed places. Style sheets reach controls only through styleLog,
 * styleContentView and makeCheckBox, except the group box sheet, which callers apply. Each make
 * helper gives its control a parent and then passes it through place, which sets its object name
 * and geometry and hands back the typed pointer.
 */
#include "widgets/Theme.h"

#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QSlider>
#include <QStackedWidget>
#include <QWidget>

namespace theme {

namespace {

// The indicator is drawn fully by the sheet, so that it shows on the dark pages; when checked, it
// uses a picture from the program's resources.
const char kCheckBoxStyle[] = R"(
QCheckBox::indicator { width: 11px; height: 11px; border: 1px solid #6b7780; border-radius: 2px; background: #101316; }
QCheckBox::indicator:hover { border-color: #f2a33a; }
QCheckBox::indicator:checked { background: #f2a33a; border-color: #f2a33a; image: url(:/artwork/check.svg); }
QCheckBox::indicator:disabled { border-color: #3d474e; background: #1a1e21; }
QCheckBox::indicator:checked:disabled { background: #7a5a2c; border-color: #7a5a2c; }
)";

// Zero-sized add-line and sub-line parts remove the arrow buttons. A transparent page area leaves
// only the handle drawn. The minimum length keeps the handle large enough to grab in a long
// document.
const char kScrollBarStyle[] = R"(
QScrollBar:vertical { background: #202427; width: 12px; margin: 0; }
QScrollBar::handle:vertical { background: #4a545c; min-height: 24px; border-radius: 4px; margin: 2px; }
QScrollBar::handle:vertical:hover { background: #6b7780; }
QScrollBar::handle:vertical:disabled { background: #2c3237; }
QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: none; }
QScrollBar:horizontal { background: #202427; height: 12px; margin: 0; }
QScrollBar::handle:horizontal { background: #4a545c; min-width: 24px; border-radius: 4px; margin: 2px; }
QScrollBar::handle:horizontal:hover { background: #6b7780; }
QScrollBar::add-line:horizontal, QScrollBar::sub-line:horizontal { width: 0; }
QScrollBar::add-page:horizontal, QScrollBar::sub-page:horizontal { background: none; }
)";

} // namespace

// This is the one sheet callers can reach. Its top margin leaves room for the title, which sits in
// that margin at the top left.
const char kGroupBoxStyle[] = R"(
QGroupBox { border: 1px solid #3d474e; border-radius: 4px; margin-top: 6px; }
QGroupBox::title { subcontrol-origin: margin; subcontrol-position: top left; left: 6px; padding: 0 2px; }
)";
// Pixel size rather than point size keeps the text at the same height in pixels on any screen,
// which suits controls placed at fixed geometry.
QFont arialBold(int pixels)
{
    QFont font(QStringLiteral("Arial"));
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

// The role is set for every colour group, so disabled text takes this colour too. The other roles
// stay as the widget's palette had them.
void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

void setStyleFont(QWidget* widget, const QFont& font, const QColor& colour)
{
    widget->setFont(font);
    setTextColour(widget, colour);
}

// This copies the text colour of `from`'s current colour group only.
void copyStyleFont(const QWidget* from, QWidget* to)
{
    setStyleFont(to, from->font(), from->palette().color(QPalette::WindowText));
}

// Roles set without a group apply to all groups. The Disabled overrides below must come after
// those, or the general colours would overwrite them.
QPalette pagePalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(0x26, 0x2c, 0x31));
    p.setColor(QPalette::WindowText, Qt::white);
    p.setColor(QPalette::Base, QColor(0x14, 0x17, 0x1a));
    p.setColor(QPalette::AlternateBase, QColor(0x1c, 0x20, 0x24));
    p.setColor(QPalette::Text, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(0x8c, 0x97, 0x9e));
    p.setColor(QPalette::Button, QColor(0x3a, 0x41, 0x47));
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::Highlight, QColor(0xf2, 0xa3, 0x3a));
    p.setColor(QPalette::HighlightedText, Qt::black);
    p.setColor(QPalette::Light, QColor(0x5d, 0x69, 0x72));
    p.setColor(QPalette::Midlight, QColor(0x4a, 0x54, 0x5c));
    p.setColor(QPalette::Mid, QColor(0x30, 0x37, 0x3c));
    p.setColor(QPalette::Dark, QColor(0x1a, 0x1e, 0x21));
    p.setColor(QPalette::Shadow, QColor(0x0a, 0x0b, 0x0c));
    p.setColor(QPalette::ToolTipBase, QColor(0x2c, 0x33, 0x38));
    p.setColor(QPalette::ToolTipText, Qt::white);
    const QColor dimmed(0x7d, 0x86, 0x8c);
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, dimmed);
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(0x1a, 0x1e, 0x21));
    return p;
}

// An always-shown vertical bar keeps the text width fixed as the log grows, so lines do not rewrap
// when scrolling begins. The horizontal bar is never shown, so only the vertical bar gets the
// sheet.
void styleLog(QPlainTextEdit* log)
{
    log->setFrameShape(QFrame::NoFrame);
    log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    log->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    log->verticalScrollBar()->setStyleSheet(QLatin1String(kScrollBarStyle));
    log->setFont(arialBold(12));
    QPalette palette = log->palette();
    palette.setColor(QPalette::Text, QColor(0xe4, 0xe7, 0xea));
    log->setPalette(palette);
}

// Both bars get the sheet, since either may show when the content is larger than the view.
void styleContentView(QScrollArea* view)
{
    view->setFrameShape(QFrame::NoFrame);
    // Tab moves through the controls inside, never onto the view itself.
    view->setFocusPolicy(Qt::NoFocus);
    for (QScrollBar* bar : {view->verticalScrollBar(), view->horizontalScrollBar()})
        bar->setStyleSheet(QLatin1String(kScrollBarStyle));
}

QLabel* makeLabel(QWidget* parent, const char* name, const QRect& geometry, const QString& caption)
{
    return place(new QLabel(caption, parent), name, geometry);
}

// The range is set before the value; otherwise the slider's default range would clamp it. For
// example, with 0..255 and position 200, setting the value first would leave it at 99.
QSlider* makeSlider(QWidget* parent, const char* name, const QRect& geometry, int minimum, int maximum, int position)
{
    auto* slider = place(new QSlider(Qt::Horizontal, parent), name, geometry);
    slider->setRange(minimum, maximum);
    slider->setValue(position);
    return slider;
}

QCheckBox* makeCheckBox(QWidget* parent, const char* name, const QRect& geometry, const QString& caption)
{
    auto* box = place(new QCheckBox(caption, parent), name, geometry);
    box->setStyleSheet(QLatin1String(kCheckBoxStyle));
    return box;
}

// The first page added to an empty stack becomes its current page. After that, page indices follow
// the order of calls.
QWidget* makePage(QStackedWidget* stack, const char* name)
{
    auto* page = new QWidget(stack);
    page->setObjectName(QLatin1String(name));
    stack->addWidget(page);
    return page;
}

} // namespace theme
