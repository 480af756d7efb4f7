// What a host hears from an effect that overrides nothing: every request a
// host may send, the answer the published 2.4 base classes give, and ours.
// Where ours differs, the row says why; everywhere else a plug-in built on our
// layer answers exactly as one built on the published classes would.
#include "AudioEffectX.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

constexpr VstInt32 kPrograms = 2;
constexpr VstInt32 kParams = 4;

VstIntPtr VSTCALLBACK silentHost(AEffect*, VstInt32, VstInt32, VstIntPtr, void*, float) { return 0; }

// The smallest effect a plug-in writer could derive: nothing overridden.
class MinimalEffect : public AudioEffectX
{
public:
    explicit MinimalEffect(bool synth = false) : AudioEffectX(silentHost, kPrograms, kParams)
    {
        setFlag(effFlagsIsSynth, synth);
    }
};

// What a row hands the dispatcher as its pointer argument.
enum class Ptr { none, text, chunkOut, chunkIn, events, pin, arrangements, record };

struct Row
{
    VstInt32 opcode;
    const char* name;
    VstInt32 index;
    VstIntPtr value;
    Ptr ptr;
    VstIntPtr published; // the 2.4 base classes, built without the requests 2.4 deprecated
    VstIntPtr ours;
    const char* why = ""; // why ours differs, or what the row stands for
};

constexpr const char* kDeprecated = "deprecated in 2.4: the 2.4 base without the deprecated requests answers 0";

// clang-format off
const Row kRows[] = {
    {effOpen,                      "effOpen",                      0, 0,    Ptr::none, 0, 0},
    {effClose,                     "effClose",                     0, 0,    Ptr::none, 1, 1, "the effect deletes itself"},
    {effSetProgram,                "effSetProgram",                0, 1,    Ptr::none, 0, 0},
    {effGetProgram,                "effGetProgram",                0, 0,    Ptr::none, 0, 0},
    {effSetProgramName,            "effSetProgramName",            0, 0,    Ptr::text, 0, 0},
    {effGetProgramName,            "effGetProgramName",            0, 0,    Ptr::text, 0, 0},
    {effGetParamLabel,             "effGetParamLabel",             0, 0,    Ptr::text, 0, 0},
    {effGetParamDisplay,           "effGetParamDisplay",           0, 0,    Ptr::text, 0, 0},
    {effGetParamName,              "effGetParamName",              0, 0,    Ptr::text, 0, 0},
    {effGetVu,                     "effGetVu",                     0, 0,    Ptr::none, 0, 0, kDeprecated},
    {effSetSampleRate,             "effSetSampleRate",             0, 0,    Ptr::none, 0, 0},
    {effSetBlockSize,              "effSetBlockSize",              0, 512,  Ptr::none, 0, 0},
    {effMainsChanged,              "effMainsChanged",              0, 1,    Ptr::none, 0, 0},
    {effEditGetRect,               "effEditGetRect",               0, 0,    Ptr::record, 0, 0, "no editor"},
    {effEditOpen,                  "effEditOpen",                  0, 0,    Ptr::none, 0, 0, "no editor"},
    {effEditClose,                 "effEditClose",                 0, 0,    Ptr::none, 0, 0},
    {effEditDraw,                  "effEditDraw",                  0, 0,    Ptr::none, 0, 0, kDeprecated},
    {effEditMouse,                 "effEditMouse",                 0, 0,    Ptr::none, 0, 0, kDeprecated},
    {effEditKey,                   "effEditKey",                   0, 0,    Ptr::none, 0, 0, kDeprecated},
    {effEditIdle,                  "effEditIdle",                  0, 0,    Ptr::none, 0, 0},
    {effEditTop,                   "effEditTop",                   0, 0,    Ptr::none, 0, 0, kDeprecated},
    {effEditSleep,                 "effEditSleep",                 0, 0,    Ptr::none, 0, 0, kDeprecated},
    {effIdentify,                  "effIdentify",                  0, 0,    Ptr::none, 0, 0, kDeprecated},
    {effGetChunk,                  "effGetChunk",                  0, 0,    Ptr::chunkOut, 0, 0},
    {effSetChunk,                  "effSetChunk",                  0, 8,    Ptr::chunkIn, 0, 0},
    {effSetChunk,                  "effSetChunk",                  0, 8,    Ptr::none, 0, -1, "a chunk without data is refused"},
    {effProcessEvents,             "effProcessEvents",             0, 0,    Ptr::events, 0, 0},
    {effCanBeAutomated,            "effCanBeAutomated",            0, 0,    Ptr::none, 1, 1},
    {effCanBeAutomated,            "effCanBeAutomated",            kParams - 1, 0, Ptr::none, 1, 1},
    {effCanBeAutomated,            "effCanBeAutomated",            kParams, 0, Ptr::none, 1, 0, "no such parameter"},
    {effCanBeAutomated,            "effCanBeAutomated",            -1, 0,   Ptr::none, 1, 0, "no such parameter"},
    {effString2Parameter,          "effString2Parameter",          0, 0,    Ptr::text, 0, 0},
    {effGetNumProgramCategories,   "effGetNumProgramCategories",   0, 0,    Ptr::none, 0, 0, kDeprecated},
    {effGetProgramNameIndexed,     "effGetProgramNameIndexed",     0, 0,    Ptr::text, 0, 0},
    {effCopyProgram,               "effCopyProgram",               1, 0,    Ptr::none, 0, 0, kDeprecated},
    {effConnectInput,              "effConnectInput",              0, 1,    Ptr::none, 0, 0, kDeprecated},
    {effConnectOutput,             "effConnectOutput",             0, 1,    Ptr::none, 0, 0, kDeprecated},
    {effGetInputProperties,        "effGetInputProperties",        0, 0,    Ptr::pin, 0, 0},
    {effGetOutputProperties,       "effGetOutputProperties",       0, 0,    Ptr::pin, 0, 0},
    {effGetPlugCategory,           "effGetPlugCategory",           0, 0,    Ptr::none, kPlugCategUnknown, kPlugCategUnknown},
    {effGetCurrentPosition,        "effGetCurrentPosition",        0, 0,    Ptr::none, 0, 0, kDeprecated},
    {effGetDestinationBuffer,      "effGetDestinationBuffer",      0, 0,    Ptr::none, 0, 0, kDeprecated},
    {effOfflineNotify,             "effOfflineNotify",             0, 0,    Ptr::none, 0, 0},
    {effOfflinePrepare,            "effOfflinePrepare",            0, 0,    Ptr::none, 0, 0},
    {effOfflineRun,                "effOfflineRun",                0, 0,    Ptr::none, 0, 0},
    {effProcessVarIo,              "effProcessVarIo",              0, 0,    Ptr::none, 0, 0},
    {effSetSpeakerArrangement,     "effSetSpeakerArrangement",     0, 0,    Ptr::arrangements, 0, 0},
    {effSetBlockSizeAndSampleRate, "effSetBlockSizeAndSampleRate", 0, 512,  Ptr::none, 0, 0, kDeprecated},
    {effSetBypass,                 "effSetBypass",                 0, 1,    Ptr::none, 0, 0},
    {effGetEffectName,             "effGetEffectName",             0, 0,    Ptr::text, 0, 0},
    {effGetErrorText,              "effGetErrorText",              0, 0,    Ptr::text, 0, 0, kDeprecated},
    {effGetVendorString,           "effGetVendorString",           0, 0,    Ptr::text, 0, 0},
    {effGetProductString,          "effGetProductString",          0, 0,    Ptr::text, 0, 0},
    {effGetVendorVersion,          "effGetVendorVersion",          0, 0,    Ptr::none, 0, 0},
    {effVendorSpecific,            "effVendorSpecific",            0, 0,    Ptr::none, 0, 0},
    {effCanDo,                     "effCanDo",                     0, 0,    Ptr::text, 0, 0},
    {effGetTailSize,               "effGetTailSize",               0, 0,    Ptr::none, 0, 0},
    {effIdle,                      "effIdle",                      0, 0,    Ptr::none, 0, 0, kDeprecated},
    {effGetIcon,                   "effGetIcon",                   0, 0,    Ptr::none, 0, 0, kDeprecated},
    {effSetViewPosition,           "effSetViewPosition",           0, 0,    Ptr::none, 0, 0, kDeprecated},
    {effGetParameterProperties,    "effGetParameterProperties",    0, 0,    Ptr::record, 0, 0},
    {effKeysRequired,              "effKeysRequired",              0, 0,    Ptr::none, 0, 0, kDeprecated},
    {effGetVstVersion,             "effGetVstVersion",             0, 0,    Ptr::none, 2400, 2400},
    {effEditKeyDown,               "effEditKeyDown",               'a', 0,  Ptr::none, 0, 0, "no editor"},
    {effEditKeyUp,                 "effEditKeyUp",                 'a', 0,  Ptr::none, 0, 0, "no editor"},
    {effSetEditKnobMode,           "effSetEditKnobMode",           0, 2,    Ptr::none, 0, 0, "no editor"},
    {effGetMidiProgramName,        "effGetMidiProgramName",        0, 0,    Ptr::record, 0, 0},
    {effGetCurrentMidiProgram,     "effGetCurrentMidiProgram",     0, 0,    Ptr::record, -1, -1, "none is current"},
    {effGetMidiProgramCategory,    "effGetMidiProgramCategory",    0, 0,    Ptr::record, 0, 0},
    {effHasMidiProgramsChanged,    "effHasMidiProgramsChanged",    0, 0,    Ptr::none, 0, 0},
    {effGetMidiKeyName,            "effGetMidiKeyName",            0, 0,    Ptr::record, 0, 0},
    {effBeginSetProgram,           "effBeginSetProgram",           0, 0,    Ptr::none, 0, 0},
    {effEndSetProgram,             "effEndSetProgram",             0, 0,    Ptr::none, 0, 0},
    {effGetSpeakerArrangement,     "effGetSpeakerArrangement",     0, 0,    Ptr::arrangements, 0, 0},
    {effShellGetNextPlugin,        "effShellGetNextPlugin",        0, 0,    Ptr::text, 0, 0},
    {effStartProcess,              "effStartProcess",              0, 0,    Ptr::none, 0, 0},
    {effStopProcess,               "effStopProcess",               0, 0,    Ptr::none, 0, 0},
    {effSetTotalSampleToProcess,   "effSetTotalSampleToProcess",   0, 4096, Ptr::none, 4096, 4096, "all of them"},
    {effSetPanLaw,                 "effSetPanLaw",                 0, 0,    Ptr::none, 0, 0},
    {effBeginLoadBank,             "effBeginLoadBank",             0, 0,    Ptr::record, 0, 0},
    {effBeginLoadProgram,          "effBeginLoadProgram",          0, 0,    Ptr::record, 0, 0},
    {effSetProcessPrecision,       "effSetProcessPrecision",       0, 1,    Ptr::none, 0, 0},
    {effGetNumMidiInputChannels,   "effGetNumMidiInputChannels",   0, 0,    Ptr::none, 0, 0},
    {effGetNumMidiOutputChannels,  "effGetNumMidiOutputChannels",  0, 0,    Ptr::none, 0, 0},
    {effGetNumMidiOutputChannels + 1, "(unknown)",                 0, 0,    Ptr::none, 0, 0},
    {-5,                           "(unknown)",                    0, 0,    Ptr::none, 0, 0},
};
// clang-format on

// Scratch space for every kind of pointer argument; a row's text buffer
// starts marked, so that a default that writes into it is seen.
struct Scratch
{
    char text[256];
    void* chunk = nullptr;
    char chunkBytes[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    VstEvents events{};
    VstPinProperties pin{};
    VstSpeakerArrangement input{}, output{};
    VstSpeakerArrangement* inputOut = &input;
    VstSpeakerArrangement* outputOut = &output;
    alignas(8) unsigned char record[512]{};

    Scratch() { std::strcpy(text, "marked"); }

    void* pointer(Ptr kind, VstIntPtr& value)
    {
        switch (kind) {
        case Ptr::none: return nullptr;
        case Ptr::text: return text;
        case Ptr::chunkOut: return &chunk;
        case Ptr::chunkIn: return chunkBytes;
        case Ptr::events: return &events;
        case Ptr::pin: return &pin;
        case Ptr::arrangements:
            value = reinterpret_cast<VstIntPtr>(&input);
            return &output;
        case Ptr::record: return record;
        }
        return nullptr;
    }
};

VstIntPtr ask(AEffect* e, const Row& row, Scratch& scratch)
{
    VstIntPtr value = row.value;
    void* ptr = scratch.pointer(row.ptr, value);
    const float opt = row.opcode == effSetSampleRate ? 48000.0f : 0.0f;
    return e->dispatcher(e, row.opcode, row.index, value, ptr, opt);
}

} // namespace

TEST(DefaultAnswers, EveryRequestAnswersAsThePublishedBaseUnlessTheRowSaysWhy)
{
    for (const Row& row : kRows) {
        SCOPED_TRACE(std::string(row.name) + " (" + std::to_string(row.opcode) + ") index " +
                     std::to_string(row.index));
        // A fresh effect for each row: one row's request must not colour the next.
        auto* effect = new MinimalEffect;
        Scratch scratch;
        EXPECT_EQ(ask(effect->getAeffect(), row, scratch), row.ours);
        if (row.ours != row.published) {
            EXPECT_STRNE(row.why, "") << "ours differs from the published answer without a reason";
        }
        if (row.opcode != effClose)
            delete effect;
    }
}

TEST(DefaultAnswers, TheTableCoversEveryPublishedRequest)
{
    bool covered[effGetNumMidiOutputChannels + 1] = {};
    for (const Row& row : kRows)
        if (row.opcode >= 0 && row.opcode <= effGetNumMidiOutputChannels)
            covered[row.opcode] = true;
    for (VstInt32 opcode = 0; opcode <= effGetNumMidiOutputChannels; ++opcode)
        EXPECT_TRUE(covered[opcode]) << opcode;
}

TEST(DefaultAnswers, TextRequestsLeaveAnEmptyText)
{
    // The base's text getters write an empty text; the others leave the buffer alone.
    for (VstInt32 opcode : {effGetProgramName, effGetParamLabel, effGetParamDisplay, effGetParamName}) {
        MinimalEffect effect;
        Scratch scratch;
        Row row{opcode, "", 0, 0, Ptr::text, 0, 0};
        ask(effect.getAeffect(), row, scratch);
        EXPECT_STREQ(scratch.text, "") << opcode;
    }
    for (VstInt32 opcode : {effGetEffectName, effGetVendorString, effGetProductString, effGetProgramNameIndexed}) {
        MinimalEffect effect;
        Scratch scratch;
        Row row{opcode, "", 0, 0, Ptr::text, 0, 0};
        ask(effect.getAeffect(), row, scratch);
        EXPECT_STREQ(scratch.text, "marked") << opcode;
    }
}

TEST(DefaultAnswers, AutomationCoversExactlyTheParameters)
{
    MinimalEffect effect;
    for (VstInt32 index = -2; index < kParams + 2; ++index)
        EXPECT_EQ(effect.canParameterBeAutomated(index), index >= 0 && index < kParams) << index;
}

TEST(DefaultAnswers, ASynthSaysSoInItsCategory)
{
    MinimalEffect synth(true);
    AEffect* e = synth.getAeffect();
    EXPECT_EQ(e->dispatcher(e, effGetPlugCategory, 0, 0, nullptr, 0), kPlugCategSynth);
}

TEST(DefaultAnswers, ASampleCountNoInt32CarriesIsNoCount)
{
    MinimalEffect effect;
    AEffect* e = effect.getAeffect();
    EXPECT_EQ(e->dispatcher(e, effSetTotalSampleToProcess, 0, VstIntPtr{1} << 40, nullptr, 0), 0);
    EXPECT_EQ(e->dispatcher(e, effSetTotalSampleToProcess, 0, 0, nullptr, 0), 0);
}
