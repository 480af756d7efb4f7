#include "vst2_abi.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(Vst2Abi, FourCharacterCodesAreBigEndianWords)
{
    EXPECT_EQ(kEffectMagic, 0x56737450);
    EXPECT_EQ(vstFourCC('R', 'N', 'V', 'T'), 0x524E5654);
}

TEST(Vst2Abi, PublishedValues)
{
    struct Case { VstInt32 actual, expected; };
    const Case cases[] = {
        {effGetChunk, 23},          {effSetChunk, 24},          {effCanDo, 51},
        {effGetParameterProperties, 56}, {effGetVstVersion, 58}, {effEditKeyDown, 59},
        {effSetEditKnobMode, 61},   {effGetSpeakerArrangement, 69}, {effSetProcessPrecision, 77},
        {audioMasterGetTime, 7},    {audioMasterGetBlockSize, 17}, {audioMasterGetOutputLatency, 19},
        {audioMasterCanDo, 37},     {audioMasterUpdateDisplay, 42}, {audioMasterBeginEdit, 43},
        {audioMasterEndEdit, 44},   {effFlagsProgramChunks, 32}, {effFlagsCanDoubleReplacing, 4096},
        {kPlugCategMastering, 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.actual, c.expected);
}
