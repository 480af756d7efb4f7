// The records of the preset and bank files (and of the stored defaults and
// memories), and the one checking reader per format.
//
// The records are packed: the 32-bit words after the tag byte are not
// aligned, so each record is kept as its bytes and every field is read and
// written through a byte copy. Words are in the byte order of the machine that
// wrote the record; a reader tells the other order by the unique ID.
#pragma once

#include "CPresetSystemEffect.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

inline constexpr size_t kPresetFileSize = 141;
inline constexpr size_t kBankFileSize = 4765;
inline constexpr size_t kMidiFileSize = 117;

inline constexpr uint8_t kPresetFileTag = 0x21;
inline constexpr uint8_t kBankFileTag = 0x37;
inline constexpr uint8_t kMidiFileTag = 0x0B;

// Field offsets: unique ID at 0, tag at 4, then the payload.
inline constexpr size_t kRecordTagOffset = 4;
inline constexpr size_t kRecordPayloadOffset = 5;
inline constexpr size_t kPresetRecordBytes = kPresetNameLen + kNumPresetValues * 4; // 136
inline constexpr int kNumMidiValues = 28;
// The MIDI record carries the effect's parameter indices 28 to 55.
inline constexpr int kFirstMidiParam = 28;

// One preset: unique ID, tag 0x21, the name (24 bytes), 28 floats.
struct presetfilestruct
{
    unsigned char bytes[kPresetFileSize];
};
// The bank: unique ID, tag 0x37, 35 records of name and 28 floats.
struct bankfilestruct
{
    unsigned char bytes[kBankFileSize];
};
// MIDI assignments: unique ID, tag 0x0B, 28 floats. No file of ours holds one.
struct midifilestruct
{
    unsigned char bytes[kMidiFileSize];
};
static_assert(sizeof(presetfilestruct) == kPresetFileSize && sizeof(bankfilestruct) == kBankFileSize &&
              sizeof(midifilestruct) == kMidiFileSize);
static_assert(kRecordPayloadOffset + kPresetRecordBytes == kPresetFileSize);
static_assert(kRecordPayloadOffset + kNumPresets * kPresetRecordBytes == kBankFileSize);
static_assert(kRecordPayloadOffset + kNumMidiValues * 4 == kMidiFileSize);

using PresetBankRecords = std::array<presetstruct, kNumPresets>;
using MidiRecordValues = std::array<float, kNumMidiValues>;

// --- writers: fill the fields of the record, in this machine's byte order, and
// touch nothing else (callers zero the record first) ---------------------------------
void writePresetRecord(presetfilestruct& record, uint32_t uniqueID, const presetstruct& preset);
void writeBankRecord(bankfilestruct& record, uint32_t uniqueID, std::span<const presetstruct, kNumPresets> bank);
void writeMidiRecord(midifilestruct& record, uint32_t uniqueID, const MidiRecordValues& values);

// --- readers -----------------------------------------------------------------------------
// Each takes exactly the bytes of one record. Nothing comes back for a record
// of another size, a unique ID that is neither uniqueID nor its byte-reversed
// form, or the wrong tag. Values are byte-reversed when exactly one holds: the
// record was written in the other byte order, or the caller asks for reversed.
// Names come back as stored.
enum class RecordCheck
{
    Accepted,
    WrongSize,
    WrongUniqueID,
    WrongTag,
};

// Preset and bank values come back as the effect stores a parameter: NaN as
// 0, the rest clamped to 0..1, so no damaged file puts a value into the bank
// that the effect itself could never have written.
std::optional<presetstruct> readPresetRecord(std::span<const unsigned char> bytes, uint32_t uniqueID, bool reversed,
                                             RecordCheck* check = nullptr);
std::optional<PresetBankRecords> readBankRecord(std::span<const unsigned char> bytes, uint32_t uniqueID,
                                                bool reversed, RecordCheck* check = nullptr);
// MIDI values come back as stored; setParameter sees to them.
std::optional<MidiRecordValues> readMidiRecord(std::span<const unsigned char> bytes, uint32_t uniqueID, bool reversed,
                                               RecordCheck* check = nullptr);
