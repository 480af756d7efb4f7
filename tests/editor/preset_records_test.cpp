#include <ControllerNames.h>
#include <PresetRecords.h>

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kID = 0x524E5654; // 'RNVT'
// 'RNVT' as a little-endian machine writes it.
const std::vector<unsigned char> kIDBytes = {0x54, 0x56, 0x4E, 0x52};

// Values with their little-endian bytes.
struct FloatBytes
{
    float value;
    unsigned char bytes[4];
};
constexpr FloatBytes kFloats[] = {
    {0.0f, {0x00, 0x00, 0x00, 0x00}},
    {0.25f, {0x00, 0x00, 0x80, 0x3E}},
    {0.5f, {0x00, 0x00, 0x00, 0x3F}},
    {1.0f, {0x00, 0x00, 0x80, 0x3F}},
};

const char kLongName[] = "ABCDEFGHIJKLMNOPQRSTUVWX"; // 24 characters: no terminator in the record

presetstruct makePreset(const char* name, int seed)
{
    presetstruct p{};
    std::memcpy(p.name, name, strnlen(name, kPresetNameLen));
    for (int i = 0; i < kNumPresetValues; ++i)
        p.values[i] = kFloats[(i + seed) % 4].value;
    return p;
}

std::vector<unsigned char> expectedPresetBytes(const char* name, int seed)
{
    char field[kPresetNameLen] = {};
    std::memcpy(field, name, strnlen(name, kPresetNameLen));
    std::vector<unsigned char> out(field, field + kPresetNameLen);
    for (int i = 0; i < kNumPresetValues; ++i)
        for (unsigned char b : kFloats[(i + seed) % 4].bytes)
            out.push_back(b);
    return out;
}

template <typename Record> std::vector<unsigned char> bytesOf(const Record& r)
{
    return {r.bytes, r.bytes + sizeof r.bytes};
}

float swappedFloat(float v)
{
    return std::bit_cast<float>(__builtin_bswap32(std::bit_cast<uint32_t>(v)));
}

// The record as a machine of the other byte order writes it.
template <typename Record> void makeForeign(Record& r, size_t firstValue, size_t valueStride, int groups, int perGroup)
{
    mySwapBytes(r.bytes);
    for (int g = 0; g < groups; ++g)
        for (int v = 0; v < perGroup; ++v)
            mySwapBytes(r.bytes + firstValue + valueStride * g + 4 * v);
}

bool sameBits(float a, float b)
{
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

} // namespace

TEST(PresetRecords, PresetFileBytesExactly)
{
    for (const char* name : {kLongName, "Warm"}) {
        presetfilestruct record{};
        writePresetRecord(record, kID, makePreset(name, 1));
        std::vector<unsigned char> expected = kIDBytes;
        expected.push_back(0x21);
        const auto payload = expectedPresetBytes(name, 1);
        expected.insert(expected.end(), payload.begin(), payload.end());
        ASSERT_EQ(expected.size(), 141u);
        EXPECT_EQ(bytesOf(record), expected) << name;
    }
}

TEST(PresetRecords, BankFileBytesExactly)
{
    PresetBankRecords bank;
    for (int i = 0; i < kNumPresets; ++i)
        bank[i] = makePreset(i == 0 ? kLongName : i == 1 ? "Warm" : "P", i);
    bankfilestruct record{};
    writeBankRecord(record, kID, bank);

    std::vector<unsigned char> expected = kIDBytes;
    expected.push_back(0x37);
    for (int i = 0; i < kNumPresets; ++i) {
        ASSERT_EQ(expected.size(), 5u + 136u * i);
        const auto payload = expectedPresetBytes(i == 0 ? kLongName : i == 1 ? "Warm" : "P", i);
        expected.insert(expected.end(), payload.begin(), payload.end());
    }
    ASSERT_EQ(expected.size(), 4765u);
    EXPECT_EQ(bytesOf(record), expected);
    // Record 1's values begin at 29 + 136.
    EXPECT_EQ(record.bytes[29 + 136 + 2], 0x80);
    EXPECT_EQ(record.bytes[29 + 136 + 3], 0x3E);
}

TEST(PresetRecords, MidiRecordBytesAndRoundTrip)
{
    MidiRecordValues values;
    for (int i = 0; i < kNumMidiValues; ++i)
        values[i] = kFloats[i % 4].value;
    midifilestruct record{};
    writeMidiRecord(record, kID, values);
    EXPECT_EQ(std::vector<unsigned char>(record.bytes, record.bytes + 4), kIDBytes);
    EXPECT_EQ(record.bytes[4], 0x0B);
    EXPECT_EQ(std::vector<unsigned char>(record.bytes + 5 + 4 * 3, record.bytes + 5 + 4 * 4),
              std::vector<unsigned char>(kFloats[3].bytes, kFloats[3].bytes + 4));
    EXPECT_EQ(readMidiRecord(record.bytes, kID, false), values);
    EXPECT_FALSE(readMidiRecord(std::span(record.bytes, 116), kID, false));
}

TEST(PresetRecords, RoundTripsKeepNamesAndValues)
{
    presetfilestruct preset{};
    const presetstruct original = makePreset(kLongName, 2);
    writePresetRecord(preset, kID, original);
    const auto back = readPresetRecord(preset.bytes, kID, false);
    ASSERT_TRUE(back);
    EXPECT_EQ(std::memcmp(&*back, &original, sizeof original), 0);

    PresetBankRecords bank;
    for (int i = 0; i < kNumPresets; ++i)
        bank[i] = makePreset(i % 2 ? kLongName : "short", i);
    bankfilestruct bankRecord{};
    writeBankRecord(bankRecord, kID, bank);
    const auto bankBack = readBankRecord(bankRecord.bytes, kID, false);
    ASSERT_TRUE(bankBack);
    EXPECT_EQ(std::memcmp(bankBack->data(), bank.data(), sizeof bank), 0);
}

// Native or foreign record x reversed or not: the values come out byte-reversed
// exactly when one of the two holds.
TEST(PresetRecords, ByteOrderTruthTable)
{
    const presetstruct original = makePreset("Order", 0);
    struct Case
    {
        bool foreign;
        bool reversed;
        bool valuesSwapped;
    } cases[] = {{false, false, false}, {false, true, true}, {true, false, false}, {true, true, true}};
    for (const Case& c : cases) {
        presetfilestruct preset{};
        writePresetRecord(preset, kID, original);
        PresetBankRecords bank;
        bank.fill(original);
        bankfilestruct bankRecord{};
        writeBankRecord(bankRecord, kID, bank);
        if (c.foreign) {
            makeForeign(preset, 29, 0, 1, kNumPresetValues);
            makeForeign(bankRecord, 29, 136, kNumPresets, kNumPresetValues);
        }
        const auto gotPreset = readPresetRecord(preset.bytes, kID, c.reversed);
        const auto gotBank = readBankRecord(bankRecord.bytes, kID, c.reversed);
        ASSERT_TRUE(gotPreset && gotBank);
        EXPECT_EQ(std::string(gotPreset->name, 5), "Order");
        for (int i = 0; i < kNumPresetValues; ++i) {
            const float v = original.values[i];
            const float expected = c.valuesSwapped ? storedParameterValue(swappedFloat(v)) : v;
            EXPECT_TRUE(sameBits(gotPreset->values[i], expected))
                << "foreign " << c.foreign << " reversed " << c.reversed << " value " << i;
            for (int p : {0, 34})
                EXPECT_TRUE(sameBits((*gotBank)[p].values[i], expected)) << "bank record " << p;
        }
    }
}

// Whatever the file's bytes say, the bank gets only values the effect could
// have stored itself.
TEST(PresetRecords, ValuesAreStoredAsTheEffectStoresThem)
{
    struct Case
    {
        uint32_t bits;
        float stored;
    } cases[] = {
        {0x7FC00000, 0.0f},                 // NaN
        {0x47800000, 1.0f},                 // 65536
        {0xBF800000, 0.0f},                 // -1
        {0x7F800000, 1.0f},                 // +inf
        {0x3F000000, 0.5f},
    };
    presetfilestruct preset{};
    writePresetRecord(preset, kID, makePreset("x", 0));
    bankfilestruct bank{};
    PresetBankRecords records{};
    writeBankRecord(bank, kID, records);
    for (const Case& c : cases) {
        std::memcpy(preset.bytes + 29 + 4 * 7, &c.bits, 4);
        std::memcpy(bank.bytes + 29 + 136 * 20 + 4 * 7, &c.bits, 4);
        EXPECT_EQ(readPresetRecord(preset.bytes, kID, false)->values[7], c.stored) << std::hex << c.bits;
        EXPECT_EQ((*readBankRecord(bank.bytes, kID, false))[20].values[7], c.stored) << std::hex << c.bits;
        // The same bits read in the other order.
        const uint32_t swapped = __builtin_bswap32(c.bits);
        std::memcpy(preset.bytes + 29 + 4 * 7, &swapped, 4);
        EXPECT_EQ(readPresetRecord(preset.bytes, kID, true)->values[7], c.stored) << std::hex << c.bits;
    }
}

TEST(PresetRecords, RefusalsSayWhy)
{
    presetfilestruct preset{};
    writePresetRecord(preset, kID, makePreset("x", 0));
    bankfilestruct bank{};
    writeBankRecord(bank, kID, PresetBankRecords{});
    midifilestruct midi{};
    writeMidiRecord(midi, kID, MidiRecordValues{});

    using Bytes = std::vector<unsigned char>;
    const Bytes goodPreset = bytesOf(preset), goodBank = bytesOf(bank), goodMidi = bytesOf(midi);
    auto withByte = [](Bytes b, size_t at, unsigned char v) {
        b[at] = v;
        return b;
    };
    auto resized = [](Bytes b, size_t n) {
        b.resize(n);
        return b;
    };
    struct Case
    {
        const char* what;
        int format; // 0 preset, 1 bank, 2 midi
        Bytes bytes;
        RecordCheck check;
    } cases[] = {
        {"preset", 0, goodPreset, RecordCheck::Accepted},
        {"preset of 140 bytes", 0, resized(goodPreset, 140), RecordCheck::WrongSize},
        {"preset of 142 bytes", 0, resized(goodPreset, 142), RecordCheck::WrongSize},
        {"empty preset", 0, Bytes{}, RecordCheck::WrongSize},
        {"zeroed preset", 0, Bytes(141, 0), RecordCheck::WrongUniqueID},
        {"preset of another effect", 0, withByte(goodPreset, 0, 'X'), RecordCheck::WrongUniqueID},
        {"bank tag in a preset", 0, withByte(goodPreset, 4, 0x37), RecordCheck::WrongTag},
        {"bank", 1, goodBank, RecordCheck::Accepted},
        {"bank of 4764 bytes", 1, resized(goodBank, 4764), RecordCheck::WrongSize},
        {"bank of a preset's size", 1, goodPreset, RecordCheck::WrongSize},
        {"bank of another effect", 1, withByte(goodBank, 3, 0), RecordCheck::WrongUniqueID},
        {"preset tag in a bank", 1, withByte(goodBank, 4, 0x21), RecordCheck::WrongTag},
        {"midi", 2, goodMidi, RecordCheck::Accepted},
        {"preset tag in a midi record", 2, withByte(goodMidi, 4, 0x21), RecordCheck::WrongTag},
    };
    for (const Case& c : cases) {
        for (bool reversed : {false, true}) {
            RecordCheck check = RecordCheck::Accepted;
            bool read = false;
            switch (c.format) {
            case 0: read = readPresetRecord(c.bytes, kID, reversed, &check).has_value(); break;
            case 1: read = readBankRecord(c.bytes, kID, reversed, &check).has_value(); break;
            default: read = readMidiRecord(c.bytes, kID, reversed, &check).has_value(); break;
            }
            EXPECT_EQ(check, c.check) << c.what;
            EXPECT_EQ(read, c.check == RecordCheck::Accepted) << c.what;
        }
    }
}

TEST(ControllerNames, TableAndLookUp)
{
    EXPECT_STREQ(ccnames[0], "bank sel MSB");
    EXPECT_STREQ(ccnames[3], "control 3");
    EXPECT_STREQ(ccnames[65], "porta on/off");
    EXPECT_STREQ(ccnames[102], "control 102");
    EXPECT_STREQ(ccnames[119], "control 119");
    EXPECT_STREQ(ccnames[127], "poly mode on");
    EXPECT_STREQ(ccnames[128], "not assigned");
    EXPECT_STREQ(ccnames[129], "");
    for (const char* name : ccnames)
        EXPECT_LT(std::strlen(name), size_t{kControllerNameSize});

    struct Case
    {
        float value;
        const char* name;
    } cases[] = {
        {0.0f, "bank sel MSB"},
        {0.5f, "porta on/off"},
        {1.0f, ""},
        {128.5f / 130, "not assigned"},
        {-0.5f, "bank sel MSB"},
        {7.0f, ""},
        {std::numeric_limits<float>::quiet_NaN(), "bank sel MSB"},
        {-std::numeric_limits<float>::infinity(), "bank sel MSB"},
    };
    for (const Case& c : cases) {
        char text[kControllerNameSize] = "garbage";
        EXPECT_EQ(convertCC(c.value, text), text);
        EXPECT_STREQ(text, c.name) << c.value;
    }
}
