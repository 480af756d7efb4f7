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
    primingLeft_ = CurrentLatency();
    primingPending = primingLeft_ >= 1;
    positionShift = 0;
}

long CWrapperASPProcess::PrepareRender()
{
    ArmPriming();
    return CEffectProcessAS::PrepareRender();
}

long CWrapperASPProcess::MapOutputPosition(short channel, long position, long* sourcePosition)
{
    if (GetInputConnection(channel - 1) && sourcePosition)
        *sourcePosition = position + positionShift;
    return 0;
}

long CWrapperASPProcess::RenderAudio(bool bypassed)
{
    inRender.store(true);
    if (!pluginWrapper || bypassed) {
        const long copied = PassThrough();
        inRender.store(false);
        return copied;
    }
    const Channels channels = SelectChannels();
    long produced = 0;
    if (primingPending) {
        // A pass shorter than the latency primes in part; the next pass's
        // input starts where this one's ended.
        const long fed = std::min(channels.count, primingLeft_);
        ProcessPass(channels, fed, false);
        primingLeft_ -= fed;
        positionShift += fed;
        primingPending = primingLeft_ > 0;
    } else {
        ProcessPass(channels, channels.count, true);
        produced = channels.count;
    }
    SetConnectionCounts(produced);
    inRender.store(false);
    return produced;
}

void CWrapperASPProcess::ProcessPass(const Channels& channels, long count, bool writeOutput)
{
    for (long offset = 0; offset < count; offset += internalBlockSize) {
        const long k = std::min(internalBlockSize, count - offset);
        GatherScratch(channels, offset, k);
        // Held by a state change, the plug-in leaves the working channels
        // as they were: the pass then carries its input.
        ProcessScratch(k);
        if (!writeOutput)
            continue;
        const auto bytes = static_cast<size_t>(k) * sizeof(float);
        std::memcpy(channels.out1 + offset, scratchChannel1.get(), bytes);
        std::memcpy(channels.out2 + offset, scratchChannel2.get(), bytes);
    }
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
