// The real-time render through a build: internal blocks, the latency delay
// line shared by bypass and processing, and the channel rules of each build.
#include "WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using wrappertest::HostedMock;
using wrappertest::kAudioSuiteType;
using wrappertest::kMonoType;
using wrappertest::kStereoType;

// Float values that survive every copy exactly and differ sample by sample.
std::vector<std::vector<float>> TestSignal(size_t length)
{
    std::vector<std::vector<float>> signal(2, std::vector<float>(length));
    for (size_t i = 0; i < length; ++i) {
        signal[0][i] = static_cast<float>(i % 9973) / 9973.0f + 0.001f;
        signal[1][i] = -static_cast<float>(i % 7919) / 7919.0f - 0.001f;
    }
    return signal;
}

// ---- bypass and the delay line --------------------------------------------------

class DelayLineTest : public ::testing::TestWithParam<int32_t>
{
protected:
    HostedMock hosted;
};

TEST_P(DelayLineTest, OutputIsTheInputDelayedByTheLatencyBypassedOrNot)
{
    const int32_t latency = GetParam();
    hosted.mock->pureDelay = true;
    hosted.mock->latency = latency;
    hosted.mock->logProcess = false;
    // The host's own call sizes, split by the wrapper into blocks of 32.
    hosted.host.SetGestaltAnswer(FourCC("vqta"), 1);
    hosted.host.SetMaximumRTASQuantum(32);
    dpl::Instance* instance = hosted.Make(kStereoType, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    long reported = -1;
    instance->Process()->HostGetLatency(&reported);
    EXPECT_EQ(reported, latency);

    // More than the delay line holds, in calls of 1 to 300 samples, the
    // bypass switched at random call boundaries.
    const size_t length = 140000;
    const auto signal = TestSignal(length);
    std::mt19937 random(latency + 7);
    std::vector<long> calls;
    std::vector<bool> bypass;
    for (size_t total = 0; total < length;) {
        calls.push_back(std::uniform_int_distribution<long>(1, 300)(random));
        bypass.push_back(random() % 2 == 0);
        total += static_cast<size_t>(calls.back());
    }
    const auto out = instance->RenderCalls(signal, calls, bypass);
    ASSERT_EQ(out.size(), 2u);
    ASSERT_EQ(out[0].size(), length);
    size_t mismatches = 0;
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < length; ++i) {
            const float expected = i >= static_cast<size_t>(latency) ? signal[c][i - latency] : 0.0f;
            mismatches += out[c][i] != expected;
        }
    EXPECT_EQ(mismatches, 0u);
}

INSTANTIATE_TEST_SUITE_P(Latencies, DelayLineTest, ::testing::Values(0, 100, 220));

TEST(DelayLine, BlocksAsLongAsTheLineStayAlignedWithTheLatency)
{
    HostedMock hosted;
    hosted.mock->pureDelay = true;
    hosted.mock->latency = 220;
    hosted.mock->logProcess = false;
    hosted.host.SetGestaltAnswer(FourCC("vqta"), 1);
    hosted.host.SetMaximumRTASQuantum(65536);
    dpl::Instance* instance = hosted.Make(kStereoType, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    const auto signal = TestSignal(200000);
    const auto out = instance->RenderCalls(signal, {65536, 1000, 65536, 3}, {true, false, false, true});
    size_t mismatches = 0;
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < signal[c].size(); ++i)
            mismatches += out[c][i] != (i >= 220 ? signal[c][i - 220] : 0.0f);
    EXPECT_EQ(mismatches, 0u);
}

TEST(DelayLine, BypassWithoutLatencyIsTheExactIdentity)
{
    HostedMock hosted;
    hosted.mock->pureDelay = true;
    dpl::Instance* instance = hosted.Make(kStereoType, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->SetControl(1, 1), kPlugInNoErr);
    const auto signal = TestSignal(1000);
    EXPECT_EQ(instance->RenderCalls(signal, {100}), signal);
}

TEST(DelayLine, ALatencyBeyondTheLineIsHeldAtItsLength)
{
    HostedMock hosted;
    hosted.mock->latency = 70000;
    dpl::Instance* instance = hosted.Make(kStereoType, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    long reported = 0;
    instance->Process()->HostGetLatency(&reported);
    EXPECT_EQ(reported, 65535);
}

TEST(DelayLine, ANewLatencyIsTakenAtTheNextRateChangeAndTheDelayFollows)
{
    HostedMock hosted;
    hosted.mock->latency = 100;
    dpl::Instance* instance = hosted.Make(kStereoType, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    ASSERT_EQ(instance->SetControl(1, 1), kPlugInNoErr);
    const auto signal = TestSignal(4000);
    instance->RenderCalls(signal, {64});

    // The plug-in announces another latency while running.
    hosted.mock->effects[0]->effect.initialDelay = 300;
    long reported = 0;
    instance->Process()->HostGetLatency(&reported);
    EXPECT_EQ(reported, 100);
    ASSERT_EQ(instance->Process()->HostSetSampleRate(48000), kPlugInNoErr);
    instance->Process()->HostGetLatency(&reported);
    EXPECT_EQ(reported, 300);

    const auto out = instance->RenderCalls(signal, {64});
    for (size_t c = 0; c < 2; ++c)
        for (size_t i = 300; i < signal[c].size(); ++i)
            ASSERT_EQ(out[c][i], signal[c][i - 300]) << c << " " << i;
}

// ---- block splitting ------------------------------------------------------------

struct Splitting
{
    long callSize;
    std::vector<int64_t> pluginFrames;
};

const Splitting kSplittings[] = {
    {0, {}}, {1, {1}}, {31, {31}}, {32, {32}}, {33, {32, 1}}, {100, {32, 32, 32, 4}},
};

class BlockSplittingTest : public ::testing::TestWithParam<long>
{
};

// The same table for the real-time types (the library's 32-sample calls, or
// the host's own calls over a quantum of 32) and for offline passes.
TEST_P(BlockSplittingTest, HostCallsReachThePluginInBlocksOfAtMost32)
{
    const long type = GetParam();
    for (const bool ownCallSizes : {false, true}) {
        HostedMock hosted;
        if (ownCallSizes) {
            hosted.host.SetGestaltAnswer(FourCC("vqta"), 1);
            hosted.host.SetMaximumRTASQuantum(32);
        }
        dpl::Instance* instance = hosted.Make(type, dpl::Connections::Mono);
        ASSERT_NE(instance, nullptr);
        EXPECT_EQ(hosted.AnnouncedBlockSize(), 32);
        for (const auto& row : kSplittings) {
            hosted.mock->calls.clear();
            long produced = -1;
            instance->Render({std::vector<float>(static_cast<size_t>(row.callSize), 0.5f)}, row.callSize, nullptr,
                             &produced);
            EXPECT_EQ(produced, row.callSize);
            EXPECT_EQ(hosted.ProcessSizes(), row.pluginFrames) << "call of " << row.callSize;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Types, BlockSplittingTest, ::testing::Values(kMonoType, kStereoType, kAudioSuiteType));

TEST(BlockSplitting, AHostRunningItsOwnCallSizesGivesThePluginItsCount)
{
    HostedMock hosted;
    hosted.host.SetGestaltAnswer(FourCC("vqta"), 1);
    hosted.host.SetMaximumRTASQuantum(1024);
    dpl::Instance* instance = hosted.Make(kStereoType, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(hosted.AnnouncedBlockSize(), 1024);
    for (const long size : {0L, 1L, 31L, 32L, 33L, 100L, 1024L}) {
        hosted.mock->calls.clear();
        instance->Render({std::vector<float>(static_cast<size_t>(size)), std::vector<float>(static_cast<size_t>(size))},
                         size);
        EXPECT_EQ(hosted.ProcessSizes(), size == 0 ? std::vector<int64_t> {} : std::vector<int64_t> {size});
    }
}

TEST(BlockSplitting, AQuantumBeyondTheWorkingChannelsIsHeldAtTheirLength)
{
    HostedMock hosted;
    hosted.host.SetGestaltAnswer(FourCC("vqta"), 1);
    hosted.host.SetMaximumRTASQuantum(100000);
    hosted.mock->logProcess = false;
    dpl::Instance* instance = hosted.Make(kMonoType, dpl::Connections::Mono);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(hosted.AnnouncedBlockSize(), 65536);
    long produced = 0;
    instance->Render({std::vector<float>(100000, 0.25f)}, 100000, nullptr, &produced);
    EXPECT_EQ(produced, 100000);
    EXPECT_EQ(hosted.mock->largestProcess, 65536);
}

TEST(BlockSplitting, AQuantumTheHostCannotGiveMeans32)
{
    for (const int32_t quantum : {0, -2802}) {
        HostedMock hosted;
        hosted.host.SetGestaltAnswer(FourCC("vqta"), 1);
        hosted.host.SetMaximumRTASQuantum(quantum);
        ASSERT_NE(hosted.Make(kMonoType, dpl::Connections::Mono), nullptr);
        EXPECT_EQ(hosted.AnnouncedBlockSize(), 32) << quantum;
    }
}

// ---- channels -------------------------------------------------------------------

struct Routing
{
    const char* product;
    long type;
    dpl::Connections connections;
    int32_t pluginInputs;
    float expectedInputs[4]; // what the plug-in's four channels carried
    std::vector<float> expectedOutputs;
};

void PrintTo(const Routing& routing, std::ostream* out)
{
    *out << routing.product << " type " << routing.type << " connections " << static_cast<int>(routing.connections);
}

// Main input 1 carries 1, main input 2 carries 2, the side chain 5; the
// plug-in adds 1000 (c + 1) to its channel c.
const Routing kRoutings[] = {
    {"Qeb Brightwick2", kMonoType, dpl::Connections::Mono, 2, {1, 1, 0, 0}, {2001}},
    {"Qeb Brightwick2", kStereoType, dpl::Connections::Stereo, 2, {1, 2, 0, 0}, {1001, 2002}},
    {"Qeb Brightwick2", kAudioSuiteType, dpl::Connections::Mono, 2, {1, 1, 0, 0}, {2001}},
    {"Qeb Clampwell2", kMonoType, dpl::Connections::Mono, 4, {1, 1, 0, 0}, {2001}},
    {"Qeb Clampwell2", kMonoType, dpl::Connections::MonoWithSideChain, 4, {1, 1, 5, 5}, {2001}},
    {"Qeb Clampwell2", kStereoType, dpl::Connections::Stereo, 4, {1, 2, 0, 0}, {1001, 2002}},
    {"Qeb Clampwell2", kStereoType, dpl::Connections::StereoWithSideChain, 4, {1, 2, 5, 5}, {1001, 2002}},
    {"Qeb Clampwell2", kAudioSuiteType, dpl::Connections::MonoWithSideChain, 4, {1, 1, 5, 5}, {2001}},
};

class RoutingTest : public ::testing::TestWithParam<Routing>
{
};

TEST_P(RoutingTest, EachChannelReachesItsPlace)
{
    const Routing& routing = GetParam();
    HostedMock hosted(routing.product);
    hosted.mock->markChannels = true;
    hosted.mock->numInputs = routing.pluginInputs;
    dpl::Instance* instance = hosted.Make(routing.type, routing.connections);
    ASSERT_NE(instance, nullptr);
    const std::vector<float> side(32, 5.0f);
    const auto out =
        instance->Render({std::vector<float>(32, 1.0f), std::vector<float>(32, 2.0f)}, 32, &side);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(hosted.mock->firstInputs[c], routing.expectedInputs[c]) << "plug-in channel " << c;
    ASSERT_EQ(out.size(), routing.expectedOutputs.size());
    for (size_t c = 0; c < out.size(); ++c)
        EXPECT_EQ(out[c][31], routing.expectedOutputs[c]) << "output " << c;
}

INSTANTIATE_TEST_SUITE_P(Builds, RoutingTest, ::testing::ValuesIn(kRoutings));

TEST(Routing, ASideChainIndexWithoutItsConnectionFeedsZeros)
{
    HostedMock hosted("Qeb Clampwell2");
    hosted.mock->markChannels = true;
    hosted.mock->numInputs = 4;
    dpl::Instance* instance = hosted.Make(kMonoType, dpl::Connections::Mono);
    ASSERT_NE(instance, nullptr);
    dpl::IEffectProcess* process = instance->Process();
    std::vector<float> in(32, 1.0f), out(32), side(32, 5.0f);
    process->HostConnectInput(0, in.data());
    process->HostConnectOutput(0, out.data());
    ASSERT_EQ(process->HostConnectSideChain(side.data()), kPlugInNoErr);
    process->HostConnectInput(1, nullptr);
    long produced = 0;
    process->HostRender(32, &produced);
    EXPECT_EQ(produced, 32);
    EXPECT_EQ(hosted.mock->firstInputs[2], 0.0f);
    EXPECT_EQ(hosted.mock->firstInputs[3], 0.0f);
    EXPECT_EQ(out[0], 2001.0f);
}

TEST(Routing, InTheOtherBuildsASecondInputOfAMonoTypeIsChannelTwo)
{
    HostedMock hosted("Qeb Lowfenn2");
    hosted.mock->markChannels = true;
    dpl::Instance* instance = hosted.Make(kMonoType, dpl::Connections::Mono);
    ASSERT_NE(instance, nullptr);
    dpl::IEffectProcess* process = instance->Process();
    std::vector<float> one(32, 1.0f), two(32, 2.0f), out(32);
    process->HostConnectInput(0, one.data());
    process->HostConnectInput(1, two.data());
    process->HostConnectOutput(0, out.data());
    long produced = 0;
    process->HostRender(32, &produced);
    EXPECT_EQ(hosted.mock->firstInputs[1], 2.0f);
    EXPECT_EQ(out[0], 2002.0f);
}

TEST(Routing, WithoutTheHostedPluginTheProcessedOutputIsTheInput)
{
    HostedMock hosted("Qeb Shutterline2", false);
    dpl::Instance* instance = hosted.Make(kStereoType, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    const auto signal = TestSignal(500);
    EXPECT_EQ(instance->RenderCalls(signal, {7, 100}, {false, true}), signal);
}

} // namespace
