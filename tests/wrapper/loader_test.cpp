#include "CPluginWrapper.h"
#include "CPluginWrapperCallback.h"
#include "DAE.h"
#include "ErrorSink.h"
#include "WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <sys/resource.h>

#include <atomic>
#include <thread>

namespace {

using wrappertest::MockVst;
using wrappertest::RecordingCallback;
using wrappertest::TempBundle;

constexpr std::string_view kFailedToLoad = "*** Mach-O bundle failed to load\n";
constexpr std::string_view kNoMain = "*** RTAS Mach-O ...couldn't find main\n";

class LoaderTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wrappertest::SetProductRow(0);
        SetPlugInBundleFolder(bundle.Folder().string());
    }
    void TearDown() override { SetPlugInBundleFolder(""); }

    std::unique_ptr<CPluginWrapper> Load()
    {
        auto wrapper = std::make_unique<CPluginWrapper>(nullptr);
        wrapper->SetCallback(&callback);
        wrapper->LoadPlugin(BuildProduct().hostedFileName);
        return wrapper;
    }

    std::string LoadAndCapture()
    {
        qeb::os::StandardErrorCapture capture;
        loaded = Load();
        return capture.Text();
    }

    MockVst mock;
    TempBundle bundle {"Qeb Clampwell2"};
    RecordingCallback callback;
    std::unique_ptr<CPluginWrapper> loaded;
};

TEST_F(LoaderTest, MissingBundleWritesTheFirstMessageOnceAndStaysEmpty)
{
    const std::string text = LoadAndCapture();
    EXPECT_EQ(text, kFailedToLoad);
    EXPECT_EQ(text.size(), 33u);
    EXPECT_FALSE(loaded->IsInitialized());
    EXPECT_EQ(loaded->GetNumParams(), 0);
    EXPECT_EQ(loaded->GetLatency(), 0);
    EXPECT_FALSE(loaded->IsSynth());
    long size = 0;
    loaded->GetStateSize(&size);
    EXPECT_EQ(size, 8);
    long width = 1, height = 1;
    loaded->GetEditorSize(&width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    float channel[4] = {1, 2, 3, 4};
    float* buffers[4] = {channel, channel, channel, channel};
    loaded->Process(buffers, 4);
    EXPECT_EQ(channel[3], 4.0f);
}

TEST_F(LoaderTest, EachLoadWritesItsMessageOnce)
{
    qeb::os::StandardErrorCapture capture;
    auto wrapper = Load();
    wrapper->LoadPlugin(BuildProduct().hostedFileName);
    EXPECT_EQ(capture.Text(), std::string(kFailedToLoad) + std::string(kFailedToLoad));
}

TEST_F(LoaderTest, WithoutAKnownResourcesFolderNothingIsLookedFor)
{
    SetPlugInBundleFolder("");
    // The test program is no bundle, so its own address names no folder either.
    EXPECT_EQ(LoadAndCapture(), kFailedToLoad);
    EXPECT_FALSE(loaded->IsInitialized());
    EXPECT_EQ(mock->mainCalls, 0);
}

struct BrokenBundleCase
{
    const char* what;
    void (*place)(const TempBundle&);
    std::string expectedText;
};

void PrintTo(const BrokenBundleCase& c, std::ostream* out)
{
    *out << c.what;
}

class BrokenBundleTest : public LoaderTest, public ::testing::WithParamInterface<BrokenBundleCase>
{
};

TEST_P(BrokenBundleTest, WritesExactlyItsMessages)
{
    GetParam().place(bundle);
    EXPECT_EQ(LoadAndCapture(), GetParam().expectedText);
    EXPECT_TRUE(loaded->IsInitialized());
    EXPECT_EQ(loaded->GetNumParams(), 0);
    EXPECT_EQ(mock->mainCalls, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Bundles, BrokenBundleTest,
    ::testing::Values(
        // A failed load runs no lookup (it would search the whole process) but
        // still reports both lines.
        BrokenBundleCase {"FolderWithoutCode",
                          [](const TempBundle& b) { std::filesystem::create_directories(b.HostedPath()); },
                          std::string(kFailedToLoad) + std::string(kNoMain)},
        BrokenBundleCase {"NotAnObject", [](const TempBundle& b) { b.PlaceHostedText("not a shared object\n"); },
                          std::string(kFailedToLoad) + std::string(kNoMain)},
        BrokenBundleCase {"NoEntry", [](const TempBundle& b) { b.PlaceHosted(QEB_MOCK_NO_MAIN); },
                          std::string(kNoMain)}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(LoaderTest, LoadsTheSharedObjectItselfOrAFolderHoldingIt)
{
    bundle.PlaceHosted(QEB_MOCK_VST);
    EXPECT_EQ(LoadAndCapture(), "");
    EXPECT_TRUE(loaded->IsLoaded());
    EXPECT_EQ(loaded->GetNumParams(), 3);

    TempBundle folderForm {"Qeb Clampwell2"};
    folderForm.PlaceHostedFolder(QEB_MOCK_VST);
    SetPlugInBundleFolder(folderForm.Folder().string());
    auto second = Load();
    EXPECT_TRUE(second->IsLoaded());
    EXPECT_EQ(mock->liveEffects, 2);
}

struct RefusedEffectCase
{
    const char* what;
    void (*configure)(MockVstState&);
};

void PrintTo(const RefusedEffectCase& c, std::ostream* out)
{
    *out << c.what;
}

class RefusedEffectTest : public LoaderTest, public ::testing::WithParamInterface<RefusedEffectCase>
{
};

TEST_P(RefusedEffectTest, StaysEmptyWithoutAMessageAndLeavesTheRecordAlone)
{
    bundle.PlaceHosted(QEB_MOCK_VST);
    GetParam().configure(*mock);
    EXPECT_EQ(LoadAndCapture(), "");
    EXPECT_TRUE(loaded->IsInitialized());
    EXPECT_FALSE(loaded->IsLoaded());
    EXPECT_EQ(loaded->GetNumParams(), 0);
    ASSERT_EQ(mock->effects.size(), 1u);
    EXPECT_EQ(mock->effects[0]->effect.resvd1, 0);
    EXPECT_TRUE(mock->DispatchOpcodes().empty());
}

INSTANTIATE_TEST_SUITE_P(Effects, RefusedEffectTest,
                         ::testing::Values(RefusedEffectCase {"WrongMagic", [](MockVstState& s) { s.magic = 0x56737451; }},
                                           RefusedEffectCase {"NullEffect", [](MockVstState& s) { s.returnNull = true; }},
                                           RefusedEffectCase {"NullDispatcher",
                                                              [](MockVstState& s) { s.nullDispatcher = true; }}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(LoaderTest, OpensAt44100AndThenTakesTheHostsRateAndBlockSize)
{
    bundle.PlaceHosted(QEB_MOCK_VST);
    auto wrapper = Load();
    ASSERT_EQ(mock->DispatchOpcodes(), (std::vector<int32_t> {effOpen, effSetSampleRate}));
    EXPECT_EQ(mock->calls.back().opt, 44100.0f);
    EXPECT_EQ(mock->resvd1SeenDuringOpen, reinterpret_cast<VstIntPtr>(wrapper.get()));

    mock->calls.clear();
    wrapper->SetSampleRate(48000.0f);
    wrapper->SetBlockSize(32);
    wrapper->Resume();
    ASSERT_EQ(mock->DispatchOpcodes(), (std::vector<int32_t> {effSetSampleRate, effSetBlockSize, effMainsChanged}));
    EXPECT_EQ(mock->calls[0].opt, 48000.0f);
    EXPECT_EQ(mock->calls[1].index, 32);
    EXPECT_EQ(mock->calls[1].value, 32);
    EXPECT_EQ(mock->calls[2].index, 1);
    EXPECT_EQ(mock->calls[2].value, 1);
    EXPECT_TRUE(wrapper->IsResumed());

    mock->calls.clear();
    wrapper.reset();
    EXPECT_EQ(mock->DispatchOpcodes(), (std::vector<int32_t> {effMainsChanged, effClose}));
    EXPECT_EQ(mock->liveEffects, 0);
}

TEST_F(LoaderTest, SampleRateTable)
{
    bundle.PlaceHosted(QEB_MOCK_VST);
    auto wrapper = Load();
    struct Case
    {
        float rate;
        int32_t integer;
        double timeInfo;
    };
    const Case cases[] = {
        {14999.0f, 44100, 44100.0},
        {200001.0f, 44100, 44100.0},
        {200000.0f, 200000, 200000.0},
        {15000.0f, 15000, 15000.0},
        {48000.7f, 48000, static_cast<double>(48000.7f)},
        {std::nanf(""), 44100, 44100.0},
    };
    for (const Case& c : cases) {
        mock->calls.clear();
        wrapper->SetSampleRate(c.rate);
        EXPECT_EQ(wrapper->GetSampleRateValue(), c.integer) << c.rate;
        EXPECT_EQ(wrapper->GetTimeInfo()->sampleRate, c.timeInfo) << c.rate;
        ASSERT_EQ(mock->DispatchOpcodes(), (std::vector<int32_t> {effSetSampleRate}));
        EXPECT_EQ(static_cast<double>(mock->calls[0].opt), c.timeInfo);
    }
}

TEST_F(LoaderTest, TimeInfoStartsAt120BeatsInFourFour)
{
    auto wrapper = Load();
    const VstTimeInfo* info = wrapper->GetTimeInfo();
    EXPECT_EQ(info->sampleRate, 44100.0);
    EXPECT_EQ(info->tempo, 120.0);
    EXPECT_EQ(info->timeSigNumerator, 4);
    EXPECT_EQ(info->timeSigDenominator, 4);
    EXPECT_EQ(info->flags, 1536);
}

TEST_F(LoaderTest, ParameterReadsAndWritesAreBoundedAndSkipEqualValues)
{
    bundle.PlaceHosted(QEB_MOCK_VST);
    auto wrapper = Load();
    mock->calls.clear();
    EXPECT_EQ(wrapper->GetParameter(-1), 0.0f);
    EXPECT_EQ(wrapper->GetParameter(3), 0.0f);
    wrapper->SetParameter(3, 0.5f);
    wrapper->SetParameter(-1, 0.5f);
    EXPECT_TRUE(mock->calls.empty());

    wrapper->SetParameter(1, 0.25f); // what the plug-in holds already
    ASSERT_EQ(mock->calls.size(), 1u);
    EXPECT_EQ(mock->calls[0].kind, MockCall::GetParameter);
    wrapper->SetParameter(1, 0.75f);
    EXPECT_EQ(mock->calls.back().kind, MockCall::SetParameter);
    EXPECT_EQ(wrapper->GetParameter(1), 0.75f);
    mock->calls.clear();
    wrapper->SetParameter(1, std::nanf(""));
    EXPECT_EQ(mock->calls.back().kind, MockCall::SetParameter);
}

TEST_F(LoaderTest, OutOfRangeAutomationFlagsOnlyThatParameterUntilTheNextLoad)
{
    bundle.PlaceHosted(QEB_MOCK_VST);
    // Sent from effOpen: the flags exist by then.
    mock->automateDuringOpen = {{1, 1.5f}, {3, 2.0f}, {-1, 2.0f}, {0, 1.0f}};
    auto wrapper = Load();
    EXPECT_TRUE(wrapper->IsParameterFlagged(1));
    EXPECT_FALSE(wrapper->IsParameterFlagged(0));
    EXPECT_FALSE(wrapper->IsParameterFlagged(2));
    ASSERT_EQ(callback.automated.size(), 1u);
    EXPECT_EQ(callback.automated[0], (std::pair<long, float> {0, 1.0f}));

    mock->calls.clear();
    wrapper->SetParameter(1, 0.9f);
    EXPECT_TRUE(mock->calls.empty());
    wrapper->SetParameter(2, 0.9f);
    EXPECT_EQ(mock->calls.back().kind, MockCall::SetParameter);

    mock->automateDuringOpen.clear();
    wrapper->LoadPlugin(BuildProduct().hostedFileName);
    EXPECT_FALSE(wrapper->IsParameterFlagged(1));
}

TEST_F(LoaderTest, TextsAreCutToTheCallersRoomAndEmptyOutsideTheRange)
{
    bundle.PlaceHosted(QEB_MOCK_VST);
    mock->displays = {"", "-inf"};
    auto wrapper = Load();
    char text[CPluginWrapperInterface::kTextSize];
    wrapper->GetParameterDisplay(1, text);
    EXPECT_STREQ(text, "-inf");
    wrapper->GetParameterName(2, text);
    EXPECT_STREQ(text, "Param2");
    wrapper->GetParameterLabel(0, text);
    EXPECT_STREQ(text, "dB");
    wrapper->GetParameterText(0, text);
    EXPECT_STREQ(text, "0.25");
    std::strcpy(text, "stale");
    wrapper->GetParameterDisplay(3, text);
    EXPECT_STREQ(text, "");

    // A plug-in that writes far past the published limits.
    mock->overlongText = std::string(300, 'x');
    wrapper->GetParameterName(0, text);
    EXPECT_EQ(std::strlen(text), 63u);
}

TEST_F(LoaderTest, ProcessHandsOnePointerPerPluginChannel)
{
    bundle.PlaceHosted(QEB_MOCK_VST);
    mock->numInputs = 6;
    mock->numOutputs = 6;
    auto wrapper = Load();
    long channels = 0;
    wrapper->GetMaxChannels(&channels);
    EXPECT_EQ(channels, 6);
    wrapper->SetBlockSize(32);
    wrapper->Resume();
    std::vector<float> one(32, 1.0f), two(32, 2.0f), side(32, 4.0f);
    float* buffers[4] = {one.data(), two.data(), side.data(), side.data()};
    wrapper->Process(buffers, 32);
    EXPECT_EQ(mock->maxPointersChecked, 6);
    EXPECT_EQ(one[31], 0.5f);
    EXPECT_EQ(two[0], 1.0f);
}

TEST_F(LoaderTest, ProcessRunsQueuedEventsAndDropsThe1025th)
{
    bundle.PlaceHosted(QEB_MOCK_VST);
    auto wrapper = Load();
    wrapper->SetBlockSize(8);
    wrapper->Resume();
    // Event i carries i in its data bytes, so order and loss both show.
    const auto byte = [](int value) { return static_cast<unsigned char>(value); };
    for (int i = 0; i < 1025; ++i)
        wrapper->AddMidiEvent(0x90, byte(i & 0x7F), byte(i >> 7), byte(i * 7), i % 8);
    std::vector<float> channel(8, 1.0f);
    float* buffers[4] = {channel.data(), channel.data(), channel.data(), channel.data()};
    mock->calls.clear();
    wrapper->Process(buffers, 8);
    EXPECT_EQ(mock->DispatchOpcodes(), (std::vector<int32_t> {effProcessEvents}));
    EXPECT_EQ(mock->eventListSizes, (std::vector<int32_t> {1024}));
    ASSERT_EQ(mock->eventLog.size(), 1024u);
    for (int i = 0; i < 1024; ++i) {
        const VstMidiEvent& event = mock->eventLog[static_cast<size_t>(i)];
        EXPECT_EQ(event.type, kVstMidiType) << i;
        EXPECT_EQ(event.byteSize, 32) << i;
        EXPECT_EQ(event.deltaFrames, i % 8) << i;
        EXPECT_EQ(event.flags | event.noteLength | event.noteOffset, 0) << i;
        EXPECT_EQ(byte(event.midiData[0]), 0x90) << i;
        EXPECT_EQ(byte(event.midiData[1]), byte(i & 0x7F)) << i;
        EXPECT_EQ(byte(event.midiData[2]), byte(i >> 7)) << i;
        EXPECT_EQ(byte(event.midiData[3]), byte(i * 7)) << i;
        EXPECT_EQ(event.detune | event.noteOffVelocity | event.reserved1 | event.reserved2, 0) << i;
    }
    // The 1025th (data bytes 0 and 8) is nowhere, nor does it come later.
    EXPECT_TRUE(std::none_of(mock->eventLog.begin(), mock->eventLog.end(),
                             [](const VstMidiEvent& event) { return event.midiData[2] == 8; }));
    mock->calls.clear();
    wrapper->Process(buffers, 8);
    EXPECT_TRUE(mock->DispatchOpcodes().empty());
    EXPECT_EQ(mock->eventLog.size(), 1024u);

    // The queue starts empty again: one more event arrives alone.
    wrapper->AddMidiEvent(0x90, 1, 2, 3, 5);
    wrapper->Process(buffers, 8);
    EXPECT_EQ(mock->eventListSizes, (std::vector<int32_t> {1024, 1}));
    ASSERT_EQ(mock->eventLog.size(), 1025u);
    const VstMidiEvent& last = mock->eventLog.back();
    EXPECT_EQ(last.deltaFrames, 5);
    EXPECT_EQ((std::vector<unsigned char>(last.midiData, last.midiData + 4)),
              (std::vector<unsigned char> {0x90, 1, 2, 3}));
}

TEST_F(LoaderTest, IdleRequestsRunOnlyOnTheMainThread)
{
    bundle.PlaceHosted(QEB_MOCK_VST);
    auto wrapper = Load();
    MockHostQuery idle {audioMasterIdle};
    mock.AskHost(0, idle);
    EXPECT_EQ(callback.idles, 1);
    std::thread([&] { mock.AskHost(0, idle); }).join();
    EXPECT_EQ(callback.idles, 1);
}

TEST_F(LoaderTest, TheCodeStaysWhileAnyInstanceHoldsItAndGoesWithTheLast)
{
    bundle.PlaceHosted(QEB_MOCK_VST);
    const int32_t before = CPluginWrapper::GetInstanceCount();
    auto first = Load();
    auto second = Load();
    EXPECT_EQ(CPluginWrapper::GetInstanceCount(), before + 2);
    ASSERT_TRUE(first->IsLoaded() && second->IsLoaded());
    mock.Release(); // the test's own reference

    first->UnloadPlugin();
    EXPECT_TRUE(wrappertest::MockIsLoaded());
    first.reset();
    EXPECT_EQ(CPluginWrapper::GetInstanceCount(), before + 1);
    EXPECT_TRUE(wrappertest::MockIsLoaded());
    second.reset();
    EXPECT_EQ(CPluginWrapper::GetInstanceCount(), before);
    EXPECT_FALSE(wrappertest::MockIsLoaded());
}

TEST_F(LoaderTest, EditorSizeWithoutAnEditorFollowsTheParameterCount)
{
    bundle.PlaceHosted(QEB_MOCK_VST);
    mock->numParams = 28;
    auto wrapper = Load();
    long width = 0, height = 0;
    wrapper->GetEditorSize(&width, &height);
    EXPECT_EQ(width, 480);
    EXPECT_EQ(height, 300);
    long untouched = 7;
    wrapper->GetEditorSize(&untouched, nullptr);
    EXPECT_EQ(untouched, 7);
}

TEST_F(LoaderTest, EditorSizeComesFromThePluginsRectangle)
{
    bundle.PlaceHosted(QEB_MOCK_VST);
    mock->flags |= effFlagsHasEditor;
    auto wrapper = Load();
    long width = 0, height = 0;
    wrapper->GetEditorSize(&width, &height);
    EXPECT_EQ(width, 300);
    EXPECT_EQ(height, 150);
}

} // namespace

namespace {

TEST_F(LoaderTest, UnloadingKeepsRendersOutOfThePluginWhileItCloses)
{
    bundle.PlaceHosted(QEB_MOCK_VST);
    auto wrapper = Load();
    wrapper->SetBlockSize(32);
    wrapper->Resume();
    std::atomic<bool> stop {false};
    std::atomic<int> renders {0};
    std::thread render([&] {
        std::vector<float> channel(32, 1.0f);
        float* buffers[4] = {channel.data(), channel.data(), channel.data(), channel.data()};
        while (!stop.load()) {
            wrapper->Process(buffers, 32);
            ++renders;
        }
    });
    while (renders.load() < 100)
        std::this_thread::yield();
    wrapper->UnloadPlugin();
    stop = true;
    render.join();
    EXPECT_EQ(mock->processWhileClosed.load(), 0);
    EXPECT_FALSE(wrapper->IsLoaded());
}

TEST_F(LoaderTest, RestoredProgramNamesAreCutToThePublishedLength)
{
    bundle.PlaceHosted(QEB_MOCK_VST);
    mock->numParams = 1;
    mock->numPrograms = 1;
    auto wrapper = Load();
    std::vector<unsigned char> state(4 + 4 + 64 + 4 + 8, 0);
    state[3] = 1; // one parameter
    state[7] = 1; // one program
    std::memset(state.data() + 8, 'n', 63);
    state[8 + 64 + 4 + 3] = 0x01; // trailer 0x2001, program 0
    state[8 + 64 + 4 + 2] = 0x20;
    wrapper->RestoreState(state.data(), static_cast<long>(state.size()));
    EXPECT_EQ(mock->effects[0]->programNames[0], std::string(24, 'n'));
}

TEST_F(LoaderTest, TheOpenFilesLimitOfTheHostIsLeftAlone)
{
    rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &before), 0);
    if (before.rlim_cur == before.rlim_max && before.rlim_cur > 64) {
        rlimit lowered = before;
        lowered.rlim_cur = 64;
        ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
    }
    rlimit expected {};
    getrlimit(RLIMIT_NOFILE, &expected);
    bundle.PlaceHosted(QEB_MOCK_VST);
    auto wrapper = Load();
    rlimit after {};
    getrlimit(RLIMIT_NOFILE, &after);
    EXPECT_EQ(after.rlim_cur, expected.rlim_cur);
    setrlimit(RLIMIT_NOFILE, &before);
}

} // namespace

namespace {

TEST_F(LoaderTest, ALoadAfterOneWithoutAnEffectStartsClean)
{
    bundle.PlaceHosted(QEB_MOCK_NO_MAIN);
    auto wrapper = Load();
    EXPECT_FALSE(wrapper->IsLoaded());
    std::filesystem::remove(bundle.HostedPath());
    bundle.PlaceHosted(QEB_MOCK_VST);
    const qeb::os::ResourceRef before = qeb::os::CurResFile();
    wrapper->LoadPlugin(BuildProduct().hostedFileName);
    EXPECT_TRUE(wrapper->IsLoaded());
    EXPECT_EQ(wrapper->GetNumParams(), 3);
    EXPECT_EQ(qeb::os::CurResFile(), before);
}

} // namespace
