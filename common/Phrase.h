#pragma once

#include <QString>

#include <vector>

// A message a front end may show in the user's language: an English pattern, marked where it is
// written with QT_TRANSLATE_NOOP("Phrase", ...), and its arguments %1, %2, ..., each a text taken
// as it is (a path, a system's reason, a number) or a phrase of its own. Files and the command
// line take english(); the window takes translated(), through the translators it installed.
class Phrase {
public:
    Phrase() = default;
    // `pattern` is a string literal.
    explicit Phrase(const char* pattern, std::vector<Phrase> args = {});
    // A text that is the same in every language.
    static Phrase plain(QString text);

    QString english() const { return said(false); }
    QString translated() const { return said(true); }
    bool isEmpty() const { return pattern_ == nullptr && plain_.isEmpty(); }

private:
    QString said(bool translate) const;

    const char* pattern_ = nullptr;
    QString plain_;
    std::vector<Phrase> args_;
};
