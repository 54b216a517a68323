#include "cli/FlashProgress.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace {

constexpr int kBarWidth = 40;

void printJson(Console& console, const QJsonObject& object)
{
    console.out(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact)) + QLatin1Char('\n'));
}

} // namespace

FlashProgress::FlashProgress(Console& console, bool json)
    : console_(console)
    , json_(json)
{
}

void FlashProgress::line(const QString& text)
{
    finish();
    last_ = text;
    if (json_)
        printJson(console_, {{QStringLiteral("line"), text}});
    else
        console_.out(text + QLatin1Char('\n'));
}

void FlashProgress::replaced(const QString& text)
{
    last_ = text;
    bool ok = false;
    const int percent = QStringView(text).chopped(1).toInt(&ok);
    if (!ok || percent == percent_)
        return;
    percent_ = percent;
    if (json_) {
        printJson(console_, {{QStringLiteral("progress"), percent}});
    } else if (console_.outIsTerminal) {
        const int filled = percent * kBarWidth / 100;
        console_.out(QStringLiteral("\r[%1%2] %3%")
                         .arg(QString(filled, QLatin1Char('#')), QString(kBarWidth - filled, QLatin1Char('.')))
                         .arg(percent, 3));
        barShown_ = true;
    } else {
        console_.out(text + QLatin1Char('\n'));
    }
}

void FlashProgress::finish()
{
    if (barShown_)
        console_.out(QStringLiteral("\n"));
    barShown_ = false;
}
