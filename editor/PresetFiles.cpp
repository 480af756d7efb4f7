// The preset and bank files and their records. Until the files land the
// buttons of the bar reach these and nothing happens.
#include "CPresetSystemEditor.h"

// --- records ------------------------------------------------------------------

void CPresetSystemEditor::BufferToBank(bankfilestruct*, bool) {}
void CPresetSystemEditor::BankToBuffer(bankfilestruct*) {}
void CPresetSystemEditor::BufferToPreset(presetfilestruct*, bool) {}
void CPresetSystemEditor::PresetToBuffer(presetfilestruct*) {}
void CPresetSystemEditor::BufferToMidi(midifilestruct*, bool) {}
void CPresetSystemEditor::MidiToBuffer(midifilestruct*) {}

// --- files ----------------------------------------------------------------------

void CPresetSystemEditor::saveBank() {}
void CPresetSystemEditor::savePreset() {}
void CPresetSystemEditor::loadBank(bool) {}
void CPresetSystemEditor::loadPreset(bool) {}
void CPresetSystemEditor::loadMidi(bool) {}
void CPresetSystemEditor::saveMidi() {}
void CPresetSystemEditor::saveDefaultMidi() {}
void CPresetSystemEditor::loadDefaultMidi() {}
