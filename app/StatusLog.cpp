#include "app/StatusLog.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

StatusLog::StatusLog(QPlainTextEdit& view)
    : view_(view)
{
    view_.setUndoRedoEnabled(false);
    // Tab moves on to the next control, as everywhere else in the window.
    view_.setTabChangesFocus(true);
}

void StatusLog::add(const QString& line)
{
    QTextDocument* doc = view_.document();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    if (!doc->isEmpty())
        cursor.insertBlock();
    cursor.insertText(line);
    showEnd();
}

void StatusLog::clear()
{
    view_.clear();
    changed_ = true;
}

void StatusLog::replaceLast(const QString& line)
{
    QTextDocument* doc = view_.document();
    if (doc->isEmpty()) {
        add(line);
        return;
    }
    // A progress line mostly gets the text it has already; laying that out again costs time.
    if (doc->lastBlock().text() == line)
        return;
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
    cursor.insertText(line);
    showEnd();
}

void StatusLog::refresh()
{
    if (!changed_)
        return;
    changed_ = false;
    view_.repaint();
}

int StatusLog::count() const
{
    const QTextDocument* doc = view_.document();
    return doc->isEmpty() ? 0 : doc->blockCount();
}

QStringList StatusLog::lines() const
{
    QStringList result;
    if (count() == 0)
        return result;
    for (QTextBlock b = view_.document()->firstBlock(); b.isValid(); b = b.next())
        result << b.text();
    return result;
}

void StatusLog::showEnd()
{
    changed_ = true;
    // The caret goes to the end of the new line, which scrolls it into view.
    QTextCursor end = view_.textCursor();
    end.movePosition(QTextCursor::End);
    view_.setTextCursor(end);
    view_.ensureCursorVisible();
}
