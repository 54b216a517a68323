#pragma once

#include <QLocale>
#include <QTranslator>

// The window in the user's language: the program's own translations (built into the program
// from app/translations) and Qt's for its dialogs, installed for as long as this object lives.
//
// Texts that files, scripts and tests rely on never pass through tr() and so stay English in
// every language: the status-log lines, the file filters, the window caption "Program Software",
// and the fixed look of the main window and the update dialog (the command buttons, the pages'
// captions, list items and value texts, "Yes" and "No").
class Translations {
public:
    explicit Translations(const QLocale& locale);
    ~Translations();
    Translations(const Translations&) = delete;
    Translations& operator=(const Translations&) = delete;

    // Whether the program's own texts are translated for the locale (false for English).
    bool translated() const { return own_; }

private:
    QTranslator program_;
    QTranslator qt_;
    bool own_ = false;
    bool qtOwn_ = false;
};
