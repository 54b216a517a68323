#pragma once

#include "editor/ParamEditor.h"

#include <QWidget>

// The parameter page and the compact page as the main window builds them (ranges, initial values,
// items, hidden PPM slider), bound to an editor as the window binds them: each slider's
// valueChanged and each rule box's toggled run the matching handler, so program changes run them
// too. The start-up label handlers have run.
struct EditorPages {
    EditorPages();

    QWidget root;
    ServoPageControls s;
    CompactPageControls c;
    ParamEditor editor;
};
