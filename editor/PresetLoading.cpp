#include "PresetLoading.h"

#include "CPresetSystemEffect.h"

#include <cstring>

void terminatedName(const presetstruct& preset, char (&name)[kPresetNameLen + 1])
{
    std::memcpy(name, preset.name, kPresetNameLen);
    name[kPresetNameLen] = 0;
}

bool presetRecordFromEffect(CPresetSystemEffect& effect, presetfilestruct& record)
{
    presetstruct* bank = effect.getPresetBank();
    if (!bank)
        return false;
    writePresetRecord(record, static_cast<uint32_t>(effect.getUniqueID()), bank[effect.getPresetNo()]);
    return true;
}

bool bankRecordFromEffect(CPresetSystemEffect& effect, bankfilestruct& record)
{
    presetstruct* bank = effect.getPresetBank();
    if (!bank)
        return false;
    writeBankRecord(record, static_cast<uint32_t>(effect.getUniqueID()),
                    std::span<const presetstruct, kNumPresets>(bank, kNumPresets));
    return true;
}

bool loadPresetIntoEffect(CPresetSystemEffect& effect, std::span<const unsigned char> bytes, bool reversed,
                          char (&name)[kPresetNameLen + 1])
{
    presetstruct* bank = effect.getPresetBank();
    if (!bank)
        return false;
    const auto preset = readPresetRecord(bytes, static_cast<uint32_t>(effect.getUniqueID()), reversed);
    if (!preset)
        return false;
    const int64_t current = effect.getPresetNo();
    bank[current] = *preset;
    terminatedName(*preset, name);
    effect.setPresetName(name);
    effect.setPresetNo(current);
    return true;
}

bool loadBankIntoEffect(CPresetSystemEffect& effect, std::span<const unsigned char> bytes, bool reversed)
{
    presetstruct* bank = effect.getPresetBank();
    if (!bank)
        return false;
    const auto records = readBankRecord(bytes, static_cast<uint32_t>(effect.getUniqueID()), reversed);
    if (!records)
        return false;
    std::memcpy(bank, records->data(), sizeof *records);
    effect.setPresetNo(0);
    return true;
}
