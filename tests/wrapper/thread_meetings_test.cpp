// Where the host's render thread meets its main thread in a wrapper build:
// control changes and the master bypass against automation from inside the
// plug-in's processing, MIDI events queued while blocks run, and a process
// torn down while renders keep coming. Run under ThreadSanitizer too.
#include "CWrapperRTASProcess.h"
#include "ControlValue.h"
#include "DAE.h"
#include "WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>
#include <vector>

namespace {

using wrappertest::HostedMock;
using wrappertest::kStereoType;

constexpr long kCallSize = 64;

void WaitForCalls(const dpl::RenderThread& thread, long calls)
{
    while (thread.Calls() < calls)
        std::this_thread::yield();
}

TEST(ThreadMeetings, ControlChangesAndTheBypassMeetAutomationFromTheRender)
{
    HostedMock hosted;
    hosted.mock->quiet = true;
    hosted.mock->logProcess = false;
    // The plug-in moves parameter 0 itself in every block; the host moves it
    // too, and parameter 1, and switches the bypass.
    hosted.mock->automateInProcess = 0;
    dpl::Instance* instance = hosted.Make(kStereoType, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    dpl::RenderThread thread(*instance, kCallSize);
    for (int i = 0; i < 300; ++i) {
        WaitForCalls(thread, thread.Calls() + 1);
        const double value = (i % 10) / 10.0;
        ASSERT_EQ(instance->SetControl(1, i % 2), kPlugInNoErr);
        ASSERT_EQ(instance->SetControl(2, DoubleToControlValue(value, 0.0, 1.0)), kPlugInNoErr);
        ASSERT_EQ(instance->SetControl(3, DoubleToControlValue(1.0 - value, 0.0, 1.0)), kPlugInNoErr);
        EXPECT_EQ(instance->GetControl(1), i % 2);
    }
    thread.Stop();
    EXPECT_EQ(thread.Shortfall(), 0);
    // The render's automation reached the host as control 2.
    const auto log = hosted.host.AutomationLog();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const auto& entry) { return entry.index == 2; }));
    EXPECT_NEAR(hosted.mock->effects[0]->params[1], 0.1f, 1e-6f);
}

// Restores reload the host's controls on the main thread while the render's
// automation sets control 2 from inside the plug-in's processing.
TEST(ThreadMeetings, RestoredControlsMeetAutomationFromTheRender)
{
    HostedMock hosted;
    hosted.mock->quiet = true;
    hosted.mock->logProcess = false;
    hosted.mock->automateInProcess = 0;
    hosted.mock->params = {0.25f, 0.5f, 0.75f};
    dpl::Instance* instance = hosted.Make(kStereoType, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    const auto saved = instance->SaveChunk(FourCC("All "));
    dpl::RenderThread thread(*instance, kCallSize);
    for (int i = 0; i < 100; ++i) {
        WaitForCalls(thread, thread.Calls() + 1);
        ASSERT_EQ(instance->SetControl(3, DoubleToControlValue(0.125, 0.0, 1.0)), kPlugInNoErr);
        ASSERT_EQ(instance->RestoreChunk(FourCC("All "), saved), kPlugInNoErr);
        EXPECT_EQ(instance->GetControl(3), DoubleToControlValue(0.5, 0.0, 1.0));
    }
    thread.Stop();
    EXPECT_EQ(thread.Shortfall(), 0);
    EXPECT_EQ(hosted.mock->effects[0]->params[1], 0.5f);
    EXPECT_EQ(instance->GetControl(4), DoubleToControlValue(0.75, 0.0, 1.0));
}

// A latency the plug-in takes on inside the render reaches the host's answer
// on the main thread, at either rate.
TEST(ThreadMeetings, ALatencyTakenOnInTheRenderReachesTheHostsAnswer)
{
    HostedMock hosted;
    hosted.mock->quiet = true;
    hosted.mock->logProcess = false;
    hosted.mock->pureDelay = true;
    hosted.mock->lookAheadSeconds = 0.005;
    dpl::Instance* instance = hosted.Make(kStereoType, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    const auto waitForLatency = [&](long wanted) {
        long samples = -1;
        while (samples != wanted) {
            std::this_thread::yield();
            instance->Process()->HostGetLatency(&samples);
        }
    };
    dpl::RenderThread thread(*instance, kCallSize);
    waitForLatency(220);
    ASSERT_EQ(instance->Process()->HostSetSampleRate(96000), kPlugInNoErr);
    waitForLatency(480);
    thread.Stop();
    // The host heard of both, from the render thread.
    EXPECT_EQ(hosted.host.LatencyNotices(), 2);
    EXPECT_EQ(hosted.mock->ioChanges.load(), 2);
    EXPECT_EQ(thread.Shortfall(), 0);
}

// The mock's reaction inside the first read of one parameter once armed: the
// reading thread waits there until another thread did its part.
struct MeetingInsideARead
{
    int32_t parameter = 0;
    std::atomic<bool> armed {false};
    std::atomic<bool> inside {false};
    std::atomic<bool> done {false};

    static void Hook(void* data, int32_t index)
    {
        auto* self = static_cast<MeetingInsideARead*>(data);
        if (index != self->parameter || !self->armed.exchange(false))
            return;
        self->inside.store(true);
        while (!self->done.load())
            std::this_thread::yield();
    }
    void WaitInside() const
    {
        while (!inside.load())
            std::this_thread::yield();
    }
};

// A stereo instance for meetings with a host's thread: the mock logs no calls
// (they come from two threads), the host hands writes back at once or later,
// and its automation log starts empty.
dpl::Instance* MakeForAHostsThread(HostedMock& hosted, bool deferred)
{
    hosted.mock->quiet = true;
    dpl::Instance* instance = hosted.Make(kStereoType, dpl::Connections::Stereo);
    if (instance) {
        hosted.host.SetDeferredHandBack(deferred);
        hosted.host.ClearAutomationLog();
    }
    return instance;
}

void AskForADisplayUpdate(const HostedMock& hosted)
{
    MockHostQuery update {audioMasterUpdateDisplay};
    hosted.mock.AskHost(0, update);
}

// The control the host's thread meets the plug-in on: parameter 1's.
constexpr long kMeetingControl = 3;

enum class HostMeets
{
    // The host's thread stores the control and, before it sets the
    // parameter, waits while the plug-in's display update runs.
    DisplayUpdateInsideTheHostsWrite,
    // The display update read one of control and parameter when the host's
    // thread wrote both.
    HostsWriteInsideTheDisplayUpdate,
    // The display update read one of control and parameter when the host's
    // thread handed back the write of the update before.
    HandBackInsideTheDisplayUpdate,
};

// A host writes controls on its own thread while the plug-in's display update
// compares them on the main thread. The host's write stands, never written
// back as the value before it, and a write the host handed back meanwhile is
// not made again. The mock holds each meeting where it would be a race.
TEST(ThreadMeetings, AHostsThreadMeetsTheDisplayUpdate)
{
    const struct
    {
        const char* name;
        HostMeets meets;
        bool deferred;
    } rows[] = {
        {"the display update inside the host's write", HostMeets::DisplayUpdateInsideTheHostsWrite, false},
        {"the display update inside the host's write, handed back later",
         HostMeets::DisplayUpdateInsideTheHostsWrite, true},
        {"the host's write inside the display update", HostMeets::HostsWriteInsideTheDisplayUpdate, false},
        {"the host's write inside the display update, handed back later",
         HostMeets::HostsWriteInsideTheDisplayUpdate, true},
        {"the hand-back inside the display update", HostMeets::HandBackInsideTheDisplayUpdate, true},
    };
    constexpr long kControl = kMeetingControl;
    constexpr int32_t kParameter = kMeetingControl - 2;
    // No float maps to it: written back, it would come back rounded.
    constexpr int32_t kHostValue = 123456789;
    constexpr float kPluginValue = 0.5f;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HostedMock hosted;
        dpl::Instance* instance = MakeForAHostsThread(hosted, row.deferred);
        ASSERT_NE(instance, nullptr);
        std::vector<float>& params = hosted.mock->effects[0]->params;
        const auto displayUpdate = [&] { AskForADisplayUpdate(hosted); };
        std::vector<std::pair<long, int32_t>> wanted;
        if (row.meets == HostMeets::HandBackInsideTheDisplayUpdate) {
            // The plug-in moved the parameter itself; the update's write waits.
            params[kParameter] = kPluginValue;
            displayUpdate();
            wanted.emplace_back(kControl, DoubleToControlValue(kPluginValue, 0.0, 1.0));
        }
        MeetingInsideARead meeting;
        meeting.parameter = kParameter;
        hosted.mock->getParameterHookData = &meeting;
        hosted.mock->getParameterHook = MeetingInsideARead::Hook;
        meeting.armed.store(true);
        std::thread host;
        if (row.meets == HostMeets::DisplayUpdateInsideTheHostsWrite) {
            host = std::thread([&] { instance->SetControl(kControl, kHostValue); });
            meeting.WaitInside();
            displayUpdate();
            meeting.done.store(true);
        } else {
            host = std::thread([&] {
                meeting.WaitInside();
                if (row.meets == HostMeets::HostsWriteInsideTheDisplayUpdate)
                    instance->SetControl(kControl, kHostValue);
                else
                    hosted.host.HandBackDeferred();
                meeting.done.store(true);
            });
            displayUpdate();
        }
        host.join();
        hosted.mock->getParameterHook = nullptr;
        hosted.host.HandBackDeferred();

        std::vector<std::pair<long, int32_t>> written;
        for (const auto& entry : hosted.host.AutomationLog())
            written.emplace_back(entry.index, entry.value);
        EXPECT_EQ(written, wanted);
        if (row.meets == HostMeets::HandBackInsideTheDisplayUpdate) {
            EXPECT_EQ(instance->GetControl(kControl), wanted[0].second);
            EXPECT_EQ(params[kParameter], kPluginValue);
        } else {
            EXPECT_EQ(instance->GetControl(kControl), kHostValue);
            EXPECT_EQ(params[kParameter], static_cast<float>(ControlValueToDouble(kHostValue, 0.0, 1.0)));
        }
    }
}

// The same meetings left to chance, many times over: a host's thread writes
// one control again and again while the main thread's display updates
// compare it. The host's writes are the parameter's only changes, so no
// update finds anything to write, and the host's last write stands.
TEST(ThreadMeetings, AHostsThreadWritingAControlLeavesTheDisplayUpdatesNothingToWrite)
{
    constexpr long kControl = kMeetingControl;
    constexpr int kWrites = 2000;
    // Most have no float that maps to them: written back, they come back
    // rounded.
    const auto hostValue = [](int k) { return static_cast<int32_t>(123456789 + 7919 * k); };
    for (const bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "handed back later" : "handed back at once");
        HostedMock hosted;
        dpl::Instance* instance = MakeForAHostsThread(hosted, deferred);
        ASSERT_NE(instance, nullptr);
        std::atomic<bool> over {false};
        std::thread host([&] {
            for (int k = 0; k < kWrites; ++k)
                instance->SetControl(kControl, hostValue(k));
            over.store(true);
        });
        while (!over.load())
            AskForADisplayUpdate(hosted);
        host.join();
        hosted.host.HandBackDeferred();
        EXPECT_EQ(hosted.host.AutomationLog().size(), 0u);
        EXPECT_EQ(instance->GetControl(kControl), hostValue(kWrites - 1));
        EXPECT_EQ(hosted.mock->effects[0]->params[kControl - 2],
                  static_cast<float>(ControlValueToDouble(hostValue(kWrites - 1), 0.0, 1.0)));
    }
}

// The plug-in's own changes, each followed by two display updates on the main
// thread, while the host's thread hands the writes back: a control is never
// written twice with the same value.
TEST(ThreadMeetings, WritesHandedBackOnTheHostsThreadAreNotMadeAgain)
{
    constexpr long kControl = kMeetingControl;
    constexpr int kChanges = 1000;
    HostedMock hosted;
    dpl::Instance* instance = MakeForAHostsThread(hosted, true);
    ASSERT_NE(instance, nullptr);
    std::atomic<bool> over {false};
    std::thread host([&] {
        while (!over.load())
            hosted.host.HandBackDeferred();
    });
    float& param = hosted.mock->effects[0]->params[kControl - 2];
    for (int k = 0; k < kChanges; ++k) {
        std::atomic_ref<float>(param).store(0.1f + 0.0005f * static_cast<float>(k));
        AskForADisplayUpdate(hosted);
        AskForADisplayUpdate(hosted);
    }
    over.store(true);
    host.join();
    hosted.host.HandBackDeferred();
    const auto log = hosted.host.AutomationLog();
    ASSERT_FALSE(log.empty());
    for (size_t i = 1; i < log.size(); ++i)
        EXPECT_NE(log[i].value, log[i - 1].value) << "write " << i;
    EXPECT_EQ(instance->GetControl(kControl), log.back().value);
}

// The process made by hand, to queue events on its loader.
TEST(ThreadMeetings, EventsQueuedWhileBlocksRunAllArriveWhole)
{
    wrappertest::MockVst mock;
    mock->quiet = true;
    mock->logProcess = false;
    wrappertest::ProcessByHand process;
    std::vector<float> in(kCallSize, 0.25f), out1(kCallSize), out2(kCallSize);
    process->HostConnectInput(0, in.data());
    process->HostConnectInput(1, in.data());
    process->HostConnectOutput(0, out1.data());
    process->HostConnectOutput(1, out2.data());

    std::atomic<bool> stop {false};
    std::thread render([&] {
        while (!stop.load()) {
            long produced = 0;
            process->HostRender(kCallSize, &produced);
        }
    });
    // Bursts well below a list's 1024 events, each picked up before the next.
    constexpr int kBursts = 40;
    constexpr int kBurst = 100;
    CPluginWrapperInterface* loader = process->GetPluginWrapper();
    for (int burst = 0; burst < kBursts; ++burst) {
        for (int i = 0; i < kBurst; ++i)
            loader->AddMidiEvent(0x90, static_cast<unsigned char>(i % 128), 100, 0, i % kCallSize);
        while (mock->eventsReceived.load() < static_cast<int64_t>(burst + 1) * kBurst)
            std::this_thread::yield();
    }
    stop.store(true);
    render.join();
    EXPECT_EQ(mock->eventsReceived.load(), kBursts * kBurst);
    EXPECT_EQ(mock->eventsMalformed.load(), 0);
}

// The plug-in is closed at the very end of a process's teardown, when its
// buffers are gone; there it waits until a render the host started during
// the teardown came back refused, having touched nothing.
struct RefusedDuringTeardown
{
    std::atomic<bool> armed {false};
    std::atomic<bool> refused {false};

    static void Hook(void* data)
    {
        auto* self = static_cast<RefusedDuringTeardown*>(data);
        if (!self->armed.load())
            return;
        while (!self->refused.load())
            std::this_thread::yield();
    }
};

TEST(ThreadMeetings, ARenderThatStartsDuringTeardownIsRefused)
{
    HostedMock hosted;
    hosted.mock->quiet = true;
    hosted.mock->logProcess = false;
    RefusedDuringTeardown teardown;
    hosted.mock->closeHookData = &teardown;
    hosted.mock->closeHook = RefusedDuringTeardown::Hook;
    dpl::Instance* instance = hosted.Make(kStereoType, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    instance->ConnectBuffers(kCallSize);
    dpl::IEffectProcess* process = instance->Process();
    std::atomic<long> rendered {0};
    std::thread render([&] {
        for (;;) {
            long produced = -1;
            process->HostRender(kCallSize, &produced);
            if (produced == 0)
                break;
            rendered.fetch_add(1);
        }
        teardown.refused.store(true);
    });
    while (rendered.load() < 3)
        std::this_thread::yield();
    teardown.armed.store(true);
    hosted.host.Release(instance);
    render.join();
    hosted.mock->closeHook = nullptr;
    EXPECT_TRUE(teardown.refused.load());
    EXPECT_EQ(hosted.mock->processWhileClosed.load(), 0);
}

} // namespace
