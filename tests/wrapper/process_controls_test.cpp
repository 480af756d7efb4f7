// The wrapper process between host and plug-in: controls both ways, the
// echo of automation, display refreshes, rate changes, latency, the state
// chunk's framing and the order of teardown.
#include "ControlValue.h"
#include "WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using wrappertest::HostedMock;
using wrappertest::kStereoType;

class ProcessControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        instance = hosted.Make(kStereoType, dpl::Connections::Stereo);
        ASSERT_NE(instance, nullptr);
        hosted.mock->calls.clear();
        hosted.host.ClearAutomationLog();
    }

    std::vector<MockCall> SetParameterCalls()
    {
        std::lock_guard guard(hosted.mock->logLock);
        std::vector<MockCall> found;
        for (const auto& call : hosted.mock->calls)
            if (call.kind == MockCall::SetParameter)
                found.push_back(call);
        return found;
    }

    void Automate(int32_t index, float value)
    {
        MockHostQuery automate {audioMasterAutomate, index};
        automate.opt = value;
        automate.nullPtr = true;
        hosted.mock.AskHost(0, automate);
    }

    HostedMock hosted;
    dpl::Instance* instance = nullptr;
};

TEST_F(ProcessControlsTest, TheMasterBypassNeverReachesThePlugin)
{
    EXPECT_EQ(instance->ControlName(1), "Master Bypass");
    EXPECT_EQ(instance->ControlName(1, 4), "MBYP");
    EXPECT_EQ(instance->SetControl(1, 1), kPlugInNoErr);
    EXPECT_EQ(instance->SetControl(1, 0), kPlugInNoErr);
    EXPECT_TRUE(SetParameterCalls().empty());
    EXPECT_NE(instance->SetControl(0, 1), kPlugInNoErr);
}

TEST_F(ProcessControlsTest, ControlIPlus2ReachesParameterIOverTheWholeRange)
{
    const struct
    {
        long control;
        int32_t value;
        float expected;
    } rows[] = {{2, INT32_MIN, 0.0f}, {3, INT32_MAX, 1.0f}, {4, DoubleToControlValue(0.75, 0.0, 1.0), 0.75f}};
    for (const auto& row : rows) {
        hosted.mock->calls.clear();
        ASSERT_EQ(instance->SetControl(row.control, row.value), kPlugInNoErr);
        const auto calls = SetParameterCalls();
        ASSERT_EQ(calls.size(), 1u) << row.control;
        EXPECT_EQ(calls[0].index, row.control - 2);
        EXPECT_EQ(calls[0].opt, row.expected);
    }
}

TEST_F(ProcessControlsTest, AutomationFromThePluginReachesControlIPlus2AndComesBackWithoutASecondSet)
{
    // The plug-in holds the value it announces.
    hosted.mock->effects[0]->params[1] = 0.5f;
    Automate(1, 0.5f);
    const auto log = hosted.host.AutomationLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].index, 3);
    EXPECT_EQ(log[0].value, DoubleToControlValue(0.5, 0.0, 1.0));
    EXPECT_EQ(instance->GetControl(3), DoubleToControlValue(0.5, 0.0, 1.0));
    // The host hands the change back; it equals what the plug-in holds.
    EXPECT_TRUE(SetParameterCalls().empty());
}

TEST_F(ProcessControlsTest, BelowTwoThousandthsTheEchoIsOneSetOfTheNearestControlValue)
{
    // Floats are finer than the control values down there: the value comes
    // back as the nearest control value's, once, less than one step away.
    const float value = 0.001f;
    hosted.mock->effects[0]->params[0] = value;
    Automate(0, value);
    const auto calls = SetParameterCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].index, 0);
    EXPECT_NE(calls[0].opt, value);
    EXPECT_LT(std::fabs(calls[0].opt - value), 1.0f / 4294967295.0f);
    EXPECT_EQ(hosted.host.AutomationLog().size(), 1u);
}

// The host records every write of a control: the plug-in's notice of a value
// its control already shows writes nothing, whether the plug-in's display
// update, an earlier notice or the host itself put the value there.
TEST_F(ProcessControlsTest, ANoticeOfAValueTheControlShowsWritesNothing)
{
    const struct
    {
        const char* what;
        std::function<void()> shows;
    } rows[] = {
        {"the display update",
         [&] {
             hosted.mock->effects[0]->params[1] = 1.0f;
             MockHostQuery update {audioMasterUpdateDisplay};
             hosted.mock.AskHost(0, update);
         }},
        {"an earlier notice",
         [&] {
             hosted.mock->effects[0]->params[1] = 1.0f;
             Automate(1, 1.0f);
         }},
        {"the host", [&] { ASSERT_EQ(instance->SetControl(3, INT32_MAX), kPlugInNoErr); }},
    };
    for (const auto& row : rows) {
        ASSERT_EQ(instance->SetControl(3, DoubleToControlValue(0.25, 0.0, 1.0)), kPlugInNoErr) << row.what;
        row.shows();
        ASSERT_EQ(instance->GetControl(3), INT32_MAX) << row.what;
        hosted.host.ClearAutomationLog();
        hosted.mock->calls.clear();
        Automate(1, 1.0f);
        EXPECT_TRUE(hosted.host.AutomationLog().empty()) << row.what;
        EXPECT_TRUE(SetParameterCalls().empty()) << row.what;
        EXPECT_EQ(instance->GetControl(3), INT32_MAX) << row.what;
    }
}

TEST_F(ProcessControlsTest, AutomationOutsideTheParametersChangesNoControl)
{
    const int32_t before[] = {instance->GetControl(2), instance->GetControl(3), instance->GetControl(4)};
    Automate(3, 0.5f);
    Automate(-1, 0.5f);
    EXPECT_TRUE(hosted.host.AutomationLog().empty());
    for (long c = 2; c <= 4; ++c)
        EXPECT_EQ(instance->GetControl(c), before[c - 2]);
}

TEST_F(ProcessControlsTest, ADisplayUpdateReloadsEveryControlFromThePlugin)
{
    hosted.mock->effects[0]->params = {0.0f, 1.0f, 0.5f};
    MockHostQuery update {audioMasterUpdateDisplay};
    hosted.mock.AskHost(0, update);
    EXPECT_EQ(instance->GetControl(2), INT32_MIN);
    EXPECT_EQ(instance->GetControl(3), INT32_MAX);
    EXPECT_EQ(instance->GetControl(4), DoubleToControlValue(0.5, 0.0, 1.0));
}

// The host records every write of a control: a refresh writes only the
// controls that show another value than the plug-in holds, and a second
// refresh nothing at all.
TEST_F(ProcessControlsTest, ADisplayUpdateWritesOnlyTheControlsThatChanged)
{
    hosted.mock->effects[0]->params[1] = 1.0f;
    MockHostQuery update {audioMasterUpdateDisplay};
    hosted.mock.AskHost(0, update);
    const auto log = hosted.host.AutomationLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].index, 3);
    EXPECT_EQ(log[0].value, INT32_MAX);
    EXPECT_EQ(instance->GetControl(3), INT32_MAX);
    hosted.host.ClearAutomationLog();
    hosted.mock.AskHost(0, update);
    EXPECT_TRUE(hosted.host.AutomationLog().empty());
    EXPECT_TRUE(SetParameterCalls().empty());
}

TEST_F(ProcessControlsTest, ARateChangeReachesThePluginBetweenSuspendAndResume)
{
    for (const auto& [rate, expected] : {std::pair {48000L, 48000.0f}, std::pair {0L, 44100.0f}}) {
        hosted.mock->calls.clear();
        ASSERT_EQ(instance->Process()->HostSetSampleRate(rate), kPlugInNoErr);
        std::vector<std::pair<int32_t, float>> seen;
        for (const auto& call : hosted.mock->calls)
            if (call.kind == MockCall::Dispatch)
                seen.emplace_back(call.opcode, call.opcode == effSetSampleRate ? call.opt : float(call.value));
        const std::vector<std::pair<int32_t, float>> wanted = {
            {effMainsChanged, 0.0f}, {effSetSampleRate, expected}, {effMainsChanged, 1.0f}};
        EXPECT_EQ(seen, wanted) << rate;
    }
}

TEST_F(ProcessControlsTest, TheStateChunkIsTheHeaderAndTheLoadersState)
{
    long size = 0;
    ASSERT_EQ(instance->Process()->HostGetChunkSize(FourCC("All "), &size), kPlugInNoErr);
    EXPECT_EQ(size, 56 + 168);
    const auto chunk = instance->SaveChunk(FourCC("All "));
    ASSERT_EQ(chunk.size(), 224u);
    EXPECT_EQ(instance->RestoreChunk(FourCC("All "), chunk), kPlugInNoErr);
    // The library's own chunk stays the library's.
    EXPECT_FALSE(instance->SaveChunk(FourCC("elck")).empty());
}

TEST(ProcessTeardown, WhatThePluginSendsWhileItClosesReachesNothing)
{
    HostedMock hosted;
    hosted.mock->automateDuringClose = {{0, 0.5f}};
    hosted.mock->updateDisplayDuringClose = true;
    dpl::Instance* instance = hosted.Make(kStereoType, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    hosted.host.ClearAutomationLog();
    hosted.host.Release(instance);
    EXPECT_EQ(hosted.mock->liveEffects, 0);
    EXPECT_TRUE(hosted.host.AutomationLog().empty());
}

TEST(ProcessTeardown, ControlsOfAProcessWithoutItsPluginAreTheBypassAlone)
{
    HostedMock hosted("Qeb Brightwick2", false);
    dpl::Instance* instance = hosted.Make(kStereoType, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->Process()->HostGetNumControls(), 1);
    long latency = -1;
    instance->Process()->HostGetLatency(&latency);
    EXPECT_EQ(latency, 0);
    long size = 0;
    instance->Process()->HostGetChunkSize(FourCC("All "), &size);
    EXPECT_EQ(size, 56 + 8);
}

} // namespace

namespace {

TEST(ProcessView, TheViewIsTheSizeOfThePluginsEditor)
{
    for (const bool hasEditor : {false, true}) {
        HostedMock hosted;
        if (hasEditor)
            hosted.mock->flags |= effFlagsHasEditor;
        dpl::Instance* instance = hosted.Make(kStereoType, dpl::Connections::Stereo);
        ASSERT_NE(instance, nullptr);
        Rect rect {-1, -1, -1, -1};
        ASSERT_EQ(instance->Process()->HostGetViewRect(&rect), kPlugInNoErr);
        EXPECT_EQ(rect.top, 0);
        EXPECT_EQ(rect.left, 0);
        // Without an editor of its own: 480 wide, 60 high for three parameters.
        EXPECT_EQ(rect.bottom, hasEditor ? 150 : 60);
        EXPECT_EQ(rect.right, hasEditor ? 300 : 480);
        // A port taken away before any was given is harmless; real host
        // windows are the editor-window tests' business.
        EXPECT_EQ(instance->Process()->HostSetViewPort(nullptr), kPlugInNoErr);
        EXPECT_EQ(instance->Process()->HostIdle(), kPlugInNoErr);
    }
}

} // namespace
