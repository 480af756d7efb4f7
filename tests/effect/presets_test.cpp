#include "Glowmere2.h"
#include "factory_presets.h"
#include "fakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

namespace {

class PresetsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeEditor::clear();
        effect = std::make_unique<Glowmere2>(FakeHost::callback, Glowmere2Parts{FakeEditor::make});
    }

    std::string display(VstInt32 index)
    {
        char text[64] = {};
        effect->getParameterDisplay(index, text);
        return text;
    }

    ScopedFakeHost host;
    std::unique_ptr<Glowmere2> effect;
};

} // namespace

TEST_F(PresetsTest, TheBankStartsWithTheFactoryPresets)
{
    const presetstruct* bank = effect->getPresetBank();
    for (int slot = 0; slot < kNumPresets; ++slot) {
        SCOPED_TRACE(slot);
        char name[kPresetNameLen];
        float values[kNumPresetValues];
        ASSERT_TRUE(fillFactoryPreset(slot, name, values));
        EXPECT_EQ(std::memcmp(bank[slot].name, name, sizeof name), 0);
        EXPECT_EQ(std::memcmp(bank[slot].values, values, sizeof values), 0);
        EXPECT_EQ(std::strncmp(bank[slot].name, kFactoryPresets[slot].name, kPresetNameLen), 0);
        for (int i = 16; i < kNumPresetValues; ++i)
            EXPECT_EQ(bank[slot].values[i], 0.0f) << i;
    }
    // 22 of the 24 name bytes, the rest zero.
    for (int slot : {14, 15, 16}) {
        EXPECT_EQ(std::strlen(bank[slot].name), 22u);
        EXPECT_EQ(bank[slot].name[22], 0);
        EXPECT_EQ(bank[slot].name[23], 0);
    }
}

TEST_F(PresetsTest, PresetZeroIsAppliedAtConstruction)
{
    EXPECT_EQ(effect->getPresetNo(), 0);
    EXPECT_EQ(effect->getParameter(4), 0.2f);
    EXPECT_EQ(display(5), "valve1");
    EXPECT_EQ(effect->getParameter(0), 1.0f);
    for (VstInt32 i = 0; i < kNumPresetValues; ++i)
        EXPECT_EQ(effect->getParameter(i), effect->getPresetBank()[0].values[i]) << i;
    // The derived values follow the preset, not the constructor's placeholders.
    EXPECT_EQ(effect->drive.load(), double(0.2f) * double(0.2f) * 31.0 + 1.0);
    EXPECT_EQ(effect->shapeIndex.load(), 1.0);
    EXPECT_EQ(effect->lowFreqHz.load(), 162.5);
    EXPECT_EQ(effect->highFreqHz.load(), 4500.0);
    EXPECT_EQ(effect->lowOnActive.load(), 0.0);
    EXPECT_EQ(effect->prePostActive.load(), 1.0);
    EXPECT_NE(effect->bandFilter[0].a.load(), 0.0);
    EXPECT_NE(effect->bandFilter[9].a.load(), 0.0);
    // 31 and 32 belong to no preset.
    EXPECT_EQ(effect->getParameter(31), 0.5f);
    EXPECT_EQ(effect->param32Active.load(), 0.0);
}

TEST_F(PresetsTest, SelectingAPresetAppliesAllItsValues)
{
    for (int slot = kNumPresets - 1; slot >= 0; --slot) {
        effect->setPresetNo(slot);
        for (VstInt32 i = 0; i < kNumPresetValues; ++i)
            EXPECT_EQ(effect->getParameter(i), effect->getPresetBank()[slot].values[i]) << slot << " " << i;
    }
}

// What a selection records of each of its writes: the value as the host
// reads it back (a stored value out of range, or no number, clamped), and
// whether it differs from what the parameter held just before that write.
TEST_F(PresetsTest, SelectingAPresetRecordsWhatEachWriteChanged)
{
    effect->setPresetNo(1);
    effect->setParameter(21, 0.5f);
    // "preamp1" differs from "Default" only in its saturation; two reserved
    // values of its record are made out of range.
    effect->setPresetValue(2, 20, 1.5f);
    effect->setPresetValue(2, 21, std::nanf(""));
    PresetApply applied;
    applied.fill({-1.0f, true});
    effect->selectPreset(2, &applied);
    EXPECT_EQ(effect->getPresetNo(), 2);
    for (VstInt32 i = 0; i < kNumPresetValues; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(applied[i].value, effect->getParameter(i));
        EXPECT_EQ(applied[i].changed, i == 4 || i == 20 || i == 21);
    }
    EXPECT_EQ(applied[4].value, 0.75f);
    EXPECT_EQ(applied[20].value, 1.0f);
    EXPECT_EQ(applied[21].value, 0.0f);

    // Applied again, nothing changes; a selection asks for the display update
    // with a record as without one.
    host.opcodes.clear();
    effect->selectPreset(2, &applied);
    for (const AppliedValue& a : applied)
        EXPECT_FALSE(a.changed);
    EXPECT_EQ(host.count(audioMasterUpdateDisplay), 1);
}

TEST_F(PresetsTest, ShapeIndicesOfTheLastPresets)
{
    struct Case
    {
        int slot;
        double shape;
        const char* text;
        float mix;
    };
    for (const Case& c : {Case{32, 7, "digital", 1.0f}, Case{33, 6, "tape3", 0.75f}, Case{34, 3, "valve3", 0.8f},
                          Case{23, 0, "none", 1.0f}}) {
        effect->setPresetNo(c.slot);
        EXPECT_EQ(effect->shapeIndex.load(), c.shape) << c.slot;
        EXPECT_EQ(display(5), c.text) << c.slot;
        EXPECT_EQ(effect->getParameter(2), c.mix) << c.slot;
    }
}
