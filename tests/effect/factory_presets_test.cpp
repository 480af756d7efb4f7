#include "factory_presets.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A second transcription of the factory table, one line per parameter across
// the 35 slots, so that a cell typed into the wrong row or column shows up.
const char* const kNames[kFactoryPresetCount] = {
    "Current",
    "Default",
    "preamp1",
    "preamp2",
    "mix1",
    "mix2",
    "mix3",
    "mix4",
    "mastering1",
    "mastering2",
    "mastering3",
    "mastering4",
    "mastering5",
    "mastering6",
    "mastering tape boost 1",
    "mastering tape boost 2",
    "mastering tape boost 3",
    "hot valve1",
    "hot valve2",
    "hot valve3",
    "hot tape1",
    "hot tape2",
    "hot tape3",
    "contour1",
    "contour2",
    "big bass1",
    "big bass2",
    "bottom end 1",
    "bottom end 2",
    "bottom end 3",
    "loop1",
    "loop2",
    "digital",
    "Fat Kick - QVR",
    "Warm Snare - QVR",
};

const char* const kColumns[kFactoryValueCount] = {
    "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1",
    "0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.35 0.1 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5",
    "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 0.75 0.8",
    "0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.47 0.49 0.49 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5",
    "0.2 0.2 0.75 0.35 0.2 0.3 0.3 0.35 0.5 0.3 0.32 0.25 0.22 0.22 0.33 0.15 0.2 1 0.875 0.75 0.4 0.4 0.4 0 0 0.6 0.65 0 0 0 1 0.75 0.5 0.35 0.75",
    "0.142857 0.142857 0.142857 0.571429 0.714286 0.571429 0.571429 0.571429 0.142857 0.142857 0.142857 0.571429 0.571429 0.571429 0.571429 0.857143 0.857143 0.142857 0.285714 0.428571 0.571429 0.714286 0.857143 0 0 0.285714 0.714286 0 0 0 0.428571 0.714286 1 0.857 0.428571",
    "0 0 0 0 1 1 1 1 0 1 1 0 1 1 1 1 1 0 0 0 0 0 0 1 1 1 1 1 1 1 1 1 0 1 1",
    "0.5 0.5 0.5 0.5 0.5 0.38 0.42 0.77 0.5 0.33 0.66 0.5 0.33 0.66 0.33 0.33 0.19 0.5 0.5 0.5 0.5 0.5 0.5 0.33 0.4 0.6 0.6 0.31 0.28 0.16 0.6 1 0.5 0.3333 0.667",
    "0 0 0 0 0.09 0.11 0.16 0.11 0 0.33 0.06 0 0.35 0.1 0.1 0.1 0.15 0 0 0 0 0 0 0.66 0.5 0.2 0.2 0.15 0.12 0.16 0.16 0.16 0 0.25 0.25",
    "0.5 0.5 0.5 0.5 0.42 0.5 0.5 0.4 0.5 0.4 0.5 0.5 0.35 0.5 0.52 0.48 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.5 0.6 0.65 0.4 0.22 0.5 0.5625 0.583333",
    "0 0 0 0 1 1 1 1 0 1 1 0 1 1 1 1 1 0 0 0 0 0 0 1 1 0 0 0 0 0 1 1 0 1 1",
    "0.5 0.5 0.5 0.5 0.14 0.6 0.66 0.18 0.5 0.5 0.16 0.5 0.5 0.166 1 1 1 0.5 0.5 0.5 0.5 0.5 0.5 0.33 0.17 0.5 0.5 0.5 0.5 0.5 0 0 0.5 0 0.25",
    "0 0 0 0 0.35 0.37 0.5 0.43 0 0.25 0.2 0 0.39 0.25 0.2 0.2 0.2 0 0 0 0 0 0 0.5 0.5 0 0 0 0 0 0.5 0.5 0 0.6 0.6",
    "0.5 0.5 0.5 0.5 0.62 0.7 0.5 0.71 0.5 0.6 0.55 0.5 0.66 0.6 0.62 0.6 0.54 0.5 0.5 0.5 0.5 0.5 0.5 1 1 0.5 0.5 0.5 0.5 0.5 1 0.83 0.5 0.3333 0.60417",
    "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0",
    "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1",
};

std::vector<float> column(int parameter)
{
    std::vector<float> values;
    std::istringstream in(kColumns[parameter]);
    std::string word;
    while (in >> word)
        values.push_back(std::strtof(word.c_str(), nullptr));
    return values;
}

// The curve index a shape value selects: trunc(v * 7 + 0.5).
int shapeIndex(float v) { return static_cast<int>(static_cast<double>(v) * 7.0 + 0.5); }

TEST(FactoryPresets, EveryNameAndValueMatchesTheSecondTranscription)
{
    for (int p = 0; p < kFactoryValueCount; ++p) {
        const std::vector<float> expected = column(p);
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(kFactoryPresetCount)) << "parameter " << p;
        for (int slot = 0; slot < kFactoryPresetCount; ++slot)
            EXPECT_EQ(kFactoryPresets[slot].values[p], expected[slot]) << "slot " << slot << " parameter " << p;
    }
    for (int slot = 0; slot < kFactoryPresetCount; ++slot)
        EXPECT_STREQ(kFactoryPresets[slot].name, kNames[slot]) << "slot " << slot;
}

TEST(FactoryPresets, TableInvariants)
{
    for (int slot = 0; slot < kFactoryPresetCount; ++slot) {
        const float* v = kFactoryPresets[slot].values;
        EXPECT_EQ(v[0], 1.0f) << "process on, slot " << slot;
        EXPECT_EQ(v[14], 0.0f) << "outSaturation off, slot " << slot;
        EXPECT_EQ(v[15], 1.0f) << "meters read the output, slot " << slot;
        for (int p = 0; p < kFactoryValueCount; ++p) {
            EXPECT_GE(v[p], 0.0f);
            EXPECT_LE(v[p], 1.0f);
        }
        EXPECT_LE(std::strlen(kFactoryPresets[slot].name), kPresetRecordNameSize);
    }
    for (int p = 0; p < kFactoryValueCount; ++p)
        EXPECT_EQ(kFactoryPresets[0].values[p], kFactoryPresets[1].values[p]) << "parameter " << p;

    // Every value is the float nearest the decimal shown.
    EXPECT_EQ(kFactoryPresets[0].values[4], 0.2f);
    EXPECT_NE(static_cast<double>(kFactoryPresets[0].values[5]), 1.0 / 7.0);
    EXPECT_EQ(kFactoryPresets[33].values[7], 0.3333f);
    EXPECT_EQ(kFactoryPresets[34].values[13], 0.60417f);
}

TEST(FactoryPresets, ShapesSelectTheNamedCurves)
{
    struct Case { float shape; int curve; };
    const Case cases[] = {
        {0.0f, 0}, {0.142857f, 1}, {0.285714f, 2}, {0.428571f, 3}, {0.571429f, 4},
        {0.714286f, 5}, {0.857f, 6}, {0.857143f, 6}, {1.0f, 7},
    };
    for (int slot = 0; slot < kFactoryPresetCount; ++slot) {
        const float shape = kFactoryPresets[slot].values[5];
        bool listed = false;
        for (const auto& c : cases)
            if (shape == c.shape) {
                listed = true;
                EXPECT_EQ(shapeIndex(shape), c.curve) << "slot " << slot;
            }
        EXPECT_TRUE(listed) << "slot " << slot << " shape " << shape;
    }
    std::set<int> none;
    for (int slot = 0; slot < kFactoryPresetCount; ++slot)
        if (shapeIndex(kFactoryPresets[slot].values[5]) == 0)
            none.insert(slot);
    EXPECT_EQ(none, (std::set<int>{23, 24, 27, 28, 29}));

    EXPECT_EQ(kFactoryPresets[33].values[2], 0.75f);
    EXPECT_EQ(shapeIndex(kFactoryPresets[33].values[5]), 6);
    EXPECT_EQ(shapeIndex(kFactoryPresets[32].values[5]), 7);
}

TEST(FactoryPresets, FillWritesTheWholeRecord)
{
    for (int slot = 0; slot < kFactoryPresetCount; ++slot) {
        char name[kPresetRecordNameSize];
        float values[kPresetRecordValueCount];
        std::memset(name, 'X', sizeof name);
        for (float& v : values)
            v = 0.77f;
        ASSERT_TRUE(fillFactoryPreset(slot, name, values));
        const std::size_t len = std::strlen(kNames[slot]);
        EXPECT_EQ(std::string(name, len), kNames[slot]);
        for (std::size_t i = len; i < sizeof name; ++i)
            EXPECT_EQ(name[i], '\0') << "slot " << slot << " byte " << i;
        for (int p = 0; p < kFactoryValueCount; ++p)
            EXPECT_EQ(values[p], kFactoryPresets[slot].values[p]);
        for (int p = kFactoryValueCount; p < kPresetRecordValueCount; ++p)
            EXPECT_EQ(values[p], 0.0f) << "slot " << slot << " value " << p;
    }
}

TEST(FactoryPresets, LongestNamesUse22Bytes)
{
    for (int slot : {14, 15, 16}) {
        char name[kPresetRecordNameSize];
        float values[kPresetRecordValueCount];
        fillFactoryPreset(slot, name, values);
        EXPECT_EQ(strnlen(name, sizeof name), 22u);
        EXPECT_EQ(name[22], '\0');
        EXPECT_EQ(name[23], '\0');
        EXPECT_EQ(values[20], 0.0f);
    }
}

TEST(FactoryPresets, SlotsOutsideTheTableWriteNothing)
{
    for (int slot : {-1, kFactoryPresetCount, 1000}) {
        char name[kPresetRecordNameSize] = "untouched";
        float values[kPresetRecordValueCount] = {0.25f};
        EXPECT_FALSE(fillFactoryPreset(slot, name, values));
        EXPECT_STREQ(name, "untouched");
        EXPECT_EQ(values[0], 0.25f);
    }
}

}  // namespace
