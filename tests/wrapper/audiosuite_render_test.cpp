// The offline render through a build: priming, the position mapping and the
// pass-through, with passes of every length against the plug-in's latency.
#include "WrapperTestSupport.h"

#include <gtest/gtest.h>

namespace {

using wrappertest::HostedMock;
using wrappertest::kAudioSuiteType;

std::vector<float> Ramp(size_t length)
{
    std::vector<float> ramp(length);
    for (size_t i = 0; i < length; ++i)
        ramp[i] = static_cast<float>(i % 4093) / 4093.0f + 0.01f;
    return ramp;
}

struct OfflineCase
{
    int32_t latency;
    long passSize;
    size_t regionLength;
};

void PrintTo(const OfflineCase& row, std::ostream* out)
{
    *out << "latency " << row.latency << " passes of " << row.passSize << " region " << row.regionLength;
}

// Passes shorter than the latency, longer than the block size, and longer
// than the working channels.
const OfflineCase kOfflineCases[] = {
    {0, 1000, 5000},   {100, 1000, 5000}, {220, 1000, 5000}, {220, 50, 3000}, {5000, 7, 6000},
    {100, 1, 400},     {220, 70000, 150000}, {0, 70000, 150000},
};

class OfflineRegionTest : public ::testing::TestWithParam<OfflineCase>
{
};

TEST_P(OfflineRegionTest, TheRenderedRegionIsTheSourceExactly)
{
    const OfflineCase& row = GetParam();
    HostedMock hosted;
    hosted.mock->pureDelay = true;
    hosted.mock->latency = row.latency;
    hosted.mock->logProcess = false;
    dpl::Instance* instance = hosted.Make(kAudioSuiteType, dpl::Connections::Mono);
    ASSERT_NE(instance, nullptr);
    const auto source = Ramp(row.regionLength);
    const auto render = instance->RenderOffline({source}, row.passSize);
    EXPECT_TRUE(render.complete);
    ASSERT_EQ(render.outputs.size(), 1u);
    EXPECT_TRUE(render.outputs[0] == source);
    EXPECT_LE(hosted.mock->largestProcess, 32);
}

INSTANTIATE_TEST_SUITE_P(Passes, OfflineRegionTest, ::testing::ValuesIn(kOfflineCases));

class OfflineProcessTest : public ::testing::Test
{
protected:
    dpl::IEffectProcess* Make(int32_t latency)
    {
        hosted.mock->pureDelay = true;
        hosted.mock->latency = latency;
        dpl::Instance* made = hosted.Make(kAudioSuiteType, dpl::Connections::Mono);
        instance = made;
        if (!made)
            return nullptr;
        made->ConnectBuffers(1);
        return made->Process();
    }

    long Map(long position, short channel = 1)
    {
        long source = -7;
        EXPECT_EQ(instance->Process()->HostMapOutputPosition(channel, position, &source), kPlugInNoErr);
        return source;
    }

    long Pass(long frames)
    {
        long produced = -1;
        instance->Render({Ramp(static_cast<size_t>(frames))}, frames, nullptr, &produced);
        return produced;
    }

    HostedMock hosted;
    dpl::Instance* instance = nullptr;
};

TEST_F(OfflineProcessTest, WithoutLatencyNothingIsPrimedOrShifted)
{
    dpl::IEffectProcess* process = Make(0);
    ASSERT_NE(process, nullptr);
    ASSERT_EQ(process->HostPrepareRender(), kPlugInNoErr);
    EXPECT_EQ(Map(10), 10);
    EXPECT_EQ(Pass(500), 500);
    EXPECT_EQ(Map(10), 10);
}

TEST_F(OfflineProcessTest, ThePrimingPassTakesTheLatencyAndShiftsWhatFollows)
{
    dpl::IEffectProcess* process = Make(100);
    ASSERT_NE(process, nullptr);
    ASSERT_EQ(process->HostPrepareRender(), kPlugInNoErr);
    EXPECT_EQ(Map(0), 0);
    hosted.mock->calls.clear();
    EXPECT_EQ(Pass(1000), 0);
    // Only the latency's samples went to the plug-in.
    EXPECT_EQ(hosted.ProcessSizes(), (std::vector<int64_t> {32, 32, 32, 4}));
    EXPECT_EQ(Map(0), 100);
    EXPECT_EQ(Map(250), 350);
    EXPECT_EQ(Pass(1000), 1000);
    // A new render primes again.
    ASSERT_EQ(process->HostPrepareRender(), kPlugInNoErr);
    EXPECT_EQ(Map(250), 250);
}

TEST_F(OfflineProcessTest, PrimingSpreadsOverShortPasses)
{
    dpl::IEffectProcess* process = Make(100);
    ASSERT_NE(process, nullptr);
    ASSERT_EQ(process->HostPrepareRender(), kPlugInNoErr);
    EXPECT_EQ(Pass(60), 0);
    EXPECT_EQ(Map(0), 60);
    EXPECT_EQ(Pass(60), 0);
    EXPECT_EQ(Map(0), 100);
    EXPECT_EQ(Pass(60), 60);
}

TEST_F(OfflineProcessTest, AChannelWithoutAnInputLeavesTheAnswerAlone)
{
    ASSERT_NE(Make(100), nullptr);
    Pass(200);
    EXPECT_EQ(Map(5, 2), -7);
    EXPECT_EQ(Map(5, 0), -7);
}

TEST_F(OfflineProcessTest, BypassPassesTheInputWithoutThePluginOrAShift)
{
    dpl::IEffectProcess* process = Make(100);
    ASSERT_NE(process, nullptr);
    ASSERT_EQ(instance->SetControl(1, 1), kPlugInNoErr);
    ASSERT_EQ(process->HostPrepareRender(), kPlugInNoErr);
    hosted.mock->calls.clear();
    long produced = 0;
    const auto in = Ramp(300);
    const auto out = instance->Render({in}, 300, nullptr, &produced);
    EXPECT_EQ(produced, 300);
    EXPECT_EQ(out[0], in);
    EXPECT_TRUE(hosted.ProcessSizes().empty());
    EXPECT_EQ(Map(7), 7);
}

TEST(OfflineBuild, WithoutTheHostedPluginAPassIsItsInput)
{
    HostedMock hosted("Qeb Phasewarden2", false);
    dpl::Instance* instance = hosted.Make(kAudioSuiteType, dpl::Connections::Mono);
    ASSERT_NE(instance, nullptr);
    const auto source = Ramp(2000);
    const auto render = instance->RenderOffline({source}, 300);
    EXPECT_TRUE(render.complete);
    EXPECT_EQ(render.outputs[0], source);
}

} // namespace
