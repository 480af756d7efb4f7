#include "PresetRecords.h"

#include <cstring>

namespace {

void putWord(unsigned char* at, uint32_t word)
{
    std::memcpy(at, &word, 4);
}

uint32_t getWord(const unsigned char* at)
{
    uint32_t word;
    std::memcpy(&word, at, 4);
    return word;
}

void putHeader(unsigned char* record, uint32_t uniqueID, uint8_t tag)
{
    putWord(record, uniqueID);
    record[kRecordTagOffset] = tag;
}

void putFloats(unsigned char* at, const float* values, int count)
{
    std::memcpy(at, values, static_cast<size_t>(count) * 4);
}

void getFloats(const unsigned char* at, float* values, int count, bool swap)
{
    std::memcpy(values, at, static_cast<size_t>(count) * 4);
    if (swap)
        for (int i = 0; i < count; ++i)
            mySwapBytes(&values[i]);
}

void putPreset(unsigned char* at, const presetstruct& preset)
{
    std::memcpy(at, preset.name, kPresetNameLen);
    putFloats(at + kPresetNameLen, preset.values, kNumPresetValues);
}

presetstruct getPreset(const unsigned char* at, bool swap)
{
    presetstruct preset;
    std::memcpy(preset.name, at, kPresetNameLen);
    getFloats(at + kPresetNameLen, preset.values, kNumPresetValues, swap);
    for (float& value : preset.values)
        value = storedParameterValue(value);
    return preset;
}

// Size, unique ID and tag; answers whether the values need their bytes reversed.
std::optional<bool> checkRecord(std::span<const unsigned char> bytes, size_t size, uint8_t tag, uint32_t uniqueID,
                                bool reversed, RecordCheck* check)
{
    RecordCheck dummy;
    RecordCheck& result = check ? *check : dummy;
    if (bytes.size() != size) {
        result = RecordCheck::WrongSize;
        return std::nullopt;
    }
    uint32_t swappedID = uniqueID;
    mySwapBytes(&swappedID);
    const uint32_t stored = getWord(bytes.data());
    bool foreign;
    if (stored == swappedID)
        foreign = true;
    else if (stored == uniqueID)
        foreign = false;
    else {
        result = RecordCheck::WrongUniqueID;
        return std::nullopt;
    }
    if (bytes[kRecordTagOffset] != tag) {
        result = RecordCheck::WrongTag;
        return std::nullopt;
    }
    result = RecordCheck::Accepted;
    return foreign != reversed;
}

} // namespace

void writePresetRecord(presetfilestruct& record, uint32_t uniqueID, const presetstruct& preset)
{
    putHeader(record.bytes, uniqueID, kPresetFileTag);
    putPreset(record.bytes + kRecordPayloadOffset, preset);
}

void writeBankRecord(bankfilestruct& record, uint32_t uniqueID, std::span<const presetstruct, kNumPresets> bank)
{
    putHeader(record.bytes, uniqueID, kBankFileTag);
    for (int i = 0; i < kNumPresets; ++i)
        putPreset(record.bytes + kRecordPayloadOffset + kPresetRecordBytes * i, bank[i]);
}

void writeMidiRecord(midifilestruct& record, uint32_t uniqueID, const MidiRecordValues& values)
{
    putHeader(record.bytes, uniqueID, kMidiFileTag);
    putFloats(record.bytes + kRecordPayloadOffset, values.data(), kNumMidiValues);
}

std::optional<presetstruct> readPresetRecord(std::span<const unsigned char> bytes, uint32_t uniqueID, bool reversed,
                                             RecordCheck* check)
{
    const auto swap = checkRecord(bytes, kPresetFileSize, kPresetFileTag, uniqueID, reversed, check);
    if (!swap)
        return std::nullopt;
    return getPreset(bytes.data() + kRecordPayloadOffset, *swap);
}

std::optional<PresetBankRecords> readBankRecord(std::span<const unsigned char> bytes, uint32_t uniqueID,
                                                bool reversed, RecordCheck* check)
{
    const auto swap = checkRecord(bytes, kBankFileSize, kBankFileTag, uniqueID, reversed, check);
    if (!swap)
        return std::nullopt;
    PresetBankRecords bank;
    for (int i = 0; i < kNumPresets; ++i)
        bank[i] = getPreset(bytes.data() + kRecordPayloadOffset + kPresetRecordBytes * i, *swap);
    return bank;
}

std::optional<MidiRecordValues> readMidiRecord(std::span<const unsigned char> bytes, uint32_t uniqueID, bool reversed,
                                               RecordCheck* check)
{
    const auto swap = checkRecord(bytes, kMidiFileSize, kMidiFileTag, uniqueID, reversed, check);
    if (!swap)
        return std::nullopt;
    MidiRecordValues values;
    getFloats(bytes.data() + kRecordPayloadOffset, values.data(), kNumMidiValues, *swap);
    return values;
}
