#include "CWrapperRTASProcess.h"

#include "CWrapperProcessGroup.h"

#include <algorithm>
#include <cstring>

CWrapperRTASProcess::CWrapperRTASProcess()
{
    delayedBy_ = CurrentLatency();
}

CWrapperRTASProcess::~CWrapperRTASProcess()
{
    WaitForRenderToEnd();
}

long CWrapperRTASProcess::RenderAudio(bool bypassed)
{
    if (!EnterRender())
        return 0;
    const Channels channels = SelectChannels();
    const long n = channels.count;
    TakeLatency();
    for (long offset = 0; offset < n; offset += internalBlockSize) {
        const long k = std::min(internalBlockSize, n - offset);
        GatherScratch(channels, offset, k);
        // While a whole block and the latency fit into the line, the block
        // can go in first and the delayed block come out after; otherwise
        // sample by sample, the delayed output written at once.
        const bool blockWise = k + delayedBy_ <= delayLength;
        if (blockWise)
            WriteDelay(k);
        else
            RunDelay(channels, offset, k);
        // The plug-in sees every block in order whether bypassed or not; its
        // output replaces the delayed input only when it ran.
        const bool processed = ProcessScratch(k);
        const auto bytes = static_cast<size_t>(k) * sizeof(float);
        if (processed && !bypassed) {
            std::memcpy(channels.out1 + offset, scratchChannel1.get(), bytes);
            std::memcpy(channels.out2 + offset, scratchChannel2.get(), bytes);
        } else if (blockWise) {
            ReadDelay(channels, offset, k);
        }
    }
    // A latency the plug-in took on in these blocks holds from the next call
    // on, and the host hears of it before it makes that call.
    TakeLatency();
    SetConnectionCounts(n);
    LeaveRender();
    return n;
}

void CWrapperRTASProcess::TakeLatency()
{
    FollowLatency();
    const long wanted = CurrentLatency();
    if (wanted == delayedBy_)
        return;
    delayReadIndex = static_cast<uint16_t>(delayWriteIndex - wanted);
    delayedBy_ = wanted;
}

namespace {

// count samples between a ring of 65536 and a plain array, from position on.
void CopyToRing(float* ring, uint16_t position, const float* from, long count)
{
    const long first = std::min<long>(count, CWrapperProcess::kDelayLength - position);
    std::memcpy(ring + position, from, static_cast<size_t>(first) * sizeof(float));
    std::memcpy(ring, from + first, static_cast<size_t>(count - first) * sizeof(float));
}

void CopyFromRing(float* to, const float* ring, uint16_t position, long count)
{
    const long first = std::min<long>(count, CWrapperProcess::kDelayLength - position);
    std::memcpy(to, ring + position, static_cast<size_t>(first) * sizeof(float));
    std::memcpy(to + first, ring, static_cast<size_t>(count - first) * sizeof(float));
}

} // namespace

void CWrapperRTASProcess::WriteDelay(long count)
{
    CopyToRing(delayLine1.get(), delayWriteIndex, scratchChannel1.get(), count);
    CopyToRing(delayLine2.get(), delayWriteIndex, scratchChannel2.get(), count);
    delayWriteIndex = static_cast<uint16_t>(delayWriteIndex + count);
    // The read index moves with the write index, whatever the output.
    readFrom_ = delayReadIndex;
    delayReadIndex = static_cast<uint16_t>(delayReadIndex + count);
}

void CWrapperRTASProcess::ReadDelay(const Channels& channels, long offset, long count)
{
    CopyFromRing(channels.out1 + offset, delayLine1.get(), readFrom_, count);
    CopyFromRing(channels.out2 + offset, delayLine2.get(), readFrom_, count);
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
