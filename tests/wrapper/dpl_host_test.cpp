// A build driven through the host stand-in: real-time calls, offline passes,
// controls, automation and the state chunk.
#include "ControlValue.h"
#include "DplHost.h"
#include "WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using wrappertest::MockVst;
using wrappertest::TempBundle;

constexpr OSType kStateChunk = FourCC("All ");

class DplHostTest : public ::testing::Test
{
protected:
    void Open()
    {
        bundle.PlaceWrapper(wrappertest::BuildModule("Qeb Brightwick2"));
        bundle.PlaceHosted(QEB_MOCK_VST);
        ASSERT_EQ(host.Open(bundle.Folder().string()), kPlugInNoErr) << host.LoadError();
    }

    std::vector<int64_t> ProcessSizes() const
    {
        std::vector<int64_t> sizes;
        for (const auto& call : mock->calls)
            if (call.kind == MockCall::Process)
                sizes.push_back(call.value);
        return sizes;
    }

    MockVst mock;
    TempBundle bundle {"Qeb Brightwick2"};
    dpl::DplHost host;
};

TEST_F(DplHostTest, RealTimeCallsReachThePluginIn32SampleBlocks)
{
    Open();
    dpl::Instance* instance = host.Instantiate(1, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    mock->calls.clear();
    long produced = 0;
    const auto out = instance->Render({std::vector<float>(100, 1.0f), std::vector<float>(100, 2.0f)}, 100, nullptr,
                                      &produced);
    EXPECT_EQ(produced, 100);
    EXPECT_EQ(ProcessSizes(), (std::vector<int64_t> {32, 32, 32, 4}));
    EXPECT_EQ(out[0][99], 0.5f);
    EXPECT_EQ(out[1][0], 1.0f);
}

TEST_F(DplHostTest, AHostThatRunsItsOwnCallSizesGetsOneCallPerQuantum)
{
    host.SetGestaltAnswer(FourCC("vqta"), 1);
    host.SetMaximumRTASQuantum(64);
    Open();
    dpl::Instance* instance = host.Instantiate(0, dpl::Connections::Mono);
    ASSERT_NE(instance, nullptr);
    mock->calls.clear();
    instance->Render({std::vector<float>(100, 1.0f)}, 100);
    EXPECT_EQ(ProcessSizes(), (std::vector<int64_t> {64, 36}));
}

TEST_F(DplHostTest, MasterBypassPassesTheInputWhileThePluginKeepsRunning)
{
    Open();
    dpl::Instance* instance = host.Instantiate(1, dpl::Connections::Stereo);
    ASSERT_EQ(instance->SetControl(1, 1), kPlugInNoErr);
    mock->calls.clear();
    const auto out = instance->Render({std::vector<float>(32, 1.0f), std::vector<float>(32, 2.0f)}, 32);
    EXPECT_EQ(out[0][5], 1.0f);
    EXPECT_EQ(out[1][5], 2.0f);
    EXPECT_EQ(ProcessSizes(), (std::vector<int64_t> {32}));
}

TEST_F(DplHostTest, OfflinePassesReachThePluginInPiecesOfItsBlockSize)
{
    Open();
    dpl::Instance* instance = host.Instantiate(2, dpl::Connections::Mono);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->PrepareRender(), kPlugInNoErr);
    EXPECT_EQ(instance->MapOutputPosition(1, 1234), 1234);
    mock->calls.clear();
    long produced = 0;
    instance->Render({std::vector<float>(5000, 1.0f)}, 5000, nullptr, &produced);
    EXPECT_EQ(produced, 5000);
    std::vector<int64_t> expected(156, 32);
    expected.push_back(8);
    EXPECT_EQ(ProcessSizes(), expected);
}

TEST_F(DplHostTest, TheSideChainReachesThePluginsThirdChannelInTheSideChainBuild)
{
    bundle.RemoveResources();
    TempBundle clampwell {"Qeb Clampwell2"};
    clampwell.PlaceWrapper(wrappertest::BuildModule("Qeb Clampwell2"));
    clampwell.PlaceHosted(QEB_MOCK_VST);
    mock->numInputs = 3;
    ASSERT_EQ(host.Open(clampwell.Folder().string()), kPlugInNoErr);
    dpl::Instance* instance = host.Instantiate(0, dpl::Connections::MonoWithSideChain);
    ASSERT_NE(instance, nullptr);
    const std::vector<float> side(32, 8.0f);
    const auto out = instance->Render({std::vector<float>(32, 1.0f)}, 32, &side);
    EXPECT_EQ(out[0][0], 0.5f);
    EXPECT_EQ(mock->firstInputSamples, (std::vector<float> {1.0f, 1.0f, 8.0f}));
}

TEST_F(DplHostTest, ControlChangesReachTheParameterAndAutomationIsLogged)
{
    Open();
    dpl::Instance* instance = host.Instantiate(1, dpl::Connections::Stereo);
    ASSERT_EQ(instance->Process()->HostGetNumControls(), 4);
    EXPECT_EQ(instance->ControlName(3), "1: Param1");
    EXPECT_EQ(instance->ControlName(3, 5), "Param");
    instance->SetControl(4, DoubleToControlValue(0.75, 0.0, 1.0));
    EXPECT_EQ(mock->effects[0]->params[2], 0.75f);

    MockHostQuery automate {audioMasterAutomate, 0};
    automate.opt = 0.5f;
    automate.nullPtr = true;
    mock.AskHost(0, automate);
    ASSERT_EQ(host.AutomationLog().size(), 1u);
    EXPECT_EQ(host.AutomationLog()[0].index, 2);
    EXPECT_EQ(host.AutomationLog()[0].value, DoubleToControlValue(0.5, 0.0, 1.0));
    EXPECT_EQ(instance->GetControl(2), DoubleToControlValue(0.5, 0.0, 1.0));
}

TEST_F(DplHostTest, IdleRequestsLetTheHostRunItsEvents)
{
    Open();
    ASSERT_NE(host.Instantiate(0, dpl::Connections::Mono), nullptr);
    const int before = host.RunEventsCount();
    MockHostQuery idle {audioMasterIdle};
    mock.AskHost(0, idle);
    EXPECT_EQ(host.RunEventsCount(), before + 1);
}

TEST_F(DplHostTest, TheStateChunkRoundTripsThePluginsProgramsAndParameters)
{
    Open();
    dpl::Instance* instance = host.Instantiate(1, dpl::Connections::Stereo);
    long size = 0;
    ASSERT_EQ(instance->Process()->HostGetChunkSize(kStateChunk, &size), kPlugInNoErr);
    // Three parameters, two programs: (12 + 64) x 2 + 16, after the header.
    EXPECT_EQ(size, 56 + 168);
    mock->effects[0]->params = {0.1f, 0.2f, 0.3f};
    const auto saved = instance->SaveChunk(kStateChunk);
    ASSERT_EQ(saved.size(), 224u);
    EXPECT_EQ(std::memcmp(saved.data() + 56, "\0\0\0\3\0\0\0\2Program 0", 17), 0);

    mock->effects[0]->params = {0.9f, 0.9f, 0.9f};
    mock->effects[0]->programNames = {"x", "y"};
    EXPECT_EQ(instance->RestoreChunk(kStateChunk, saved), kPlugInNoErr);
    EXPECT_EQ(mock->effects[0]->params, (std::vector<float> {0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(mock->effects[0]->programNames[0], "Program 0");
    EXPECT_EQ(mock->effects[0]->program, 0);
}

TEST_F(DplHostTest, WithoutTheHostedPluginTheProcessPassesAudioThrough)
{
    bundle.PlaceWrapper(wrappertest::BuildModule("Qeb Brightwick2"));
    ASSERT_EQ(host.Open(bundle.Folder().string()), kPlugInNoErr);
    dpl::Instance* instance = host.Instantiate(0, dpl::Connections::Mono);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->Process()->HostGetNumControls(), 1);
    const auto out = instance->Render({std::vector<float>(10, 0.25f)}, 10);
    EXPECT_EQ(out[0][9], 0.25f);
}

} // namespace
