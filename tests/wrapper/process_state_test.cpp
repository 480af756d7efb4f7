// A build's process through the host stand-in: the 'All ' chunk that frames
// the plug-in's state, and the controls its parameters become.
#include "ControlValue.h"
#include "DplHost.h"
#include "ErrorSink.h"
#include "WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <random>

namespace {

using wrappertest::ConfigureTwoPrograms;
using wrappertest::HostedMock;

constexpr OSType kStateChunk = FourCC("All ");
constexpr long kRealTimeStereo = 1;

uint32_t Word(const std::vector<unsigned char>& bytes, size_t at)
{
    return (static_cast<uint32_t>(bytes[at]) << 24) | (static_cast<uint32_t>(bytes[at + 1]) << 16) |
           (static_cast<uint32_t>(bytes[at + 2]) << 8) | bytes[at + 3];
}

std::vector<unsigned char> Data(const std::vector<unsigned char>& chunk)
{
    return {chunk.begin() + kChunkHeaderSize, chunk.end()};
}

int32_t FrameSize(const std::vector<unsigned char>& chunk)
{
    int32_t size = 0;
    std::memcpy(&size, chunk.data(), sizeof size);
    return size;
}


TEST(ProcessState, TheParameterFormFillsA224ByteFrame)
{
    HostedMock hosted;
    ConfigureTwoPrograms(*hosted.mock);
    dpl::Instance* instance = hosted.Make(kRealTimeStereo, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    long size = 0;
    ASSERT_EQ(instance->Process()->HostGetChunkSize(kStateChunk, &size), kPlugInNoErr);
    EXPECT_EQ(size, 224);
    const auto chunk = instance->SaveChunk(kStateChunk);
    ASSERT_EQ(chunk.size(), 224u);
    EXPECT_EQ(FrameSize(chunk), 224);
    const auto data = Data(chunk);
    EXPECT_EQ(Word(data, 0), 3u);
    EXPECT_EQ(Word(data, 4), 2u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data() + 8)), "Init");
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.data() + 8 + 76)), "Lead");
    EXPECT_EQ(Word(data, 8 + 64 + 4), 0x3F000000u); // Init's 0.5
    EXPECT_EQ(Word(data, 8 + 76 + 64), 0x3E800000u); // Lead's 0.25
    EXPECT_EQ(Word(data, 160), 0x2001u);
    EXPECT_EQ(Word(data, 164), 1u);

    // Into a second instance whose plug-in starts elsewhere.
    hosted.mock->programNames.clear();
    hosted.mock->programValues = {{0.9f, 0.9f, 0.9f}, {0.9f, 0.9f, 0.9f}};
    hosted.mock->startProgram = 0;
    dpl::Instance* second = hosted.Make(kRealTimeStereo, dpl::Connections::Stereo);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->RestoreChunk(kStateChunk, chunk), kPlugInNoErr);
    EXPECT_EQ(hosted.mock->effects[1]->programNames, (std::vector<std::string> {"Init", "Lead"}));
    EXPECT_EQ(hosted.mock->effects[1]->program, 1);
    EXPECT_EQ(second->SaveChunk(kStateChunk), chunk);
}

TEST(ProcessState, TheChunkFormIsAskedForOncePerHostRequest)
{
    HostedMock hosted;
    hosted.mock->flags |= effFlagsProgramChunks;
    hosted.mock->chunk = {'A', 'B', 'C', 'D', 'E'};
    dpl::Instance* instance = hosted.Make(kRealTimeStereo, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    hosted.mock->calls.clear();
    // The size request and the save each ask the plug-in once.
    const auto chunk = instance->SaveChunk(kStateChunk);
    EXPECT_EQ(FrameSize(chunk), 56 + 13);
    EXPECT_EQ(Data(chunk), (std::vector<unsigned char> {'A', 'B', 'C', 'D', 'E', 0, 0, 0x30, 0, 0, 0, 0x30, 0}));
    const auto opcodes = hosted.mock->DispatchOpcodes();
    EXPECT_EQ(std::count(opcodes.begin(), opcodes.end(), effGetChunk), 2);
}

// A plug-in whose state grows after the process was made (a file chosen, a
// larger state restored) keeps every byte, on the first save and the next.
TEST(ProcessState, AStateThatGrewSinceTheProcessWasMadeIsSavedWhole)
{
    HostedMock hosted;
    hosted.mock->flags |= effFlagsProgramChunks;
    hosted.mock->chunk = {'A', 'B', 'C', 'D', 'E'};
    dpl::Instance* first = hosted.Make(kRealTimeStereo, dpl::Connections::Stereo);
    dpl::Instance* second = hosted.Make(kRealTimeStereo, dpl::Connections::Stereo);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    std::vector<unsigned char> grown(609);
    for (size_t i = 0; i < grown.size(); ++i)
        grown[i] = static_cast<unsigned char>(i * 7 + 1);
    hosted.mock->effects[0]->chunk = grown;

    long size = 0;
    ASSERT_EQ(first->Process()->HostGetChunkSize(kStateChunk, &size), kPlugInNoErr);
    EXPECT_EQ(size, 56 + 609 + 8);
    const auto saved = first->SaveChunk(kStateChunk);
    ASSERT_EQ(saved.size(), 56u + 609u + 8u);
    EXPECT_EQ(FrameSize(saved), 56 + 609 + 8);
    EXPECT_TRUE(std::equal(grown.begin(), grown.end(), saved.begin() + kChunkHeaderSize));

    // Restored into an instance made with the 5-byte state, and saved twice.
    ASSERT_EQ(second->RestoreChunk(kStateChunk, saved), kPlugInNoErr);
    EXPECT_EQ(hosted.mock->effects[1]->chunk, grown);
    EXPECT_EQ(second->SaveChunk(kStateChunk), saved);
    EXPECT_EQ(second->SaveChunk(kStateChunk), saved);
}

// Only a record with less room than the state needs (the state grew between
// the host's size request and its save) gets the empty state, with a line.
TEST(ProcessState, AStateThatOutgrewTheRoomTheHostOffersIsSavedEmpty)
{
    HostedMock hosted;
    hosted.mock->flags |= effFlagsProgramChunks;
    hosted.mock->chunk = {'A', 'B', 'C', 'D', 'E'};
    dpl::Instance* instance = hosted.Make(kRealTimeStereo, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    long size = 0;
    ASSERT_EQ(instance->Process()->HostGetChunkSize(kStateChunk, &size), kPlugInNoErr);
    ASSERT_EQ(size, 56 + 13);
    hosted.mock->effects[0]->chunk.assign(40, 'x');
    std::vector<unsigned char> chunk(static_cast<size_t>(size), 0xEE);
    qeb::os::StandardErrorCapture capture;
    ASSERT_EQ(instance->Process()->HostGetChunk(kStateChunk, reinterpret_cast<SFicPlugInChunk*>(chunk.data())),
              kPlugInNoErr);
    EXPECT_EQ(FrameSize(chunk), 56 + 8);
    EXPECT_EQ(std::vector<unsigned char>(chunk.begin() + kChunkHeaderSize, chunk.begin() + kChunkHeaderSize + 8),
              std::vector<unsigned char>(8, 0));
    // Nothing past the room was written.
    EXPECT_TRUE(std::all_of(chunk.begin() + kChunkHeaderSize + 8, chunk.end(), [](unsigned char c) { return c == 0xEE; }));
    EXPECT_NE(capture.Text().find("saved empty"), std::string::npos);
    // ...and restoring that frame leaves the plug-in's chunk alone.
    chunk.resize(56 + 8);
    EXPECT_EQ(instance->RestoreChunk(kStateChunk, chunk), kPlugInNoErr);
    EXPECT_EQ(hosted.mock->effects[0]->chunk, std::vector<unsigned char>(40, 'x'));
}

// After a restore of either form the host's controls show what the plug-in
// holds, so that touching one writes nothing stale back.
struct RestoredControlsCase
{
    const char* name;
    void (*configure)(MockVstState& state);
    uint32_t tag; // written over the saved trailer's tag; 0 keeps it
};

void PrintTo(const RestoredControlsCase& c, std::ostream* out)
{
    *out << c.name;
}

void ParameterForm(MockVstState& state)
{
    ConfigureTwoPrograms(state); // program 1 current: {0.25, 0.75, 0.125}
}

void ChunkForm(MockVstState& state)
{
    state.flags |= effFlagsProgramChunks;
    state.chunkHoldsParams = true;
    state.params = {0.25f, 0.75f, 0.125f};
}

const RestoredControlsCase kRestoredControlsCases[] = {
    {"ParameterForm", ParameterForm, 0},
    {"ParameterFormWithTheOlderTag", ParameterForm, 0x2000},
    {"ChunkForm", ChunkForm, 0},
};

class RestoredControlsTest : public ::testing::TestWithParam<RestoredControlsCase>
{
};

TEST_P(RestoredControlsTest, ShowThePluginsValuesAndATouchKeepsThem)
{
    const RestoredControlsCase& c = GetParam();
    const std::vector<float> saved {0.25f, 0.75f, 0.125f};
    HostedMock hosted;
    c.configure(*hosted.mock);
    dpl::Instance* first = hosted.Make(kRealTimeStereo, dpl::Connections::Stereo);
    ASSERT_NE(first, nullptr);
    auto chunk = first->SaveChunk(kStateChunk);
    ASSERT_GE(chunk.size(), kChunkHeaderSize + 16u);
    if (c.tag != 0) {
        ASSERT_EQ(Word(chunk, chunk.size() - 8), 0x2001u);
        for (int byte = 0; byte < 4; ++byte)
            chunk[chunk.size() - 8 + static_cast<size_t>(byte)] = static_cast<unsigned char>(c.tag >> (24 - 8 * byte));
    }

    // A second instance whose plug-in and controls start elsewhere.
    hosted.mock->params = {0.9f, 0.9f, 0.9f};
    if (!hosted.mock->programValues.empty())
        hosted.mock->programValues = {{0.9f, 0.9f, 0.9f}, {0.9f, 0.9f, 0.9f}};
    hosted.mock->startProgram = 0;
    dpl::Instance* second = hosted.Make(kRealTimeStereo, dpl::Connections::Stereo);
    ASSERT_NE(second, nullptr);
    ASSERT_EQ(second->GetControl(3), DoubleToControlValue(0.9f, 0.0, 1.0));
    ASSERT_EQ(second->RestoreChunk(kStateChunk, chunk), kPlugInNoErr);
    const MockEffect& effect = *hosted.mock->effects[1];
    ASSERT_EQ(effect.params, saved);

    for (size_t i = 0; i < saved.size(); ++i)
        EXPECT_EQ(second->GetControl(static_cast<long>(i) + 2), DoubleToControlValue(saved[i], 0.0, 1.0)) << i;
    EXPECT_EQ(second->ControlText(3), "0.75 dB");

    // Each control touched at what it shows: the plug-in keeps the restored
    // values and hears nothing.
    hosted.mock->calls.clear();
    for (long control = 2; control < 2 + static_cast<long>(saved.size()); ++control)
        ASSERT_EQ(second->SetControl(control, second->GetControl(control)), kPlugInNoErr);
    EXPECT_EQ(effect.params, saved);
    EXPECT_TRUE(std::none_of(hosted.mock->calls.begin(), hosted.mock->calls.end(),
                             [](const MockCall& call) { return call.kind == MockCall::SetParameter; }));
}

INSTANTIATE_TEST_SUITE_P(Forms, RestoredControlsTest, ::testing::ValuesIn(kRestoredControlsCases),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- a restored state keeps its values whatever the controls showed --------------

// The plug-in of the round trips: 5 parameters, parameter 1 a switch (Off
// below 0.5, On from it), the others continuous over 0..1; 2 programs.
constexpr long kRoundTripParams = 5;
constexpr long kRoundTripSwitch = 1;

void ConfigureRoundTrips(MockVstState& state)
{
    state.numParams = kRoundTripParams;
    state.numPrograms = 2;
    state.displays = {"", "Off"};
    state.displaysFromHalf = {"", "On"};
    state.programNames = {"Init", "Lead"};
    state.programValues.assign(2, std::vector<float>(kRoundTripParams, 0.25f));
    state.startProgram = 0;
}

struct StoredProgram
{
    std::string name;
    std::vector<float> values;
};

void PutWord(std::vector<unsigned char>& bytes, size_t at, uint32_t word)
{
    for (int byte = 0; byte < 4; ++byte)
        bytes[at + static_cast<size_t>(byte)] = static_cast<unsigned char>(word >> (24 - 8 * byte));
}

// The whole 'All ' record of a parameter form: the header, the programs,
// tag 0x2001 and the current program.
std::vector<unsigned char> ParameterFormRecord(const std::vector<StoredProgram>& programs, uint32_t current)
{
    const size_t params = programs.empty() ? 0 : programs[0].values.size();
    const size_t recordSize = 64 + 4 * params;
    std::vector<unsigned char> chunk(kChunkHeaderSize + 8 + programs.size() * recordSize + 8, 0);
    unsigned char* data = chunk.data() + kChunkHeaderSize;
    PutWord(chunk, kChunkHeaderSize, static_cast<uint32_t>(params));
    PutWord(chunk, kChunkHeaderSize + 4, static_cast<uint32_t>(programs.size()));
    for (size_t p = 0; p < programs.size(); ++p) {
        const size_t record = 8 + p * recordSize;
        std::memcpy(data + record, programs[p].name.data(), std::min<size_t>(programs[p].name.size(), 63));
        for (size_t i = 0; i < params; ++i)
            PutWord(chunk, kChunkHeaderSize + record + 64 + 4 * i, std::bit_cast<uint32_t>(programs[p].values[i]));
    }
    PutWord(chunk, chunk.size() - 8, 0x2001);
    PutWord(chunk, chunk.size() - 4, current);
    return chunk;
}

// A value restored into a parameter is the value it holds afterwards, bit for
// bit, also where no control value shows it exactly and the host hands the
// wrapper's write of the control back, and whatever the control showed before.
struct KeptValueCase
{
    const char* name;
    long parameter;
    float stored;
    bool setControlBefore; // the host puts controlBefore into the control first
    int32_t controlBefore;
    int restores;
};

void PrintTo(const KeptValueCase& c, std::ostream* out)
{
    *out << c.name;
}

const KeptValueCase kKeptValueCases[] = {
    {"OneTenThousandth", 0, 1e-4f, false, 0, 1},
    {"ASwitchAtThreeTenthsAfterOff", kRoundTripSwitch, 0.3f, true, 0, 1},
    {"ASwitchAtThreeTenthsAfterOn", kRoundTripSwitch, 0.3f, true, 1, 1},
    {"TenToTheMinusTwentyTwice", 2, 1e-20f, false, 0, 2},
    {"ADenormalTwice", 3, std::numeric_limits<float>::denorm_min() * 1000.0f, false, 0, 2},
    {"ADenormalTwiceFromTheBottom", 4, std::numeric_limits<float>::denorm_min(), true, INT32_MIN, 2},
};

class KeptValueTest : public ::testing::TestWithParam<KeptValueCase>
{
};

TEST_P(KeptValueTest, ARestoredValueIsKeptBitForBit)
{
    const KeptValueCase& c = GetParam();
    HostedMock hosted;
    ConfigureRoundTrips(*hosted.mock);
    dpl::Instance* instance = hosted.Make(kRealTimeStereo, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    const long control = c.parameter + 2;
    if (c.setControlBefore) {
        ASSERT_EQ(instance->SetControl(control, c.controlBefore), kPlugInNoErr);
        ASSERT_EQ(instance->GetControl(control), c.controlBefore);
    }
    std::vector<StoredProgram> programs {{"Init", std::vector<float>(kRoundTripParams, 0.5f)},
                                         {"Lead", std::vector<float>(kRoundTripParams, 0.75f)}};
    programs[1].values[static_cast<size_t>(c.parameter)] = c.stored;
    const auto record = ParameterFormRecord(programs, 1);
    const MockEffect& effect = *hosted.mock->effects[0];
    for (int restore = 1; restore <= c.restores; ++restore) {
        ASSERT_EQ(instance->RestoreChunk(kStateChunk, record), kPlugInNoErr);
        EXPECT_EQ(std::bit_cast<uint32_t>(effect.params[static_cast<size_t>(c.parameter)]),
                  std::bit_cast<uint32_t>(c.stored))
            << "restore " << restore << ": " << effect.params[static_cast<size_t>(c.parameter)];
        EXPECT_EQ(Data(instance->SaveChunk(kStateChunk)), Data(record)) << "restore " << restore;
    }
}

INSTANTIATE_TEST_SUITE_P(Values, KeptValueTest, ::testing::ValuesIn(kKeptValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// One value of a random state: mostly any float in 0..1 the state can hold,
// with the ends, tiny values and denormals well represented.
float RandomStoredValue(std::mt19937& random)
{
    const uint32_t kind = random() % 8;
    const uint32_t bits = random();
    switch (kind) {
    case 0:
        return 0.0f;
    case 1:
        return 1.0f;
    case 2: // a denormal
        return std::bit_cast<float>(bits & 0x007FFFFFu);
    case 3: // a positive float below 1 with any exponent
        return std::bit_cast<float>((bits & 0x007FFFFFu) | ((bits >> 23) % 127u) << 23);
    default: // 24 bits spread evenly over 0..1
        return static_cast<float>(bits >> 8) / 16777216.0f;
    }
}

std::string RandomName(std::mt19937& random)
{
    std::string name(random() % 25, ' ');
    for (char& c : name)
        c = static_cast<char>(' ' + random() % 95);
    return name;
}

// Save, restore, save gives the same bytes, over many random states, one
// after another in the same instance (so the controls show the state before,
// or a value the host put there), in both directions a state can differ.
TEST(ProcessState, ARestoredStateSavesAsTheSameBytes)
{
    constexpr int kRoundTrips = 20000;
    HostedMock hosted;
    ConfigureRoundTrips(*hosted.mock);
    dpl::Instance* instance = hosted.Make(kRealTimeStereo, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    hosted.mock->quiet = true;
    std::mt19937 random(20261219);
    int differing = 0;
    for (int trip = 0; trip < kRoundTrips; ++trip) {
        std::vector<StoredProgram> programs(2);
        for (auto& program : programs) {
            program.name = RandomName(random);
            for (long i = 0; i < kRoundTripParams; ++i)
                program.values.push_back(RandomStoredValue(random));
        }
        const auto record = ParameterFormRecord(programs, random() % 2);
        // Now and then the host has put a value of its own into a control.
        if (random() % 4 == 0)
            instance->SetControl(2 + static_cast<long>(random() % kRoundTripParams), static_cast<int32_t>(random()));
        instance->RestoreChunk(kStateChunk, record);
        const auto saved = instance->SaveChunk(kStateChunk);
        instance->RestoreChunk(kStateChunk, saved);
        if (Data(saved) != Data(record) || instance->SaveChunk(kStateChunk) != saved)
            ++differing;
        hosted.host.ClearAutomationLog();
    }
    EXPECT_EQ(differing, 0) << "of " << kRoundTrips << " round trips";
}

TEST(ProcessControls, EveryParameterBecomesTheControlAfterTheMasterBypass)
{
    HostedMock hosted;
    hosted.mock->numParams = 13;
    hosted.mock->displays.assign(13, "");
    hosted.mock->displays[5] = "Auto"; // the same text everywhere: learned
    dpl::Instance* instance = hosted.Make(kRealTimeStereo, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->Process()->HostGetNumControls(), 14);
    // Parameter 12 is control 14.
    EXPECT_EQ(instance->ControlName(14), "12: Param12");
    EXPECT_EQ(instance->ControlName(14, 5), "Param");
    EXPECT_EQ(instance->ControlName(14, 4), "Par");
    // The mock shows "%.2f" of its value: a linear control over 0.00..1.00
    // with its label as unit, 100 steps.
    long steps = 0;
    instance->Process()->HostGetControlNumSteps(14, &steps);
    EXPECT_EQ(steps, 100);
    instance->SetControl(14, DoubleToControlValue(0.25, 0.0, 1.0));
    EXPECT_EQ(instance->ControlText(14), "0.25 dB");
    EXPECT_EQ(hosted.mock->effects[0]->params[12], 0.25f);
    instance->Process()->HostGetControlNumSteps(7, &steps);
    EXPECT_EQ(steps, 101);
    EXPECT_EQ(instance->ControlText(7), "Auto");
    // The probe put every parameter back where it was.
    for (long i = 0; i < 12; ++i)
        EXPECT_EQ(hosted.mock->effects[0]->params[static_cast<size_t>(i)], 0.25f) << i;
}

TEST(ProcessControls, AnOnOffParameterIsOffAtZeroAndOnAtOne)
{
    HostedMock hosted;
    hosted.mock->displays = {"", "Off"};
    hosted.mock->displaysFromHalf = {"", "On"};
    hosted.mock->params = {0.25f, 1.0f, 0.25f};
    dpl::Instance* instance = hosted.Make(kRealTimeStereo, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    long steps = 0;
    instance->Process()->HostGetControlNumSteps(3, &steps);
    ASSERT_EQ(steps, 2);
    EXPECT_EQ(instance->GetControl(3), 1);
    EXPECT_EQ(instance->ControlText(3), "On");

    auto& params = hosted.mock->effects[0]->params;
    instance->SetControl(3, 0);
    EXPECT_EQ(params[1], 0.0f);
    EXPECT_EQ(instance->ControlText(3), "Off");
    instance->SetControl(3, 1);
    EXPECT_EQ(params[1], 1.0f);

    // The plug-in switching itself reaches the host control, both ways.
    MockHostQuery automate {audioMasterAutomate, 1};
    automate.nullPtr = true;
    automate.opt = 0.0f;
    hosted.mock.AskHost(0, automate);
    EXPECT_EQ(instance->GetControl(3), 0);
    automate.opt = 1.0f;
    hosted.mock.AskHost(0, automate);
    EXPECT_EQ(instance->GetControl(3), 1);
    // A display refresh leaves the switch and the plug-in where they are.
    MockHostQuery refresh {audioMasterUpdateDisplay};
    refresh.nullPtr = true;
    hosted.mock.AskHost(0, refresh);
    EXPECT_EQ(instance->GetControl(3), 1);
    EXPECT_EQ(params[1], 1.0f);
}

} // namespace
