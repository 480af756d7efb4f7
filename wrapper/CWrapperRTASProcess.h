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
    // Moves the read index when the latency changed since the last call.
    void FollowLatency();
    // Writes count input samples into the delay lines and the delayed ones
    // to the outputs at offset.
    void RunDelay(const Channels& channels, long offset, long count);

    // The latency the read index trails by; render thread only.
    long delayedBy_ = 0;
};
