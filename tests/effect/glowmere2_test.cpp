#include "Glowmere2.h"
#include "fakes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

XPlatMutex noLock()
{
    return nullptr;
}

bool editorMade = false;
void recordingEditor(Glowmere2& effect)
{
    editorMade = true;
    FakeEditor::make(effect);
}

// What a host's audio thread did: read by the test after the thread ended.
struct HostAudio
{
    std::atomic<long> blocks{0};
    long nonFiniteSamples = 0;
};

constexpr long kMinAudioBlocks = 20;

// A host's audio thread: blocks of 64 frames of a loud tone, until stop is set
// and at least kMinAudioBlocks have gone through.
std::thread processUntil(Glowmere2& effect, const std::atomic<bool>& stop, HostAudio& done)
{
    return std::thread([&effect, &stop, &done] {
        float in[64], outL[64], outR[64];
        for (int i = 0; i < 64; ++i)
            in[i] = 0.9f * std::sin(0.3f * static_cast<float>(i));
        float* ins[2] = {in, in};
        float* outs[2] = {outL, outR};
        long blocks = 0;
        while (!stop.load() || blocks < kMinAudioBlocks) {
            effect.processReplacing(ins, outs, 64);
            for (int i = 0; i < 64; ++i)
                done.nonFiniteSamples += !std::isfinite(outL[i]) + !std::isfinite(outR[i]);
            done.blocks.store(++blocks, std::memory_order_relaxed);
        }
    });
}

// Until the audio thread has processed a block, so that what follows meets it.
void awaitFirstBlock(const HostAudio& audio)
{
    while (audio.blocks.load(std::memory_order_relaxed) == 0)
        std::this_thread::yield();
}

class Glowmere2Test : public ::testing::Test
{
protected:
    void SetUp() override { FakeEditor::clear(); }
    std::unique_ptr<Glowmere2> make(const Glowmere2Parts& parts = {FakeEditor::make})
    {
        return std::make_unique<Glowmere2>(FakeHost::callback, parts);
    }
    ScopedFakeHost host;
};

} // namespace

TEST_F(Glowmere2Test, ConstructionOrderAsTheEditorAndHostSeeIt)
{
    auto effect = make();
    std::vector<std::string> expected = {"suspend", "loadDefaults"};
    for (int i = 0; i < 28; ++i)
        expected.push_back("setParameter " + std::to_string(i));
    expected.insert(expected.end(), {"suspend", "suspend"});
    EXPECT_EQ(FakeEditor::events(), expected);

    // Latency before block size: once for the meter lead, then again by each
    // suspend and resume; all before the preset is applied and shown, and
    // three times more after it.
    std::vector<VstInt32> asked;
    for (VstInt32 opcode : host.opcodes)
        if (opcode == audioMasterGetOutputLatency || opcode == audioMasterGetBlockSize ||
            opcode == audioMasterUpdateDisplay)
            asked.push_back(opcode);
    std::vector<VstInt32> expectedAsked;
    for (int i = 0; i < 3; ++i)
        expectedAsked.insert(expectedAsked.end(), {audioMasterGetOutputLatency, audioMasterGetBlockSize});
    expectedAsked.push_back(audioMasterUpdateDisplay);
    for (int i = 0; i < 3; ++i)
        expectedAsked.insert(expectedAsked.end(), {audioMasterGetOutputLatency, audioMasterGetBlockSize});
    EXPECT_EQ(asked, expectedAsked);
    EXPECT_TRUE(effect->isComplete());
    EXPECT_EQ(effect->getPresetNo(), 0);
}

TEST_F(Glowmere2Test, DestructionTakesTheEditorAlong)
{
    make().reset();
    EXPECT_EQ(FakeEditor::events().back(), "deleted");
}

TEST_F(Glowmere2Test, IdentityTable)
{
    auto effect = make();
    AEffect* e = effect->getAeffect();
    EXPECT_EQ(e->uniqueID, 0x524E5654);
    EXPECT_EQ(effect->getUniqueID(), 0x524E5654);
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->numParams, 28);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    EXPECT_EQ(e->flags, effFlagsHasEditor | effFlagsCanReplacing | effFlagsProgramChunks | effFlagsCanDoubleReplacing);
    EXPECT_EQ(e->version, 1);
    EXPECT_EQ(e->initialDelay, 0);

    char text[80];
    EXPECT_TRUE(effect->getEffectName(text));
    EXPECT_STREQ(text, "Qeb Glowmere2");
    EXPECT_TRUE(effect->getProductString(text));
    EXPECT_STREQ(text, "Qeb Glowmere2 - analog saturation emulator");
    EXPECT_TRUE(effect->getVendorString(text));
    EXPECT_GT(std::strlen(text), 0u);
    EXPECT_EQ(effect->getVendorVersion(), 2100);
    EXPECT_EQ(effect->getPlugCategory(), 4);
    EXPECT_EQ(effect->getLatency(), 0.0);
    EXPECT_EQ(effect->getLatencyms(), 0.0);
    EXPECT_EQ(effect->getNumCategories(), 1);
    EXPECT_EQ(effect->getVu(), 0.0f);
    EXPECT_EQ(effect->getProgram(), 0);
}

TEST_F(Glowmere2Test, CanDoAnswersOnlyItsOwnWords)
{
    auto effect = make();
    struct Case { const char* text; VstInt32 answer; };
    const Case cases[] = {
        {"offline", 1}, {"plugAsChannelInsert", 1}, {"mixDryWet", 1}, {"1in1out", 1}, {"1in2out", 1},
        {"2in2out", 1}, {"receiveVstMidiEvent", 0}, {"2In2Out", 0}, {"2in2out ", 0}, {"", 0},
        {"sendVstEvents", 0}, {"bypass", 0},
    };
    for (const Case& c : cases) {
        std::string text = c.text;
        EXPECT_EQ(effect->canDo(text.data()), c.answer) << c.text;
    }
    EXPECT_EQ(effect->canDo(nullptr), 0);
}

TEST_F(Glowmere2Test, PinsFillLabelAndFlagsOnly)
{
    auto effect = make();
    struct Case { bool input; VstInt32 index; bool ok; const char* label; };
    const Case cases[] = {
        {true, 0, true, "Qeb Glowmere 1 In"},   {true, 1, true, "Qeb Glowmere 2 In"},
        {false, 0, true, "Qeb Glowmere 1 Out"}, {false, 1, true, "Qeb Glowmere 2 Out"},
        {true, 2, false, nullptr},              {false, 2, false, nullptr},
        {true, -1, false, nullptr},             {false, 1000, false, nullptr},
    };
    for (const Case& c : cases) {
        VstPinProperties pin;
        std::memset(&pin, 0x55, sizeof pin);
        const bool ok = c.input ? effect->getInputProperties(c.index, &pin) : effect->getOutputProperties(c.index, &pin);
        EXPECT_EQ(ok, c.ok) << c.index;
        if (c.ok) {
            EXPECT_STREQ(pin.label, c.label);
            EXPECT_EQ(pin.flags, 3);
        } else {
            EXPECT_EQ(pin.flags, 0x55555555);
        }
        EXPECT_EQ(pin.arrangementType, 0x55555555);
        EXPECT_EQ(pin.shortLabel[0], 0x55);
    }
    EXPECT_FALSE(effect->getInputProperties(0, nullptr));
}

TEST_F(Glowmere2Test, SpeakerArrangements)
{
    auto effect = make();
    struct Case { VstInt32 ins, outs; bool ok, inStereo, outStereo; };
    const Case cases[] = {
        {1, 1, true, false, false}, {1, 2, true, false, true},  {2, 2, true, true, true},
        {2, 1, false, true, true},  {0, 2, false, true, true},  {6, 6, false, true, true},
        {-1, 2, false, true, true}, {1, 0, false, true, true},
    };
    for (const Case& c : cases) {
        effect->setSpeakerArrangement(nullptr, nullptr);  // back to stereo
        VstSpeakerArrangement in{}, out{};
        in.numChannels = c.ins;
        out.numChannels = c.outs;
        EXPECT_EQ(effect->setSpeakerArrangement(&in, &out), c.ok) << c.ins << "/" << c.outs;
        EXPECT_EQ(effect->isInputStereo(), c.inStereo) << c.ins << "/" << c.outs;
        EXPECT_EQ(effect->isOutputStereo(), c.outStereo) << c.ins << "/" << c.outs;
    }
}

TEST_F(Glowmere2Test, MeterSettingsComeFromTheEmptyStore)
{
    auto effect = make();
    EXPECT_DOUBLE_EQ(effect->getVuReferenceGain(), std::pow(10.0, -0.7));
    EXPECT_DOUBLE_EQ(effect->getVuTimeConst(), 0.6);
    EXPECT_DOUBLE_EQ(effect->getPpmRelease(), 0.6);
    EXPECT_DOUBLE_EQ(effect->getPpmHold(), 1.0);
    effect->setVURefSetup(-20);
    effect->setVUTimeConstSetup(0.1);
    effect->setPPMReleaseSetup(0.2);
    effect->setPPMHoldSetup(3.0);
    EXPECT_EQ(effect->getVURefSetup(), -14.0);
    EXPECT_EQ(effect->getVUTimeConstSetup(), 0.6);
    EXPECT_EQ(effect->getPPMReleaseSetup(), 0.6);
    EXPECT_EQ(effect->getPPMHoldSetup(), 1.0);
}

TEST_F(Glowmere2Test, SampleRateIsTheBaseRate)
{
    auto effect = make();
    EXPECT_EQ(effect->getEffectSampleRate(), 44100.0);
    EXPECT_EQ(effect->getSampleRate(), 44100.0f);
}

TEST_F(Glowmere2Test, MeterLeadFromHostLatencyAndBlockSize)
{
    struct Case { VstIntPtr latency, block; int32_t lead; };
    const Case cases[] = {
        {0, 512, 1},            // no latency
        {4096, 512, 6},         // 40960 / 6144
        {44101, 512, 1},        // more than the sample rate counts as none
        {-5, 512, 1},
        {40000, 2000000, 32},   // an absurd block size counts as 1024
        {40000, 0, 32},
        {44100, 2, 1023},       // capped at the ring
        {100, 512, 1},          // rounds to 0, raised to 1
        {1, 1, 1},
    };
    for (const Case& c : cases) {
        host.outputLatency = c.latency;
        host.blockSize = c.block;
        EXPECT_EQ(make()->getMeterLead(), c.lead) << c.latency << " " << c.block;
    }
}

TEST_F(Glowmere2Test, WithoutALockConstructionStopsAndNothingIsBuilt)
{
    editorMade = false;
    host.opcodes.clear();
    Glowmere2 effect(FakeHost::callback, {recordingEditor, noLock});
    EXPECT_FALSE(effect.isComplete());
    EXPECT_FALSE(editorMade);
    EXPECT_EQ(host.count(audioMasterGetBlockSize), 0);
    // Processing an incomplete object touches nothing.
    float in[4] = {1, 2, 3, 4}, out[4] = {};
    float* ins[2] = {in, in};
    float* outs[2] = {out, out};
    effect.processReplacing(ins, outs, 4);
    EXPECT_EQ(out[0], 0.0f);
}

TEST_F(Glowmere2Test, CreateEffectInstanceHandsOutOnlyCompleteEffects)
{
    std::unique_ptr<AudioEffect> made(createEffectInstance(FakeHost::callback, {nullptr, noLock}));
    EXPECT_EQ(made, nullptr);
    host.version = 0;
    made.reset(createEffectInstance(FakeHost::callback));
    EXPECT_EQ(made, nullptr);
    EXPECT_EQ(createEffectInstance(nullptr), nullptr);
    host.version = 2400;
    made.reset(createEffectInstance(FakeHost::callback));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getAeffect()->uniqueID, kGlowmere2UniqueID);
}

TEST_F(Glowmere2Test, ParametersReachTheBankAndTheEditor)
{
    auto effect = make();
    FakeEditor::clear();
    effect->setParameter(4, 0.25f);
    effect->setParameter(5, 7.0f);
    effect->setParameter(6, -1.0f);
    EXPECT_EQ(effect->getPresetBank()[0].values[4], 0.25f);
    EXPECT_EQ(effect->getPresetBank()[0].values[5], 1.0f);
    EXPECT_EQ(effect->getPresetBank()[0].values[6], 0.0f);
    EXPECT_EQ(FakeEditor::values(), (std::vector<float>{0.25f, 1.0f, 0.0f}));
}

TEST_F(Glowmere2Test, SuspendTellsTheEditorEachTime)
{
    auto effect = make();
    FakeEditor::clear();
    effect->suspend();
    effect->suspend();
    effect->resume();
    EXPECT_EQ(FakeEditor::events(), (std::vector<std::string>{"suspend", "suspend"}));
}

TEST_F(Glowmere2Test, ThreadsAudioAndMainThreadRequestsMeetOnlyInTheLock)
{
    auto effect = make();
    host.record = false;
    std::atomic<bool> stop{false};
    HostAudio done;
    std::thread audio = processUntil(*effect, stop, done);
    awaitFirstBlock(done);
    VstSpeakerArrangement mono{}, stereo{};
    mono.numChannels = 1;
    stereo.numChannels = 2;
    constexpr int kRequests = 200;
    int supportedLayouts = 0;
    float lastSet[kNumPresetValues] = {};
    for (int i = 0; i < kRequests; ++i) {
        effect->suspend();
        effect->resume();
        supportedLayouts += effect->setSpeakerArrangement(i % 2 ? &mono : &stereo, &stereo);
        lastSet[i % kNumPresetValues] = static_cast<float>(i % 5) * 0.25f;
        effect->setParameter(i % kNumPresetValues, lastSet[i % kNumPresetValues]);
    }
    stop = true;
    audio.join();
    EXPECT_TRUE(effect->isComplete());
    EXPECT_EQ(done.nonFiniteSamples, 0);
    EXPECT_EQ(supportedLayouts, kRequests);
    // Every request arrived whole: each parameter holds the last value set,
    // in the effect and in the current preset.
    for (int i = 0; i < kNumPresetValues; ++i) {
        EXPECT_EQ(effect->getParameter(i), lastSet[i]) << i;
        EXPECT_EQ(effect->presetValue(0, i), lastSet[i]) << i;
    }
}

TEST_F(Glowmere2Test, ThreadsAutomationMeetsPresetChangesChunksAndRateChanges)
{
    // A host automating from a thread of its own while its main thread
    // changes presets, saves and restores the chunk, suspends, resumes and
    // changes the rate, and its audio thread processes: every meeting is
    // well defined, and the bank ends up holding only values that were set.
    // (No recording editor: its logs are not for several threads.)
    auto effect = make(Glowmere2Parts{});
    host.record = false;
    std::atomic<bool> stop{false};
    HostAudio done;
    std::thread audio = processUntil(*effect, stop, done);
    awaitFirstBlock(done);
    std::thread automation([&] {
        for (int i = 0; !stop.load(); ++i)
            effect->setParameter(i % 28, (i % 3) * 0.25f);
    });
    for (int i = 0; i < 200; ++i) {
        effect->setPresetNo(i % kNumPresets);
        void* data = nullptr;
        const VstInt32 size = effect->getChunk(&data, false);
        std::vector<unsigned char> saved(static_cast<const unsigned char*>(data),
                                         static_cast<const unsigned char*>(data) + size);
        EXPECT_EQ(effect->setChunk(saved.data(), size, false), 0);
        effect->setSampleRate(i % 2 ? 48000.0f : 96000.0f);
        effect->suspend();
        effect->resume();
        (void)effect->getParameter(i % 28);
    }
    stop = true;
    automation.join();
    audio.join();
    EXPECT_EQ(done.nonFiniteSamples, 0);
    for (int p = 0; p < kNumPresets; ++p)
        for (int v = 0; v < kNumPresetValues; ++v) {
            const float value = effect->presetValue(p, v);
            EXPECT_TRUE(value >= 0.0f && value <= 1.0f) << p << " " << v;
        }
}
