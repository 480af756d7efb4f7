// The built plug-in's answers to the requests whose answers Glowmere2 (or its
// preset base) gives itself, and to automation, which it leaves to the base:
// what a host reads, request by request, through the file's own dispatcher.
#include "VstHost.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

const char* const kPluginFile = QEB_GLOWMERE2_SO;

enum class Arg { none, text, chunkOut, pin, properties, events, stereo, stereoToMono };

struct Row
{
    VstInt32 opcode;
    const char* name;
    VstInt32 index;
    Arg arg;
    VstIntPtr answer;
    const char* text = nullptr; // what a text request writes, where the row checks it
};

// clang-format off
const Row kRows[] = {
    {effGetProgram,             "effGetProgram",             0,  Arg::none,       0},
    {effGetParamName,           "effGetParamName",           4,  Arg::text,       0, "saturation"},
    {effGetParamName,           "effGetParamName",           16, Arg::text,       0, ""},
    {effGetParamLabel,          "effGetParamLabel",          4,  Arg::text,       0, " %     "},
    {effGetParamDisplay,        "effGetParamDisplay",        14, Arg::text,       0, "off"},
    {effGetChunk,               "effGetChunk",               0,  Arg::chunkOut,   4792},
    {effProcessEvents,          "effProcessEvents",          0,  Arg::events,     0},
    {effCanBeAutomated,         "effCanBeAutomated",         0,  Arg::none,       1},
    {effCanBeAutomated,         "effCanBeAutomated",         4,  Arg::none,       1},
    {effCanBeAutomated,         "effCanBeAutomated",         27, Arg::none,       1},
    {effCanBeAutomated,         "effCanBeAutomated",         28, Arg::none,       0},
    {effCanBeAutomated,         "effCanBeAutomated",         31, Arg::none,       0},
    {effCanBeAutomated,         "effCanBeAutomated",         -1, Arg::none,       0},
    {effGetProgramNameIndexed,  "effGetProgramNameIndexed",  34, Arg::text,       1},
    {effGetProgramNameIndexed,  "effGetProgramNameIndexed",  35, Arg::text,       0},
    {effGetInputProperties,     "effGetInputProperties",     1,  Arg::pin,        1},
    {effGetInputProperties,     "effGetInputProperties",     2,  Arg::pin,        0},
    {effGetOutputProperties,    "effGetOutputProperties",    0,  Arg::pin,        1},
    {effGetOutputProperties,    "effGetOutputProperties",    2,  Arg::pin,        0},
    {effGetPlugCategory,        "effGetPlugCategory",        0,  Arg::none,       kPlugCategMastering},
    {effSetSpeakerArrangement,  "effSetSpeakerArrangement",  0,  Arg::stereo,     1},
    {effSetSpeakerArrangement,  "effSetSpeakerArrangement",  0,  Arg::stereoToMono, 0},
    {effGetEffectName,          "effGetEffectName",          0,  Arg::text,       1, "Qeb Glowmere2"},
    {effGetVendorString,        "effGetVendorString",        0,  Arg::text,       1},
    {effGetProductString,       "effGetProductString",       0,  Arg::text,       1, "Qeb Glowmere2 - analog saturation emulator"},
    {effGetVendorVersion,       "effGetVendorVersion",       0,  Arg::none,       2100},
    {effGetParameterProperties, "effGetParameterProperties", 15, Arg::properties, 1},
    {effGetParameterProperties, "effGetParameterProperties", 1,  Arg::properties, 0},
    {effGetVstVersion,          "effGetVstVersion",          0,  Arg::none,       2400},
    {effGetTailSize,            "effGetTailSize",            0,  Arg::none,       0},
};
// clang-format on

} // namespace

TEST(PluginFileAnswers, RequestByRequest)
{
    VstHost host;
    ASSERT_TRUE(host.load(kPluginFile)) << host.error();
    host.open();
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.name) + " index " + std::to_string(row.index));
        char text[256];
        std::strcpy(text, "marked");
        void* chunk = nullptr;
        VstEvents events{};
        VstPinProperties pin{};
        VstParameterProperties properties{};
        VstSpeakerArrangement in{}, out{};
        in.numChannels = 2;
        out.numChannels = row.arg == Arg::stereoToMono ? 1 : 2;

        VstIntPtr value = 0;
        void* ptr = nullptr;
        switch (row.arg) {
        case Arg::none: break;
        case Arg::text: ptr = text; break;
        case Arg::chunkOut: ptr = &chunk; break;
        case Arg::pin: ptr = &pin; break;
        case Arg::properties: ptr = &properties; break;
        case Arg::events: ptr = &events; break;
        case Arg::stereo:
        case Arg::stereoToMono:
            value = reinterpret_cast<VstIntPtr>(&in);
            ptr = &out;
            break;
        }
        EXPECT_EQ(host.dispatch(row.opcode, row.index, value, ptr), row.answer);
        if (row.text) {
            EXPECT_STREQ(text, row.text);
        }
    }
    host.close();
}
