// Records into and out of the effect's bank: what the preset and bank files,
// the stored defaults and the memories do to the effect, apart from the
// preset bar that shows it.
#pragma once

#include "PresetRecords.h"

#include <span>

class CPresetSystemEffect;

// The record of the current preset, or of the whole bank; false (record
// untouched) when the effect has no bank.
bool presetRecordFromEffect(CPresetSystemEffect& effect, presetfilestruct& record);
bool bankRecordFromEffect(CPresetSystemEffect& effect, bankfilestruct& record);

// Checks the bytes first (size, unique ID, tag): a refused record changes
// nothing at all. An accepted preset replaces the current preset's name and
// values and re-selects it, which applies them; name receives the name,
// terminated after 24 bytes, for the preset bar. `applied`, where given,
// receives what the apply wrote (CPresetSystemEffect::selectPreset). Name
// and values are in the record and applied before the host is told of the
// load, whatever it does when it is.
bool loadPresetIntoEffect(CPresetSystemEffect& effect, std::span<const unsigned char> bytes, bool reversed,
                          char (&name)[kPresetNameLen + 1], PresetApply* applied = nullptr);
// An accepted bank replaces all 35 records and selects preset 0.
bool loadBankIntoEffect(CPresetSystemEffect& effect, std::span<const unsigned char> bytes, bool reversed,
                        PresetApply* applied = nullptr);

// A record's name as a string: its 24 bytes, terminated after them.
void terminatedName(const presetstruct& preset, char (&name)[kPresetNameLen + 1]);
