/*
 * Builds both pages with a runner that calls each handler at once, so a change shows its effect
 * right away, then fills the servo page's six labels.
 */
#include "tests/editor/EditorFixture.h"

EditorPages::EditorPages()
    : pages(root, [](const std::function<void()>& handler) { handler(); })
    , s(pages.servoControls())
    , c(pages.compactControls())
    , editor(pages.editor())
{
    editor.ppmRangeMoved();
    editor.travelMoved();
    editor.pwmPowerMoved();
    editor.dampingMoved();
    editor.sensitivityMoved();
    editor.neutralMoved();
}
