/*
 * Builds a ParamEditor from the controls of the servo page and of the compact page.
 * ShowServoParams and ShowCompactParams take a parameter block to show, the Store methods take one
 * to write into, and the remaining methods answer changes and clicks of single controls.
 */
#include "params/ParamEditor.h"

ParamEditor::ParamEditor(const ServoPageControls& servo, const CompactPageControls& compact)
    : s_(servo)
    , c_(compact)
{
}

void ParamEditor::ShowServoParams(const ParamBlockBytes&) {}
void ParamEditor::StoreServoParams(ParamBlockBytes&) {}
void ParamEditor::ShowCompactParams(const ParamBlockBytes&) {}
void ParamEditor::StoreCompactParams(ParamBlockBytes&) {}
void ParamEditor::rztrPPMChange() {}
void ParamEditor::rztrAngleChange() {}
void ParamEditor::rztrNeutralChange() {}
void ParamEditor::rztrPWMChange() {}
void ParamEditor::rztrDampingChange() {}
void ParamEditor::rztrSensiChange() {}
void ParamEditor::rztr2Change() {}
void ParamEditor::rztr3Change() {}
void ParamEditor::ckNBClick() {}
void ParamEditor::ckSSRClick() {}
void ParamEditor::ckOLproClick() {}
