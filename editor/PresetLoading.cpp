#include "PresetLoading.h"

#include "CPresetSystemEffect.h"

#include <algorithm>
#include <cstring>

void terminatedName(const presetstruct& preset, char (&name)[kPresetNameLen + 1])
{
    std::memcpy(name, preset.name, kPresetNameLen);
    name[kPresetNameLen] = 0;
}

bool presetRecordFromEffect(CPresetSystemEffect& effect, presetfilestruct& record)
{
    if (!effect.getPresetBank())
        return false;
    presetstruct preset;
    effect.copyPresetTo(effect.getPresetNo(), preset);
    writePresetRecord(record, static_cast<uint32_t>(effect.getUniqueID()), preset);
    return true;
}

bool bankRecordFromEffect(CPresetSystemEffect& effect, bankfilestruct& record)
{
    if (!effect.getPresetBank())
        return false;
    presetstruct bank[kNumPresets];
    effect.copyBankTo(bank);
    writeBankRecord(record, static_cast<uint32_t>(effect.getUniqueID()), bank);
    return true;
}

bool loadPresetIntoEffect(CPresetSystemEffect& effect, std::span<const unsigned char> bytes, bool reversed,
                          char (&name)[kPresetNameLen + 1], PresetApply* applied)
{
    if (!effect.getPresetBank())
        return false;
    auto preset = readPresetRecord(bytes, static_cast<uint32_t>(effect.getUniqueID()), reversed);
    if (!preset)
        return false;
    // The record takes the name as a rename stores it (nothing after its
    // end), and the values are applied, before the host hears of either: a
    // host may do anything from inside the display update it is asked for,
    // close the editor that loads among it, and the load must be whole then.
    terminatedName(*preset, name);
    std::fill(preset->name + std::strlen(name), preset->name + kPresetNameLen, '\0');
    const int64_t current = effect.getPresetNo();
    effect.copyPresetFrom(current, *preset);
    effect.selectPreset(current, applied);
    effect.setPresetName(name);
    return true;
}

bool loadBankIntoEffect(CPresetSystemEffect& effect, std::span<const unsigned char> bytes, bool reversed,
                        PresetApply* applied)
{
    if (!effect.getPresetBank())
        return false;
    const auto records = readBankRecord(bytes, static_cast<uint32_t>(effect.getUniqueID()), reversed);
    if (!records)
        return false;
    effect.copyBankFrom(records->data());
    effect.selectPreset(0, applied);
    return true;
}
