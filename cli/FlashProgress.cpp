#include "cli/FlashProgress.h"

#include "cli/Output.h"

#include <QJsonObject>

#include <algorithm>
#include <utility>

namespace {

constexpr int kBarWidth = 40;
// A bar narrower than this says nothing the percentage does not.
constexpr int kNarrowestBar = 10;
// Around the bar: "[", "] " and "100%".
constexpr int kAroundBar = 7;
constexpr int kComplete = 100;

// The bar for a terminal `columns` wide (0 when unknown). It stays off the last column, where a
// terminal would wrap or hold the cursor, and erases what a wider bar left to its right.
QString bar(int percent, int columns)
{
    const int room = (columns > 0 ? columns : kBarWidth + kAroundBar + 1) - 1;
    const int width = std::min(kBarWidth, room - kAroundBar);
    const QString figure = QStringLiteral("%1%").arg(percent, 3);
    if (width < kNarrowestBar)
        return QLatin1Char('\r') + figure + QStringLiteral("\x1b[K");
    const int filled = percent * width / kComplete;
    return QStringLiteral("\r[%1%2] %3\x1b[K")
        .arg(QString(filled, QLatin1Char('#')), QString(width - filled, QLatin1Char('.')), figure);
}

} // namespace

FlashProgress::FlashProgress(Console& console, bool json)
    : console_(console)
    , json_(json)
{
}

void FlashProgress::line(const QString& text)
{
    last_ = text;
    if (percent_ >= 0)
        held_ << text;
    else
        print(text);
}

void FlashProgress::replaced(const QString& text)
{
    last_ = text;
    bool ok = false;
    const int percent = QStringView(text).chopped(1).toInt(&ok);
    if (!ok || (percent == percent_ && held_.isEmpty()))
        return;
    printHeld();
    show(percent);
}

void FlashProgress::finish(bool completed)
{
    if (completed && percent_ >= 0 && percent_ < kComplete)
        show(kComplete);
    printHeld();
    breakLine();
    percent_ = -1;
}

void FlashProgress::breakLine()
{
    if (barShown_)
        console_.out(QStringLiteral("\n"));
    barShown_ = false;
}

void FlashProgress::show(int percent)
{
    percent_ = percent;
    if (json_) {
        console_.out(JsonLine({{QStringLiteral("progress"), percent}}));
    } else if (console_.outIsTerminal) {
        // The width is asked at every redraw, so that the bar follows a resized window.
        console_.out(bar(percent, console_.columns()));
        barShown_ = true;
    } else {
        console_.out(QStringLiteral("%1%\n").arg(percent));
    }
}

void FlashProgress::print(const QString& text)
{
    if (json_)
        console_.out(JsonLine({{QStringLiteral("line"), text}}));
    else
        console_.out(text + QLatin1Char('\n'));
}

void FlashProgress::printHeld()
{
    if (held_.isEmpty())
        return;
    breakLine();
    for (const QString& text : std::exchange(held_, {}))
        print(text);
}
