#include "app/GuideWindow.h"

#include "common/AppInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTextBrowser>
#include <QUrl>
#include <QVBoxLayout>

QStringList GuidePlaces(const QString& programFolder)
{
    const QDir folder(programFolder);
    return {QDir::cleanPath(folder.filePath(QStringLiteral("docs/guide/index.md"))),
            QDir::cleanPath(folder.filePath(QLatin1String(appinfo::kGuideFromProgram))),
            QString::fromLatin1(appinfo::kGuideIndex)};
}

QString FindGuide(const QString& programFolder)
{
    for (const QString& place : GuidePlaces(programFolder))
        if (QFileInfo(place).isFile())
            return place;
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
