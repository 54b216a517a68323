/*
 * Finds the user guide's first page and shows it in a window of its own. GuidePlaces lists the
 * candidate paths, and FindGuide takes the first one that exists as a file and passes it to
 * GuideInLanguage. GuideInLanguage swaps in a translated page beside it when one exists. The
 * window then loads that page as Markdown, or, given an empty path, writes a Markdown page that
 * lists the places searched.
 */
#include "app/GuideWindow.h"

#include "common/AppInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

QStringList GuidePlaces(const QString& programFolder)
{
    const QDir folder(programFolder);
    // cleanPath folds any ".." in the relative path; the third place is used as it stands.
    return {QDir::cleanPath(folder.filePath(QStringLiteral("docs/guide/index.md"))),
            QDir::cleanPath(folder.filePath(QLatin1String(appinfo::kGuideFromProgram))),
            QString::fromLatin1(appinfo::kGuideIndex)};
}

QString GuideInLanguage(const QString& index, const QLocale& language)
{
    const QFileInfo english(index);
    // As the translations are found: each of the language's names, then shorter ("de_CH", "de").
    for (QString name : language.uiLanguages()) {
        name.replace(QLatin1Char('-'), QLatin1Char('_'));
        // Example: "de_CH" tries index.de_CH.md, is cut at its last underscore to "de" and tries
        // index.de.md. With no underscore left, lastIndexOf gives -1, which is raised to 0, so the
        // name empties and the loop moves on to the next language.
        for (; !name.isEmpty(); name.truncate(std::max<qsizetype>(name.lastIndexOf(QLatin1Char('_')), 0))) {
            const QString page = english.dir().filePath(english.completeBaseName() + QLatin1Char('.') + name
                                                        + QLatin1Char('.') + english.suffix());
            if (QFileInfo(page).isFile())
                return page;
        }
    }
    return index;
}

QString FindGuide(const QString& programFolder, const QLocale& language)
{
    for (const QString& place : GuidePlaces(programFolder))
        if (QFileInfo(place).isFile())
            return GuideInLanguage(place, language);
    return {};
}

GuideWindow::GuideWindow(const QString& index, const QStringList& places, QWidget* parent)
    : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("guideWindow"));
    setWindowTitle(tr("servoprog user guide"));
    resize(720, 640);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    browser_ = new QTextBrowser(this);
    browser_->setObjectName(QStringLiteral("guideText"));
    browser_->setAccessibleName(tr("User guide"));
    browser_->setOpenExternalLinks(true);
    layout->addWidget(browser_);
    // Tab goes through the guide's links, then on to Close, and back into the text.
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("closeGuide"));
    close->setToolTip(tr("Closes the user guide (Escape)"));
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(8, 0, 8, 8);
    buttons->addStretch();
    buttons->addWidget(close);
    layout->addLayout(buttons);
    if (!index.isEmpty()) {
        // Loading from a file URL lets relative pictures, and links to other pages of the guide,
        // resolve beside the page.
        browser_->setSource(QUrl::fromLocalFile(index), QTextDocument::MarkdownResource);
        return;
    }
    QString text = QStringLiteral("# ") + tr("The user guide was not found") + QStringLiteral("\n\n")
                   + tr("servoprog looked for it here:") + QStringLiteral("\n\n");
    for (const QString& place : places)
        text += QStringLiteral("- `%1`\n").arg(place);
    text += QStringLiteral("\n") + tr("The package installs it as %1.").arg(QStringLiteral("`%1`").arg(QLatin1String(appinfo::kGuideIndex)))
            + QStringLiteral("\n");
    browser_->setMarkdown(text);
}
