#pragma once

#include <QLocale>
#include <QStringList>
#include <QWidget>

class QTextBrowser;

// The places where the user guide's first page can be, in the order they are tried, for the
// program in `programFolder`: beside it in a build tree, in the installation it belongs to, and
// where the package installs it.
QStringList GuidePlaces(const QString& programFolder);
// The guide's first page in `language` beside the English one at `index` ("index.de.md",
// "index.zh_CN.md"), tried in the order the language's translations are; `index` itself where
// there is none.
QString GuideInLanguage(const QString& index, const QLocale& language);
// The first of GuidePlaces() that exists, in `language` where it has that language (the window's,
// the locale its translations were chosen for); empty when none exists.
QString FindGuide(const QString& programFolder, const QLocale& language = QLocale());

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
