#pragma once

#include <QStringList>
#include <QWidget>

class QTextBrowser;

// The places where the user guide's first page can be, in the order they are tried, for the
// program in `programFolder`: beside it in a build tree, in the installation it belongs to, and
// where the package installs it.
QStringList GuidePlaces(const QString& programFolder);
// The first of GuidePlaces() that exists; empty when none does.
QString FindGuide(const QString& programFolder);

// The user guide shown by the program itself (F1, and the support badge where the build names no
// web address): its Markdown with its pictures, links to other pages of the guide followed inside,
// links elsewhere opened on the desktop. Without a guide it says where it looked.
class GuideWindow : public QWidget {
    Q_OBJECT
public:
    // `index`: the guide's first page, or empty for none; `places`: where it was looked for.
    GuideWindow(const QString& index, const QStringList& places, QWidget* parent = nullptr);

    QTextBrowser* browser() const { return browser_; }

private:
    QTextBrowser* browser_ = nullptr;
};
