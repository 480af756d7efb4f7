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
