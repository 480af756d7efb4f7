// What the user's preferences keep of the preset system: the default bank
// and preset, the memories A and B, and the folders and names of the last
// files. Until the store lands nothing is kept.
#include "CPresetSystemEditor.h"

void CPresetSystemEditor::loadDefaults()
{
    loadDefaultBank();
    loadDefaultPreset();
    recallPathsAndFilenames();
}

void CPresetSystemEditor::saveDefaultBank() {}
void CPresetSystemEditor::saveDefaultPreset() {}
void CPresetSystemEditor::loadDefaultBank() {}
void CPresetSystemEditor::loadDefaultPreset() {}
void CPresetSystemEditor::resetDefaultBank() {}
void CPresetSystemEditor::resetDefaultPreset() {}
void CPresetSystemEditor::resetDefaultMidi() {}
void CPresetSystemEditor::storeA() {}
void CPresetSystemEditor::storeB() {}
void CPresetSystemEditor::recallA() {}
void CPresetSystemEditor::recallB() {}
void CPresetSystemEditor::storePathsAndFilenames() {}
void CPresetSystemEditor::recallPathsAndFilenames() {}
