// The built plug-in file, loaded the way a host loads it.
#include "Glowmere2Parameters.h"
#include "VstHost.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

// The plug-in's editor draws its text through fontconfig, which keeps pieces
// of its configuration for the life of the process where LeakSanitizer cannot
// see them. The plug-in's own copy of this hook does not reach the program.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer finds this function by its unmangled name, hence the C linkage. Each line of
    // the returned string is one suppression, and it covers leaks whose call stack passes through
    // a module matching the pattern.
    return "leak:libfontconfig.so\n";
}

namespace {

const char* const kPluginFile = QEB_GLOWMERE2_SO;

// Loads a new host and plug-in instance for each test, so parameters or banks changed in one test
// are not carried into the next. Tests that need other host answers or a second instance make
// their own VstHost.
class PluginFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes the framework skip the test body, so the bodies can use
        // host.effect() without checking it for null. Rate and block size are set but processing
        // is not resumed; a test that plays sound has to do that itself.
        ASSERT_TRUE(host.load(kPluginFile)) << host.error();
        host.open();
        host.setSampleRate(48000.0f);
        host.setBlockSize(256);
    }

    // Copies the plug-in's state into a vector, so that later calls into the plug-in cannot alter
    // a result kept for comparison. A missing pointer or a size of 0 or less gives an empty
    // vector.
    std::vector<unsigned char> chunk()
    {
        void* data = nullptr;
        const VstIntPtr size = host.getChunk(&data);
        if (size <= 0 || !data)
            return {};
        const auto* bytes = static_cast<const unsigned char*>(data);
        return {bytes, bytes + size};
    }

    VstHost host;
};

} // namespace

TEST(PluginFileExports, OnlyTheEntry)
{
    // The whole list is compared, so one additional exported symbol fails the test just as a
    // missing entry would.
    EXPECT_EQ(exportedSymbols(kPluginFile), std::vector<std::string>{"VSTPluginMain"});
}

TEST(PluginFileEntry, AHostWithoutVersionGetsNoEffect)
{
    VstHost::Answers answers;
    // The host reports version 0. The entry name is still checked after the failed load, which
    // shows that the symbol was found and that it was the call to it that gave no effect.
    answers.version = 0;
    VstHost host(answers);
    EXPECT_FALSE(host.load(kPluginFile));
    EXPECT_EQ(host.effect(), nullptr);
    EXPECT_EQ(host.entryName(), "VSTPluginMain");
}

TEST_F(PluginFileTest, IdentityTable)
{
    AEffect* e = host.effect();
    EXPECT_EQ(host.entryName(), "VSTPluginMain");
    EXPECT_EQ(e->magic, kEffectMagic);
    // The same number appears in the chunk header: its bytes 4 to 7 are 54 56 4E 52, which read as
    // a little-endian word give 0x524E5654.
    EXPECT_EQ(e->uniqueID, 0x524E5654);
    EXPECT_EQ(e->numPrograms, 1);
    EXPECT_EQ(e->numParams, 28);
    EXPECT_EQ(e->numInputs, 2);
    EXPECT_EQ(e->numOutputs, 2);
    const VstInt32 wanted = effFlagsCanReplacing | effFlagsProgramChunks | effFlagsCanDoubleReplacing;
    // Masking tests just these three flags, so others may be set too, such as the editor flag that
    // a later test expects.
    EXPECT_EQ(e->flags & wanted, wanted);
    EXPECT_EQ(e->version, 1);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_EQ(host.effectName(), "Qeb Glowmere2");
    EXPECT_EQ(host.productString(), "Qeb Glowmere2 - analog saturation emulator");
    EXPECT_FALSE(host.vendorString().empty());
    EXPECT_EQ(host.vendorVersion(), 2100);
    EXPECT_EQ(host.plugCategory(), 4);
    EXPECT_EQ(host.vstVersion(), 2400);
    EXPECT_EQ(host.getProgram(), 0);
}

TEST_F(PluginFileTest, CanDoPinsAndLayouts)
{
    for (const char* yes : {"offline", "plugAsChannelInsert", "mixDryWet", "1in1out", "1in2out", "2in2out"})
        EXPECT_EQ(host.canDo(yes), 1) << yes;
    // The match is case-sensitive: "2in2out" above answers 1, while "2IN2OUT" answers 0. An empty
    // string also answers 0.
    for (const char* no : {"receiveVstMidiEvent", "2IN2OUT", "", "sendVstMidiEvent"})
        EXPECT_EQ(host.canDo(no), 0) << no;

    VstPinProperties pin{};
    ASSERT_TRUE(host.inputProperties(1, pin));
    // Indices count from 0 and labels from 1, so input 1 is labelled 2 and output 0 is labelled 1.
    // Index 2 is the first one past the two channels.
    EXPECT_STREQ(pin.label, "Qeb Glowmere 2 In");
    EXPECT_EQ(pin.flags, kVstPinIsActive | kVstPinIsStereo);
    ASSERT_TRUE(host.outputProperties(0, pin));
    EXPECT_STREQ(pin.label, "Qeb Glowmere 1 Out");
    EXPECT_FALSE(host.outputProperties(2, pin));
    EXPECT_FALSE(host.inputProperties(-1, pin));

    // The three pairs accepted below are the same layouts canDo affirms above; going from 2
    // channels to 1 is refused.
    EXPECT_FALSE(host.setSpeakerArrangement(2, 1));
    EXPECT_TRUE(host.setSpeakerArrangement(1, 2));
    EXPECT_TRUE(host.setSpeakerArrangement(1, 1));
    EXPECT_TRUE(host.setSpeakerArrangement(2, 2));
}

TEST_F(PluginFileTest, ChunkThroughTheInterface)
{
    const std::vector<unsigned char> saved = chunk();
    // The size is a 32-byte header plus 35 records of 136 bytes: 32 + 4760 = 4792. A record is 24
    // bytes followed by 28 four-byte floats, 24 + 112 = 136.
    ASSERT_EQ(saved.size(), 4792u);
    // The third word is 0x23, the 35 records, with its low byte first. The fourth, at offset 12,
    // is the current preset, here 0.
    const unsigned char header[16] = {0x00, 0x00, 0x00, 0x01, 0x54, 0x56, 0x4E, 0x52,
                                      0x23, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(saved.data(), header, sizeof header), 0);
    for (size_t i = 16; i < 32; ++i)
        EXPECT_EQ(saved[i], 0) << i;

    // A change through the parameter entry lands in the current record.
    host.setParameter(3, 0.75f);
    std::vector<unsigned char> changed = chunk();
    float stored;
    // Parameter 3 of record 0 lies at 32 + 24 + 12 = 68. Copying the bytes avoids reading a float
    // through a pointer to unsigned char storage.
    std::memcpy(&stored, changed.data() + 32 + 24 + 3 * 4, 4);
    EXPECT_EQ(stored, 0.75f);

    // A temporary copy is handed over, so saved remains a valid reference even if the callee
    // writes to its input. The copy lives until the end of the full expression.
    EXPECT_EQ(host.setChunk(std::vector<unsigned char>(saved).data(), 4792), 0);
    EXPECT_EQ(chunk(), saved);

    // The other byte order loads the same bank.
    std::vector<unsigned char> twin = changed;
    // Reverses the eight header words. The first 24 bytes of each record are left alone below,
    // because byte order matters just for the multi-byte numbers.
    for (size_t offset = 0; offset < 32; offset += 4)
        std::reverse(twin.begin() + offset, twin.begin() + offset + 4);
    for (int p = 0; p < 35; ++p)
        for (int i = 0; i < 28; ++i) {
            // The last float, p = 34 and i = 27, starts at 32 + 4624 + 24 + 108 = 4788 and so ends
            // exactly at the chunk's 4792 bytes.
            auto at = twin.begin() + 32 + 136 * p + 24 + 4 * i;
            std::reverse(at, at + 4);
        }
    EXPECT_EQ(host.setChunk(twin.data(), 4792), 0);
    EXPECT_EQ(chunk(), changed);

    // Refusals, each leaving the bank as it was.
    std::vector<unsigned char> bad = saved;
    // The buffer really holds 4792 bytes, so a wrong size must be refused before the data is read
    // to that length. The value 1 << 40 does not fit in 32 bits, and would become 0 if it were
    // narrowed.
    EXPECT_EQ(host.setChunk(bad.data(), 4791), -1);
    EXPECT_EQ(host.setChunk(bad.data(), 4793), -1);
    EXPECT_EQ(host.setChunk(bad.data(), VstIntPtr{1} << 40), -1);
    EXPECT_EQ(host.setChunk(bad.data(), -4792), -1);
    EXPECT_EQ(host.setChunk(nullptr, 4792), -1);
    struct Case { size_t offset; uint32_t word; VstIntPtr answer; };
    // A zero first word is answered with 0, like a success, yet the bank must stay unchanged; a
    // wrong identifier or a count of 34 gives -1. As the bytes come from saved while the plug-in
    // holds changed, a bank taken by mistake would show in parameter 3.
    for (const Case& c : {Case{0, 0, 0}, Case{4, 0x12345678, -1}, Case{8, 34, -1}}) {
        bad = saved;
        std::memcpy(bad.data() + c.offset, &c.word, 4);
        EXPECT_EQ(host.setChunk(bad.data(), 4792), c.answer) << c.offset;
        EXPECT_EQ(chunk(), changed) << c.offset;
        EXPECT_EQ(host.getParameter(3), 0.75f) << c.offset;
    }

    // A current preset out of range: the bank is taken, the current preset and
    // the parameters stay.
    bad = saved;
    // Valid presets are 0 to 34, so 35 is the first index out of range.
    const uint32_t current = 35;
    std::memcpy(bad.data() + 12, &current, 4);
    EXPECT_EQ(host.setChunk(bad.data(), 4792), 0);
    // Equality with saved also covers the header, so the current preset reads back as 0, not 35.
    // The bank and the live parameters now disagree on parameter 3, and loading changed below
    // brings them together again.
    EXPECT_EQ(chunk(), saved);
    EXPECT_EQ(host.getParameter(3), 0.75f);
    EXPECT_EQ(host.setChunk(changed.data(), 4792), 0);
    EXPECT_EQ(chunk(), changed);

    // The host hands back the very buffer it was given.
    void* data = nullptr;
    const VstIntPtr size = host.getChunk(&data, true);
    // Source and destination may be the same memory here, so loading must cope with overlap.
    EXPECT_EQ(host.setChunk(data, size, true), 0);
    EXPECT_EQ(chunk(), changed);
}

TEST_F(PluginFileTest, ProgramNamesThroughTheInterface)
{
    host.setProgramName("abcdefghijklmnopqrstuvwxyz0123");
    // The 30 characters are cut to 24, "a" to "x", which is also the width of the bytes ahead of
    // the floats in a chunk record.
    EXPECT_EQ(host.getProgramName(), "abcdefghijklmnopqrstuvwx");
    std::string name;
    EXPECT_TRUE(host.getProgramNameIndexed(0, 0, name));
    EXPECT_EQ(name, "abcdefghijklmnopqrstuvwx");
    // Indexed names reach all 35 presets, 0 to 34, although the effect reports a single program.
    // For the same reason, choosing program 5 below leaves the current program at 0.
    EXPECT_TRUE(host.getProgramNameIndexed(0, 34, name));
    EXPECT_FALSE(host.getProgramNameIndexed(0, 35, name));
    EXPECT_FALSE(host.getProgramNameIndexed(0, -1, name));
    host.setProgram(5);
    EXPECT_EQ(host.getProgram(), 0);
}

TEST_F(PluginFileTest, BothPrecisionsGiveTheSameSoundOnceNarrowed)
{
    // A second instance of the same file takes the double entry.
    VstHost other;
    ASSERT_TRUE(other.load(kPluginFile)) << other.error();
    other.open();
    // Both instances get the same calls in the same order. The fixture has not resumed its host,
    // and the stages may carry state from block to block, so any difference in setup could show up
    // in the samples.
    for (VstHost* h : {&host, &other}) {
        h->setSampleRate(48000.0f);
        h->setBlockSize(256);
        h->resume();
    }
    float inL[256], inR[256], outL[256] = {}, outR[256] = {};
    double dL[256], dR[256], oL[256] = {}, oR[256] = {};
    for (int block = 0; block < 8; ++block) {
        for (int i = 0; i < 256; ++i) {
            // The phase runs on across blocks, so the eight blocks form one unbroken signal and a
            // difference in carried state has time to appear.
            inL[i] = 0.8f * std::sin((block * 256 + i) * 0.05f);
            inR[i] = 0.5f * std::cos((block * 256 + i) * 0.03f);
            // Widening a float to double is exact, so both entries receive identical values.
            dL[i] = inL[i];
            dR[i] = inR[i];
        }
        float* ins[2] = {inL, inR};
        float* outs[2] = {outL, outR};
        host.processReplacing(ins, outs, 256);
        double* dins[2] = {dL, dR};
        double* douts[2] = {oL, oR};
        other.processDoubleReplacing(dins, douts, 256);
        for (int i = 0; i < 256; ++i) {
            // The comparison has no tolerance: the double result must round to precisely the float
            // the other entry gave. Two equal infinities would pass it, which is why finiteness is
            // tested separately.
            ASSERT_EQ(outL[i], static_cast<float>(oL[i])) << block << " " << i;
            ASSERT_EQ(outR[i], static_cast<float>(oR[i])) << block << " " << i;
            ASSERT_TRUE(std::isfinite(outL[i]));
        }
    }
    // The chain does work on the sound.
    EXPECT_NE(std::memcmp(inL, outL, sizeof inL), 0);
    host.suspend();
    other.suspend();
}

TEST_F(PluginFileTest, BadHostInputNeverCrashes)
{
    // Every opcode but close, with no pointer and with out-of-range numbers.
    const VstInt32 indices[] = {0, -1, 27, 28, 1000, std::numeric_limits<VstInt32>::min()};
    const VstIntPtr values[] = {0, -1, 35, VstIntPtr{1} << 40, std::numeric_limits<VstIntPtr>::min()};
    for (VstInt32 opcode = 0; opcode < 90; ++opcode) {
        // Closing would end the effect in the middle of the sweep. The speaker arrangement opcode
        // takes a pointer in its value argument, so arbitrary numbers there would be invalid
        // addresses; it is tried below with both pointers null.
        if (opcode == effClose || opcode == effSetSpeakerArrangement)
            continue;
        for (VstInt32 index : indices)
            for (VstIntPtr value : values)
                host.dispatch(opcode, index, value, nullptr, std::nanf(""));
    }
    EXPECT_EQ(host.dispatch(effSetSpeakerArrangement, 0, 0, nullptr), 0);

    // A zeroed buffer where a pointer is expected.
    alignas(16) unsigned char buffer[8192] = {};
    for (VstInt32 opcode = 0; opcode < 90; ++opcode) {
        if (opcode == effClose || opcode == effSetSpeakerArrangement)
            continue;
        for (VstInt32 index : indices) {
            // An earlier opcode may have written into the buffer, so it is zeroed again for each
            // call.
            std::memset(buffer, 0, sizeof buffer);
            host.dispatch(opcode, index, 0, buffer, 0.0f);
        }
    }

    // Parameters out of range, absurd rates and block sizes, empty blocks.
    for (VstInt32 index : indices) {
        host.setParameter(index, std::numeric_limits<float>::infinity());
        host.getParameter(index);
    }
    for (float rate : {0.0f, -1.0f, 1e12f, std::nanf("")}) {
        // Each rate is followed by a resume and a suspend, so that it is also in force when
        // processing starts and stops.
        host.setSampleRate(rate);
        host.resume();
        host.suspend();
    }
    for (VstIntPtr size : {VstIntPtr{0}, VstIntPtr{-5}, VstIntPtr{1} << 40})
        host.setBlockSize(size);
    float sample = 0.5f, out = 0.0f;
    float* ins[2] = {&sample, &sample};
    float* outs[2] = {&out, &out};
    // Counts of 0 and -10 must write nothing, and a null input array with one frame must not be
    // read. The single check on out covers all three calls.
    host.processReplacing(ins, outs, 0);
    host.processReplacing(ins, outs, -10);
    host.processReplacing(nullptr, outs, 1);
    EXPECT_EQ(out, 0.0f);

    // Still a working effect.
    EXPECT_EQ(host.effectName(), "Qeb Glowmere2");
    EXPECT_EQ(chunk().size(), 4792u);
}

TEST(HostStandIn, LoadsPluginsThatExportOnlyTheOlderEntryName)
{
    const char* const path = "/usr/lib/vst/ZamComp-vst.so";
    // No symbols means that the file is absent, and the test is then skipped. It is also skipped
    // if the newer entry is exported, since loading would no longer prove that the older name is
    // tried.
    if (exportedSymbols(path).empty())
        GTEST_SKIP() << path << " is not installed (package zam-plugins)";
    const std::vector<std::string> exports = exportedSymbols(path);
    if (std::find(exports.begin(), exports.end(), "VSTPluginMain") != exports.end())
        GTEST_SKIP() << path << " exports VSTPluginMain as well";
    VstHost host;
    ASSERT_TRUE(host.load(path)) << host.error();
    EXPECT_EQ(host.entryName(), "main");
    host.open();
    EXPECT_FALSE(host.effectName().empty());
    host.close();
}

TEST_F(PluginFileTest, AnnouncesItsEditorAndAnswersItsRequests)
{
    EXPECT_TRUE(host.effect()->flags & effFlagsHasEditor);
    ERect* rect = nullptr;
    ASSERT_TRUE(host.editorRect(rect));
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    // The window is the background's size; a module built without its art
    // has none and refuses to open.
    const bool hasArt = rect->right > 0 && rect->bottom > 0;
    // This must come before the editor opens. It changes the environment of the whole process, so
    // later tests run without a display as well.
    unsetenv("DISPLAY"); // offscreen, whatever display the test runs beside
    // Its address serves just as a non-null parent; it is not a real window.
    int window = 0;
    EXPECT_EQ(host.editorOpen(&window), hasArt);
    // Idle and close are called even when opening was refused, so both must tolerate having no
    // open editor.
    host.editorIdle();
    host.editorClose();
    EXPECT_EQ(host.dispatch(effSetEditKnobMode, 0, 2), 1);
    EXPECT_FALSE(host.editorOpen(nullptr)) << "no parent window: no editor";
}

TEST_F(PluginFileTest, TheHostsViewOfTheParameters)
{
    // Preset 0 as the host finds it after loading.
    struct Row
    {
        const char* name;
        const char* label;
        const char* display;
    };
    const Row rows[16] = {
        {"process", "         ", "on"},      {"input", " dB   ", "0.0"},       {"mix", "         ", "100"},
        {"output", " dB   ", "0.0"},         {"saturation", " %     ", "20"}, {"shape", "       ", "valve1"},
        {"lowOn", "         ", "off"},       {"lowFreq", " Hz   ", "163"},    {"lowWarmth", " %    ", "0"},
        {"lowLevel", " dB   ", "0.0"},       {"highOn", "         ", "off"},  {"highFreq", " Hz    ", "4500"},
        {"highSoftness", " %    ", "0"},     {"highLevel", " dB   ", "0.0"},  {"outSaturation", " ", "off"},
        {"pre/post", "         ", "out"},
    };
    for (VstInt32 i = 0; i < 28; ++i) {
        // Parameters 16 to 27 exist, but must give empty texts. The spaces in the labels above
        // count in the comparison.
        const Row row = i < 16 ? rows[i] : Row{"", "", ""};
        EXPECT_EQ(host.parameterName(i), row.name) << i;
        EXPECT_EQ(host.parameterLabel(i), row.label) << i;
        EXPECT_EQ(host.parameterDisplay(i), row.display) << i;
    }
    EXPECT_EQ(host.getParameter(4), 0.2f);

    // The extremes of every parameter that has a text.
    const Row low[16] = {
        {"", "", "off"}, {"", "", "-12.0"}, {"", "", "0"},    {"", "", "-12.0"}, {"", "", "0"}, {"", "", "none"},
        {"", "", "off"}, {"", "", "50"},    {"", "", "0"},    {"", "", "-12.0"}, {"", "", "off"}, {"", "", "2000"},
        {"", "", "0"},   {"", "", "-12.0"}, {"", "", "off"},  {"", "", "in"},
    };
    const Row high[16] = {
        {"", "", "on"}, {"", "", "12.0"}, {"", "", "100"},  {"", "", "12.0"}, {"", "", "100"}, {"", "", "digital"},
        {"", "", "on"}, {"", "", "500"},  {"", "", "100"},  {"", "", "12.0"}, {"", "", "on"},  {"", "", "12000"},
        {"", "", "100"}, {"", "", "12.0"}, {"", "", "on"},  {"", "", "out"},
    };
    for (VstInt32 i = 0; i < 16; ++i) {
        // Values outside 0 to 1 are clamped: -3 reads back as 0 and 3 as 1. The blank names and
        // labels in the two tables are not compared.
        host.setParameter(i, -3.0f);
        EXPECT_EQ(host.parameterDisplay(i), low[i].display) << i;
        EXPECT_EQ(host.getParameter(i), 0.0f) << i;
        host.setParameter(i, 3.0f);
        EXPECT_EQ(host.parameterDisplay(i), high[i].display) << i;
        EXPECT_EQ(host.getParameter(i), 1.0f) << i;
    }

    // Switches and the selector tell the host their steps.
    VstParameterProperties p{};
    ASSERT_TRUE(host.parameterProperties(14, p));
    EXPECT_EQ(p.flags, kVstParameterIsSwitch | kVstParameterUsesFloatStep);
    EXPECT_STREQ(p.label, "outSaturation");
    // The short label holds 8 characters including the terminator, so "outSaturation" is cut to 7.
    EXPECT_STREQ(p.shortLabel, "outSatu");
    ASSERT_TRUE(host.parameterProperties(15, p));
    EXPECT_EQ(p.flags, kVstParameterUsesFloatStep);
    // A step of 0.5 gives the selector three positions: 0, 0.5 and 1.
    EXPECT_EQ(p.stepFloat, 0.5f);
    EXPECT_FALSE(host.parameterProperties(1, p));

    // A value that is no number is kept as 0.
    host.setParameter(2, std::nanf(""));
    EXPECT_EQ(host.getParameter(2), 0.0f);
    EXPECT_EQ(host.parameterDisplay(2), "0");
}

namespace {

constexpr double kRate = 44100.0;
constexpr double kTwoPi = 6.283185307179586;
constexpr int kBlock = 512;

// Program material: a few tones over a little noise, its peak at `peak`.
struct Music
{
    // This is a linear amplitude, not decibels.
    double peak;
    // The frame number is advanced by the caller, not by next(), so that both channels of a frame
    // are computed for the same time.
    long n = 0;
    std::uint32_t seed = 12345;

    float next(int channel)
    {
        const double t = static_cast<double>(n) / kRate;
        // Unsigned arithmetic wraps, which keeps the sequence repeatable from run to run. The seed
        // moves on at each call, so left and right get different noise.
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits, 0 to 16777215, map to the range from -1 to just under 1.
        const double noise = static_cast<double>(seed >> 8) / 8388608.0 - 1.0;
        const double v = 0.15 * std::sin(kTwoPi * (110.0 + 3.0 * channel) * t) +
                         0.4 * std::sin(kTwoPi * 440.0 * t) + 0.3 * std::sin(kTwoPi * 1490.0 * t) +
                         0.1 * noise;
        // The amplitudes add up to 0.15 + 0.4 + 0.3 + 0.1 = 0.95, so dividing by that keeps the
        // result within the requested peak.
        return static_cast<float>(peak * v / 0.95);
    }
};

double dB(double gain)
{
    return 20.0 * std::log10(gain);
}

// A stage of the chain switched off, then on again during playback.
struct Reenable
{
    const char* name;
    VstInt32 stageSwitch;  // the switch turned off and on again
    double musicDb;        // the level of the music that follows the square
    bool warmthToZero;     // "lowWarmth" down to 0 while the stage is off
};

} // namespace

// 0.5 s of a full-scale square through the low band at full warmth and level;
// then the stage goes off, 1 s of music plays, and it comes on again. What the
// stage had kept of the square must not come out: the first 50 ms after the
// switch peak at most 6 dB above the steady output that follows.
TEST_F(PluginFileTest, AStageSwitchedBackOnStartsWithoutASpike)
{
    const Reenable cases[] = {
        {"low band, warmth to 0, music at -18 dBFS", kLowOnParam, -18.0, true},
        {"process, warmth to 0, music at -18 dBFS", kProcessParam, -18.0, true},
        {"low band, warmth unchanged, music at 0 dBFS", kLowOnParam, 0.0, false},
        {"process, warmth unchanged, music at 0 dBFS", kProcessParam, 0.0, false},
    };
    for (const Reenable& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case has its own instance, so nothing left from the previous square can affect it.
        VstHost h;
        ASSERT_TRUE(h.load(kPluginFile)) << h.error();
        h.open();
        h.setSampleRate(static_cast<float>(kRate));
        h.setBlockSize(kBlock);
        h.setParameter(kLowOnParam, 1.0f);
        h.setParameter(kLowWarmthParam, 1.0f);
        h.setParameter(kLowLevelParam, 1.0f);
        h.resume();

        float inL[kBlock], inR[kBlock], outL[kBlock], outR[kBlock];
        float* ins[2] = {inL, inR};
        float* outs[2] = {outL, outR};
        long frame = 0;
        // Runs `seconds` of `source`; answers the output's peak.
        auto play = [&](double seconds, auto&& source) {
            const long end = frame + static_cast<long>(seconds * kRate);
            double peak = 0.0;
            while (frame < end) {
                // The last block may be short: 0.05 s is 2205 frames, played as four blocks of 512
                // and one of 157.
                const int n = static_cast<int>(std::min<long>(kBlock, end - frame));
                for (int i = 0; i < n; ++i) {
                    // A source must be asked for channel 0 and then channel 1 of each frame,
                    // because both generators below step forward on channel 1.
                    inL[i] = source(0);
                    inR[i] = source(1);
                    ++frame;
                }
                h.processReplacing(ins, outs, n);
                for (int i = 0; i < n; ++i)
                    peak = std::max({peak, std::fabs(double(outL[i])), std::fabs(double(outR[i]))});
            }
            return peak;
        };

        long squareN = 0;
        auto square = [&](int channel) {
            // The sign flips every 200 frames, a period of 400, or about 110 Hz at this rate.
            const float v = (squareN / 200) % 2 ? -1.0f : 1.0f;
            if (channel == 1)
                ++squareN;
            return v;
        };
        play(0.5, square);
        // The switch is changed between blocks without a suspend, as during playback, so a reset
        // on suspend or resume cannot hide what the stage kept.
        h.setParameter(c.stageSwitch, 0.0f);
        if (c.warmthToZero)
            h.setParameter(kLowWarmthParam, 0.0f);
        // A level of -18 dB becomes an amplitude of about 0.126, and 0 dB becomes 1.
        Music music{std::pow(10.0, c.musicDb / 20.0)};
        auto tune = [&](int channel) {
            const float v = music.next(channel);
            if (channel == 1)
                ++music.n;
            return v;
        };
        play(1.0, tune);
        h.setParameter(c.stageSwitch, 1.0f);
        const double afterSwitch = play(0.05, tune);
        // This result is dropped: it lets the chain settle, so the steady measurement starts a
        // full second after the switch.
        play(0.95, tune);
        const double steady = play(0.5, tune);
        std::printf("    %s: %+.1f dBFS over a steady %+.1f dBFS\n", c.name, dB(afterSwitch), dB(steady));
        // 6 dB is about a factor of two in amplitude, so over a steady -18 dBFS the first 50 ms
        // may reach -12 dBFS.
        EXPECT_LE(dB(afterSwitch), dB(steady) + 6.0);
        h.suspend();
        h.close();
    }
}
