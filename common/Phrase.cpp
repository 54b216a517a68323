/*
 * Turns a phrase into text: a plain phrase gives its text unchanged, and a patterned one gives its
 * pattern, translated or not, with each %n replaced by argument n, rendered the same way.
 */
#include "common/Phrase.h"

#include <QCoreApplication>

#include <utility>

Phrase::Phrase(const char* pattern, std::vector<Phrase> args)
    : pattern_(pattern)
    , args_(std::move(args))
{
}

Phrase Phrase::plain(QString text)
{
    Phrase p;
    p.plain_ = std::move(text);
    return p;
}

QString Phrase::said(bool translate) const
{
    if (pattern_ == nullptr)
        return plain_;
    const QString pattern = translate ? QCoreApplication::translate("Phrase", pattern_) : QString::fromUtf8(pattern_);
    // One pass over the pattern, so that an argument's own "%2" (a path may hold one) stays as it is.
    QString text;
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        const qsizetype digit = i + 1;
        // Only one digit is read, so %1 to %9 can name arguments; % with no digit after it, or a
        // %n with no such argument (e.g. %3 with two arguments), stays as written.
        if (pattern[i] == QLatin1Char('%') && digit < pattern.size() && pattern[digit].isDigit()) {
            const auto n = static_cast<std::size_t>(pattern[digit].digitValue());
            if (n >= 1 && n <= args_.size()) {
                text += args_[n - 1].said(translate);
                // Skipping the digit and never rescanning the inserted text keeps a "%2" inside a
                // path as it is.
                i = digit;
                continue;
            }
        }
        text += pattern[i];
    }
    return text;
}
