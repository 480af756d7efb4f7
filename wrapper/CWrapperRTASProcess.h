// The process behind the mono and stereo real-time types: each host call goes
// through the plug-in in internal blocks. Bypassed, or while the plug-in is
// held (suspended, or its state being walked), the outputs carry the input
// delayed by the plug-in's latency, so that switching causes no jump in time;
// the plug-in keeps processing so that its state stays current.
#pragma once

#include "CWrapperProcess.h"

class CWrapperRTASProcess : public CWrapperProcess
{
public:
    CWrapperRTASProcess();
    ~CWrapperRTASProcess() override;

    long RenderAudio(bool bypassed) override;

private:
    // At a render boundary: takes the plug-in's latency (FollowLatency) and
    // moves the read index when the latency in use changed, so that the
    // bypassed output stays lined up with the processed one.
    void TakeLatency();
    // The block from the working channels into the delay lines; the block
    // it delays stays readable until the next write.
    void WriteDelay(long count);
    // The delayed block of the last WriteDelay to the outputs at offset.
    void ReadDelay(const Channels& channels, long offset, long count);
    // Writes count input samples into the delay lines and the delayed ones
    // to the outputs at offset, sample by sample.
    void RunDelay(const Channels& channels, long offset, long count);

    // Render thread only: the latency the read index trails by, and where
    // the last written block's delayed samples start.
    long delayedBy_ = 0;
    uint16_t readFrom_ = 0;
};
