#include <Glowmere2.h>
#include <PresetLoading.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// What a load may change: the bank, the current preset, the applied values.
struct EffectState
{
    Bytes chunk;
    std::vector<float> parameters;
    bool operator==(const EffectState&) const = default;
};

EffectState stateOf(Glowmere2& effect)
{
    void* data = nullptr;
    const VstInt32 size = effect.getChunk(&data, false);
    EffectState s{Bytes(static_cast<unsigned char*>(data), static_cast<unsigned char*>(data) + size), {}};
    for (int i = 0; i < kNumPresetValues; ++i)
        s.parameters.push_back(effect.getParameter(i));
    return s;
}

template <typename Record> Bytes bytesOf(const Record& r)
{
    return {r.bytes, r.bytes + sizeof r.bytes};
}

class PresetLoadingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(effect.isComplete());
        effect.setPresetNo(3);
    }

    Glowmere2 effect{nullptr};
};

} // namespace

TEST_F(PresetLoadingTest, PresetRoundTripRestoresTheCurrentPreset)
{
    presetfilestruct record{};
    ASSERT_TRUE(presetRecordFromEffect(effect, record));
    const EffectState saved = stateOf(effect);

    effect.setPresetName("Changed");
    effect.setParameter(5, 0.123f);
    char name[kPresetNameLen + 1];
    ASSERT_TRUE(loadPresetIntoEffect(effect, bytesOf(record), false, name));
    EXPECT_EQ(stateOf(effect), saved);
    EXPECT_EQ(std::memcmp(name, effect.getPresetBank()[3].name, kPresetNameLen), 0);
    EXPECT_EQ(name[kPresetNameLen], 0);
}

TEST_F(PresetLoadingTest, PresetGoesIntoTheCurrentRecordAndIsApplied)
{
    effect.setPresetNo(8);
    presetfilestruct record{};
    ASSERT_TRUE(presetRecordFromEffect(effect, record));
    effect.setPresetNo(9);
    char name[kPresetNameLen + 1];
    ASSERT_TRUE(loadPresetIntoEffect(effect, bytesOf(record), false, name));
    EXPECT_EQ(effect.getPresetNo(), 9);
    EXPECT_EQ(std::memcmp(&effect.getPresetBank()[9], &effect.getPresetBank()[8], sizeof(presetstruct)), 0);
    for (int i = 0; i < kNumPresetValues; ++i)
        EXPECT_EQ(effect.getParameter(i), effect.getPresetBank()[8].values[i]) << i;
}

TEST_F(PresetLoadingTest, BankRoundTripSelectsPresetZero)
{
    bankfilestruct record{};
    ASSERT_TRUE(bankRecordFromEffect(effect, record));
    std::vector<presetstruct> saved(effect.getPresetBank(), effect.getPresetBank() + kNumPresets);
    for (int p = 0; p < kNumPresets; ++p) {
        effect.setPresetNo(p);
        effect.setPresetName("gone");
        effect.setParameter(1, 0.0f);
    }
    ASSERT_TRUE(loadBankIntoEffect(effect, bytesOf(record), false));
    EXPECT_EQ(effect.getPresetNo(), 0);
    EXPECT_EQ(std::memcmp(effect.getPresetBank(), saved.data(), sizeof(presetstruct) * kNumPresets), 0);
    for (int i = 0; i < kNumPresetValues; ++i)
        EXPECT_EQ(effect.getParameter(i), saved[0].values[i]) << i;
}

// Nothing moves for a refused file: not the bank, not the current preset (a
// bank is not switched to preset 0 first), not the applied values.
TEST_F(PresetLoadingTest, RefusedRecordsChangeNothing)
{
    presetfilestruct preset{};
    ASSERT_TRUE(presetRecordFromEffect(effect, preset));
    bankfilestruct bank{};
    ASSERT_TRUE(bankRecordFromEffect(effect, bank));
    effect.setPresetName("Before");
    effect.setParameter(2, 0.77f);

    Bytes presetTag = bytesOf(preset), bankTag = bytesOf(bank), foreignID = bytesOf(preset);
    presetTag[4] = 0x37;
    bankTag[4] = 0x21;
    foreignID[1] ^= 0xFF;
    Bytes shortBank = bytesOf(bank);
    shortBank.pop_back();
    const struct
    {
        const char* what;
        bool isBank;
        Bytes bytes;
    } cases[] = {
        {"zeroed preset", false, Bytes(kPresetFileSize, 0)},
        {"preset with a bank tag", false, presetTag},
        {"preset of another effect", false, foreignID},
        {"bank given to the preset reader", false, bytesOf(bank)},
        {"zeroed bank", true, Bytes(kBankFileSize, 0)},
        {"bank with a preset tag", true, bankTag},
        {"bank one byte short", true, shortBank},
    };
    const EffectState before = stateOf(effect);
    for (const auto& c : cases) {
        for (bool reversed : {false, true}) {
            char name[kPresetNameLen + 1] = "untouched";
            const bool loaded = c.isBank ? loadBankIntoEffect(effect, c.bytes, reversed)
                                         : loadPresetIntoEffect(effect, c.bytes, reversed, name);
            EXPECT_FALSE(loaded) << c.what;
            EXPECT_EQ(stateOf(effect), before) << c.what;
            EXPECT_EQ(effect.getPresetNo(), 3) << c.what;
            EXPECT_STREQ(name, "untouched") << c.what;
        }
    }
}

// Records 1 to 34 are not applied on loading, yet reach the host's chunk,
// later bank files and the stored default: they are stored as the effect
// would store them.
TEST_F(PresetLoadingTest, EveryBankRecordIsStoredAsTheEffectStoresValues)
{
    bankfilestruct record{};
    ASSERT_TRUE(bankRecordFromEffect(effect, record));
    const uint32_t nan = 0x7FC00000, huge = 0x47800000;
    std::memcpy(record.bytes + 29 + 136 * 20 + 4 * 6, &nan, 4);
    std::memcpy(record.bytes + 29 + 136 * 34 + 4 * 27, &huge, 4);
    ASSERT_TRUE(loadBankIntoEffect(effect, bytesOf(record), false));
    EXPECT_EQ(effect.getPresetBank()[20].values[6], 0.0f);
    EXPECT_EQ(effect.getPresetBank()[34].values[27], 1.0f);

    // Read in the reversed order, every factory value turns into some other
    // float; none of them may be NaN or outside 0..1.
    ASSERT_TRUE(bankRecordFromEffect(effect, record));
    ASSERT_TRUE(loadBankIntoEffect(effect, bytesOf(record), true));
    for (int p = 0; p < kNumPresets; ++p)
        for (float v : effect.getPresetBank()[p].values)
            EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << p;
}
