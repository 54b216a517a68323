#include "tests/editor/EditorFixture.h"

EditorPages::EditorPages()
    : pages(root, [](const std::function<void()>& handler) { handler(); })
    , s(pages.servoControls())
    , c(pages.compactControls())
    , editor(pages.editor())
{
    editor.rztrPPMChange();
    editor.rztrAngleChange();
    editor.rztrPWMChange();
    editor.rztrDampingChange();
    editor.rztrSensiChange();
    editor.rztrNeutralChange();
}
