// The presets the bank starts with.
#pragma once

#include <cstddef>

constexpr int kFactoryPresetCount = 35;
// Values 0 to 15 are the named parameters; a preset record holds 28 (16 to 27
// are reserved and start at 0).
constexpr int kFactoryValueCount = 16;
constexpr int kPresetRecordValueCount = 28;
// A record's name has no terminator when all its bytes are used.
constexpr std::size_t kPresetRecordNameSize = 24;

struct FactoryPreset {
    const char* name;
    float values[kFactoryValueCount];
};

extern const FactoryPreset kFactoryPresets[kFactoryPresetCount];

// Writes factory preset `slot` into one record: the name followed by zero bytes
// up to its 24 bytes, values 0 to 15 from the table and 16 to 27 as 0. A slot
// outside 0..34 writes nothing and gives false.
bool fillFactoryPreset(int slot, char (&name)[kPresetRecordNameSize],
                       float (&values)[kPresetRecordValueCount]);
