#pragma once

#include "editor/ParamPages.h"

#include <QStackedWidget>

// The parameter page and the compact page exactly as the main window builds and binds them, with
// the start-up label handlers run.
struct EditorPages {
    EditorPages();

    QStackedWidget root;
    ParamPages pages;
    const ServoPageControls& s;
    const CompactPageControls& c;
    ParamEditor& editor;
};
