#include "CWrapperASPProcess.h"

#include "CWrapperProcessGroup.h"

#include <algorithm>
#include <cstring>

CWrapperASPProcess::CWrapperASPProcess()
{
    ArmPriming();
}

CWrapperASPProcess::~CWrapperASPProcess()
{
    WaitForRenderToEnd();
}

void CWrapperASPProcess::ArmPriming()
{
    positionShift = 0;
    primingLeft_ = CurrentLatency();
    primingPending = primingLeft_ >= 1;
}

long CWrapperASPProcess::PrepareRender()
{
    // The plug-in may have taken on another latency since the last render
    // (at its processing, or with a rate change).
    FollowLatency();
    ArmPriming();
    return CEffectProcessAS::PrepareRender();
}

long CWrapperASPProcess::MapOutputPosition(short channel, long position, long* sourcePosition)
{
    if (GetInputConnection(channel - 1) && sourcePosition)
        *sourcePosition = position + positionShift;
    return 0;
}

// The plug-in's output lags its input by the latency. The input fed so far
// in this render is the output produced plus positionShift, so of the
// plug-in's output in this pass, the first (latency - positionShift)
// samples belong before the region's start and are dropped; while that
// spans the whole pass, the pass primes and produces nothing. A latency the
// plug-in takes on in its first processing (a look-ahead sized then) is
// known only after the pass: its surplus is dropped from this pass, or
// primed in the next, so the region still lines up with the source.
long CWrapperASPProcess::RenderAudio(bool bypassed)
{
    if (!EnterRender())
        return 0;
    if (!pluginWrapper || bypassed) {
        const long copied = PassThrough();
        LeaveRender();
        return copied;
    }
    const Channels channels = SelectChannels();
    const long fed = primingPending ? std::min(channels.count, primingLeft_) : channels.count;
    ProcessPass(channels, fed);
    FollowLatency();
    const long dropped = std::clamp(CurrentLatency() - positionShift, 0L, fed);
    const long produced = fed - dropped;
    if (dropped > 0 && produced > 0)
        DropLeading(channels, dropped, produced);
    positionShift += dropped;
    primingLeft_ = std::max(CurrentLatency() - positionShift, 0L);
    primingPending = primingLeft_ > 0;
    SetConnectionCounts(produced);
    LeaveRender();
    return produced;
}

void CWrapperASPProcess::ProcessPass(const Channels& channels, long count)
{
    for (long offset = 0; offset < count; offset += internalBlockSize) {
        const long k = std::min(internalBlockSize, count - offset);
        GatherScratch(channels, offset, k);
        // Held by a state change, the plug-in leaves the working channels
        // as they were: the pass then carries its input.
        ProcessScratch(k);
        const auto bytes = static_cast<size_t>(k) * sizeof(float);
        std::memcpy(channels.out1 + offset, scratchChannel1.get(), bytes);
        std::memcpy(channels.out2 + offset, scratchChannel2.get(), bytes);
    }
}

void CWrapperASPProcess::DropLeading(const Channels& channels, long dropped, long kept)
{
    const auto bytes = static_cast<size_t>(kept) * sizeof(float);
    std::memmove(channels.out1, channels.out1 + dropped, bytes);
    if (channels.out2 != channels.out1)
        std::memmove(channels.out2, channels.out2 + dropped, bytes);
}

long CWrapperASPProcess::PassThrough()
{
    const Channels channels = SelectChannels();
    for (long i = 0; i < channels.count; ++i) {
        const float first = channels.in1[i];
        const float second = channels.in2[i];
        channels.out1[i] = first;
        channels.out2[i] = second;
    }
    SetConnectionCounts(channels.count);
    return channels.count;
}

CEffectProcess* CreateWrapperASPProcess()
{
    return new CWrapperASPProcess;
}
