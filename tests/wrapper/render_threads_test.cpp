// A render thread against the host's main thread: rate changes and state
// walks hold the plug-in without a gap in the delayed output, and deleting a
// process waits for the render inside it.
#include "CWrapperRTASProcess.h"
#include "DAE.h"
#include "WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

using wrappertest::HostedMock;
using wrappertest::kStereoType;

constexpr long kCallSize = 64;
constexpr int32_t kLatency = 100;

// The render thread's signal repeats every 64 samples; delayed by the
// latency, sample j of a call carries pattern sample (j - 100) mod 64.
float DelayedPattern(long j)
{
    const long source = ((j - kLatency) % 64 + 64) % 64;
    return static_cast<float>(source) / 64.0f - 0.5f;
}

class RenderThreads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        hosted.mock->pureDelay = true;
        hosted.mock->latency = kLatency;
        hosted.mock->logProcess = false;
        instance = hosted.Make(kStereoType, dpl::Connections::Stereo);
        ASSERT_NE(instance, nullptr);
        // Bypassed, the output is the delay line whether the plug-in runs or
        // is held: a gap or a repeat shows in it at once.
        ASSERT_EQ(instance->SetControl(1, 1), kPlugInNoErr);
    }

    // Counts samples off the delayed signal, from the third call on (the
    // first 100 samples are the line's silence).
    dpl::RenderThread::Observer Checker()
    {
        return [this](const std::vector<std::vector<float>>& outputs) {
            if (observed_++ < 2)
                return;
            for (const auto& channel : outputs)
                for (long j = 0; j < kCallSize; ++j)
                    if (channel[static_cast<size_t>(j)] != DelayedPattern(j))
                        mismatches_.fetch_add(1);
        };
    }

    // Waits for the render thread to finish a call it began after now.
    static void WaitForCalls(const dpl::RenderThread& thread, long calls)
    {
        while (thread.Calls() < calls)
            std::this_thread::yield();
    }

    HostedMock hosted;
    dpl::Instance* instance = nullptr;
    long observed_ = 0; // render thread only
    std::atomic<long> mismatches_ {0};
};

TEST_F(RenderThreads, RateChangesNeverMeetARenderInsideThePlugin)
{
    dpl::RenderThread thread(*instance, kCallSize, Checker());
    for (int i = 0; i < 200; ++i) {
        WaitForCalls(thread, thread.Calls() + 2);
        ASSERT_EQ(instance->Process()->HostSetSampleRate(i % 2 ? 44100 : 48000), kPlugInNoErr);
    }
    WaitForCalls(thread, thread.Calls() + 2);
    thread.Stop();
    EXPECT_EQ(hosted.mock->dispatchWhileProcessing.load(), 0);
    EXPECT_EQ(thread.Shortfall(), 0);
    EXPECT_EQ(mismatches_.load(), 0);
}

TEST_F(RenderThreads, StateWalksHoldThePluginAndTheOutputStaysDelayed)
{
    dpl::RenderThread thread(*instance, kCallSize, Checker());
    for (int i = 0; i < 200; ++i) {
        WaitForCalls(thread, thread.Calls() + 2);
        const auto chunk = instance->SaveChunk(FourCC("All "));
        ASSERT_FALSE(chunk.empty());
        ASSERT_EQ(instance->RestoreChunk(FourCC("All "), chunk), kPlugInNoErr);
    }
    thread.Stop();
    EXPECT_EQ(hosted.mock->dispatchWhileProcessing.load(), 0);
    EXPECT_EQ(mismatches_.load(), 0);
}

// The plug-in holds the render inside it until the main thread has begun to
// delete the process; the render then finishes on buffers that must still be
// there.
struct HoldInside
{
    std::atomic<bool> armed {false};
    std::atomic<bool> inside {false};
    std::atomic<bool> deleting {false};

    static void Hook(void* data)
    {
        auto* self = static_cast<HoldInside*>(data);
        if (!self->armed.exchange(false))
            return;
        self->inside.store(true);
        while (!self->deleting.load())
            std::this_thread::yield();
        for (int i = 0; i < 1000; ++i)
            std::this_thread::yield();
    }
};

TEST_F(RenderThreads, DeletingAProcessWaitsForTheRenderInsideIt)
{
    HoldInside hold;
    hosted.mock->processHookData = &hold;
    hosted.mock->processHook = HoldInside::Hook;
    instance->ConnectBuffers(kCallSize);
    dpl::IEffectProcess* process = instance->Process();
    hold.armed.store(true);
    long produced = 0;
    std::thread render([&] { process->HostRender(kCallSize, &produced); });
    while (!hold.inside.load())
        std::this_thread::yield();
    hold.deleting.store(true);
    hosted.host.Release(instance);
    render.join();
    hosted.mock->processHook = nullptr;
    EXPECT_EQ(produced, kCallSize);
    EXPECT_EQ(hosted.mock->processWhileClosed.load(), 0);
    EXPECT_EQ(hosted.mock->dispatchWhileProcessing.load(), 0);
}

// The process built without a host, to hold its loader by hand.
TEST(HeldPlugin, WhileThePluginIsSuspendedTheRenderCarriesTheDelayLine)
{
    // The plug-in halves its input and reports a latency.
    wrappertest::MockVst mock;
    mock->latency = kLatency;
    wrappertest::ProcessByHand process;
    EXPECT_EQ(process->GetDelayWriteIndex(), 0);
    EXPECT_EQ(process->GetDelayReadIndex(), 65436);

    std::vector<float> one(kCallSize), two(kCallSize), outOne(kCallSize), outTwo(kCallSize);
    process->HostConnectInput(0, one.data());
    process->HostConnectInput(1, two.data());
    process->HostConnectOutput(0, outOne.data());
    process->HostConnectOutput(1, outTwo.data());
    std::vector<float> in, out;
    long sample = 0;
    for (int call = 0; call < 30; ++call) {
        if (call == 10)
            process->GetPluginWrapper()->Suspend();
        if (call == 20)
            process->GetPluginWrapper()->Resume();
        const int64_t before = mock->processCalls.load();
        for (long i = 0; i < kCallSize; ++i, ++sample) {
            one[static_cast<size_t>(i)] = static_cast<float>(sample % 1000) / 1000.0f + 0.5f;
            two[static_cast<size_t>(i)] = -one[static_cast<size_t>(i)];
        }
        in.insert(in.end(), one.begin(), one.end());
        long produced = 0;
        process->HostRender(kCallSize, &produced);
        ASSERT_EQ(produced, kCallSize);
        out.insert(out.end(), outOne.begin(), outOne.end());
        EXPECT_EQ(mock->processCalls.load() - before, call >= 10 && call < 20 ? 0 : 2) << call;
    }
    // Held, the output is the input delayed by the latency, not the dry input.
    for (size_t i = 0; i < out.size(); ++i) {
        const bool held = i >= 10 * kCallSize && i < 20 * kCallSize;
        ASSERT_EQ(out[i], held ? in[i - kLatency] : in[i] * 0.5f) << i;
    }
}

} // namespace
