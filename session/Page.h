#pragma once

#include "common/Family.h"
#include "params/ParamBlock.h"
#include "params/Settings.h"

#include <QString>

// Where the settings on the page came from.
enum class PageOrigin {
    Defaults, // the pages' own values at start, over an empty block
    Servo,    // READ, a plug-in, or the read-back after DEFAULT or WRITE
    File,     // OPEN
    History,  // "Load into editor" of a history entry
};

struct PageSource {
    PageOrigin origin = PageOrigin::Defaults;
    QString fileName;   // File: the file's name without its folder
    qint64 entryId = 0; // History: the entry's number
    bool operator==(const PageSource&) const = default;
};

// The settings page as the user sees and edits it: the block it came from, where that block came
// from, and the values as edited. WRITE and SAVE take the values from here; the widgets only show
// and edit them.
struct Page {
    ParamBlockBytes block{};
    settings::Settings values; // family None: the servo found has no page here
    PageSource source;
    // For a servo without a page: how it is named to the user, e.g. "SP 760 (version V020E05)".
    QString uneditableModel;

    Family family() const { return values.family; }
    bool editable() const { return values.hasPage(); }
    // The page's values over the block it came from: what SAVE writes.
    ParamBlockBytes stored() const;
};
