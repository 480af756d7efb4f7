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

TEST_F(ProcessControlsTest, BelowTwoThousandthsTheEchoLeavesThePluginsValue)
{
    // Floats are finer than the control values down there: no control value
    // maps back to the value exactly, yet the control value it maps to shows
    // it, so the echo sets nothing and the plug-in keeps its own value.
    const float value = 0.001f;
    ASSERT_NE(static_cast<float>(ControlValueToDouble(DoubleToControlValue(value, 0.0, 1.0), 0.0, 1.0)), value);
    hosted.mock->effects[0]->params[0] = value;
    Automate(0, value);
    EXPECT_TRUE(SetParameterCalls().empty());
    EXPECT_EQ(hosted.mock->effects[0]->params[0], value);
    const auto log = hosted.host.AutomationLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].value, DoubleToControlValue(value, 0.0, 1.0));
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

// A host may store any 32-bit value in a control, as its automation does;
// most have no float that maps to them exactly. A control holding such a
// value shows the parameter it set, so nothing that leaves the parameter
// alone writes the control again, whether the host hands a write back at
// once or only after the plug-in's call returned.
struct HostValueCase
{
    const char* name;
    long control;
    int32_t value;
};

void PrintTo(const HostValueCase& c, std::ostream* out)
{
    *out << c.name;
}

const HostValueCase kHostValueCases[] = {
    {"Control6At123456789", 6, 123456789},
    {"Control3AtMinus987654321", 3, -987654321},
    {"Control4OneBelowTheTop", 4, INT32_MAX - 1},
    {"Control5OneAboveTheMiddle", 5, 1},
};

enum class HostValueEvent
{
    DisplayUpdate,
    RefusedRestore,
    RestoreOfTheStateItHolds,
    PresetStepLeavingItAlone,
};

class HostValueTest : public ::testing::TestWithParam<HostValueCase>
{
};

TEST_P(HostValueTest, IsNotWrittenBackByWhatLeavesItsParameterAlone)
{
    const HostValueCase& c = GetParam();
    const struct
    {
        const char* name;
        HostValueEvent event;
    } events[] = {
        {"the plug-in's display update", HostValueEvent::DisplayUpdate},
        {"a restore the plug-in refuses", HostValueEvent::RefusedRestore},
        {"a restore of the state it holds", HostValueEvent::RestoreOfTheStateItHolds},
        {"a preset step that moves parameter 0 only", HostValueEvent::PresetStepLeavingItAlone},
    };
    for (const bool chunkForm : {false, true})
        for (const bool deferred : {false, true})
            for (const auto& event : events) {
                SCOPED_TRACE(std::string(event.name) + (chunkForm ? ", chunk form" : ", parameter form") +
                             (deferred ? ", handed back later" : ", handed back at once"));
                HostedMock hosted;
                MockVstState& mock = *hosted.mock;
                mock.numParams = 5;
                if (chunkForm) {
                    mock.flags |= effFlagsProgramChunks;
                    mock.chunkHoldsParams = true;
                }
                dpl::Instance* instance = hosted.Make(wrappertest::kStereoType, dpl::Connections::Stereo);
                ASSERT_NE(instance, nullptr);
                hosted.host.SetDeferredHandBack(deferred);
                std::vector<float>& params = mock.effects[0]->params;
                const auto parameter = static_cast<size_t>(c.control - 2);

                ASSERT_EQ(instance->SetControl(c.control, c.value), kPlugInNoErr);
                ASSERT_EQ(instance->GetControl(c.control), c.value);
                const float set = params[parameter];
                // No float maps to the host's value.
                ASSERT_NE(DoubleToControlValue(set, 0.0, 1.0), c.value);
                auto record = instance->SaveChunk(FourCC("All "));
                ASSERT_GT(record.size(), 56u + 12u);
                hosted.host.ClearAutomationLog();

                std::vector<std::pair<long, int32_t>> wanted;
                switch (event.event) {
                case HostValueEvent::DisplayUpdate: {
                    MockHostQuery update {audioMasterUpdateDisplay};
                    hosted.mock.AskHost(0, update);
                    break;
                }
                case HostValueEvent::RefusedRestore:
                    if (chunkForm) // a size the plug-in does not take
                        record.erase(record.end() - 12, record.end() - 8);
                    else // a form the wrapper does not know
                        record[record.size() - 6] = 0x10;
                    ASSERT_EQ(instance->RestoreChunk(FourCC("All "), record), kPlugInNoErr);
                    break;
                case HostValueEvent::RestoreOfTheStateItHolds:
                    ASSERT_EQ(instance->RestoreChunk(FourCC("All "), record), kPlugInNoErr);
                    break;
                case HostValueEvent::PresetStepLeavingItAlone: {
                    params[0] = 0.75f;
                    MockHostQuery automate {audioMasterAutomate, 0};
                    automate.opt = 0.75f;
                    automate.nullPtr = true;
                    hosted.mock.AskHost(0, automate);
                    MockHostQuery update {audioMasterUpdateDisplay};
                    hosted.mock.AskHost(0, update);
                    wanted.emplace_back(2, DoubleToControlValue(0.75, 0.0, 1.0));
                    break;
                }
                }
                hosted.host.HandBackDeferred();

                std::vector<std::pair<long, int32_t>> written;
                for (const auto& entry : hosted.host.AutomationLog())
                    written.emplace_back(entry.index, entry.value);
                EXPECT_EQ(written, wanted);
                EXPECT_EQ(instance->GetControl(c.control), c.value);
                EXPECT_EQ(params[parameter], set);
            }
}

INSTANTIATE_TEST_SUITE_P(Values, HostValueTest, ::testing::ValuesIn(kHostValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A host that hands each change back only once the plug-in's call returned:
// until then the control holds its value from before, yet every notice of a
// change the wrapper already wrote writes nothing more, and the hand-back
// leaves the plug-in's value as it is.
TEST_F(ProcessControlsTest, AControlTheHostHandsBackLaterIsWrittenOnce)
{
    hosted.host.SetDeferredHandBack(true);
    const int32_t before = instance->GetControl(2);
    const float value = 1e-4f;
    hosted.mock->effects[0]->params[0] = value;
    Automate(0, value);
    MockHostQuery update {audioMasterUpdateDisplay};
    hosted.mock.AskHost(0, update);
    Automate(0, value);
    hosted.mock.AskHost(0, update);
    EXPECT_EQ(instance->GetControl(2), before);
    hosted.host.HandBackDeferred();

    const auto log = hosted.host.AutomationLog();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].index, 2);
    EXPECT_EQ(log[0].value, DoubleToControlValue(value, 0.0, 1.0));
    EXPECT_EQ(instance->GetControl(2), log[0].value);
    EXPECT_TRUE(SetParameterCalls().empty());
    EXPECT_EQ(hosted.mock->effects[0]->params[0], value);

    // Once handed back, the next change is written again, once.
    hosted.host.ClearAutomationLog();
    hosted.mock->effects[0]->params[0] = 0.5f;
    Automate(0, 0.5f);
    hosted.mock.AskHost(0, update);
    hosted.host.HandBackDeferred();
    ASSERT_EQ(hosted.host.AutomationLog().size(), 1u);
    EXPECT_EQ(instance->GetControl(2), DoubleToControlValue(0.5, 0.0, 1.0));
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
