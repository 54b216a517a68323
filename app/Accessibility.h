#pragma once

struct ParamPageControls;

// Lets screen readers read the pages' controls as the user sees them, from the description of the
// settings: each slider gives its value, range and step in the unit its label shows (a slider of
// named levels its level's number among them and the level's name as its text), each spin edit
// its value as its field shows it and a range that holds it, the lost-PPM list is named by what
// it sets, and the support badge is a link. These interfaces take the place of Qt's own, which
// would give a slider's raw position.
void ExposeToScreenReaders(const ParamPageControls& ui);
