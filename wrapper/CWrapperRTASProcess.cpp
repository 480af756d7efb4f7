#include "CWrapperRTASProcess.h"

#include "CWrapperProcessGroup.h"

#include <algorithm>
#include <cstring>

CWrapperRTASProcess::CWrapperRTASProcess()
{
    delayedBy_ = CurrentLatency();
}

CWrapperRTASProcess::~CWrapperRTASProcess() = default;

long CWrapperRTASProcess::RenderAudio(bool bypassed)
{
    inRender.store(true);
    const Channels channels = SelectChannels();
    const long n = channels.count;
    FollowLatency();
    for (long offset = 0; offset < n; offset += internalBlockSize) {
        const long k = std::min(internalBlockSize, n - offset);
        GatherScratch(channels, offset, k);
        RunDelay(channels, offset, k);
        // The plug-in sees every block in order whether bypassed or not; its
        // output replaces the delayed input only when it ran.
        const bool processed = ProcessScratch(k);
        if (processed && !bypassed) {
            const auto bytes = static_cast<size_t>(k) * sizeof(float);
            std::memcpy(channels.out1 + offset, scratchChannel1.get(), bytes);
            std::memcpy(channels.out2 + offset, scratchChannel2.get(), bytes);
        }
    }
    SetConnectionCounts(n);
    inRender.store(false);
    return n;
}

void CWrapperRTASProcess::FollowLatency()
{
    const long wanted = CurrentLatency();
    if (wanted == delayedBy_)
        return;
    delayReadIndex = static_cast<uint16_t>(delayWriteIndex - wanted);
    delayedBy_ = wanted;
}

void CWrapperRTASProcess::RunDelay(const Channels& channels, long offset, long count)
{
    // Read from the working channels: the host's outputs may be its inputs.
    const float* in1 = scratchChannel1.get();
    const float* in2 = scratchChannel2.get();
    float* out1 = channels.out1 + offset;
    float* out2 = channels.out2 + offset;
    float* line1 = delayLine1.get();
    float* line2 = delayLine2.get();
    uint16_t write = delayWriteIndex;
    uint16_t read = delayReadIndex;
    // Each sample goes into the line before the delayed one comes out, so a
    // latency of 0 passes the sample itself and any latency up to the line's
    // length less one works with blocks of any size.
    for (long i = 0; i < count; ++i) {
        line1[write] = in1[i];
        line2[write] = in2[i];
        out1[i] = line1[read];
        out2[i] = line2[read];
        ++write;
        ++read;
    }
    delayWriteIndex = write;
    delayReadIndex = read;
}

CEffectProcess* CreateWrapperRTASProcess()
{
    return new CWrapperRTASProcess;
}
