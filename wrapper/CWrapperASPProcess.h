// The process behind the offline type. The host renders a region in passes;
// the plug-in's latency is made up by priming: the first passes of a render
// feed the plug-in the first latency input samples and produce nothing, and
// every later pass reads its input latency samples ahead of the output
// position, so the rendered region lines up with the source. A latency the
// plug-in takes on in its first processing is made up from the pass that
// finds it: that pass drops the surplus, or the next ones prime it.
#pragma once

#include "CWrapperProcess.h"

class CWrapperASPProcess : public CWrapperProcess
{
public:
    CWrapperASPProcess();
    ~CWrapperASPProcess() override;

    long RenderAudio(bool bypassed) override;
    long PrepareRender() override;
    long MapOutputPosition(short channel, long position, long* sourcePosition) override;
    // Copies the input to the output unchanged; answers the samples copied.
    virtual long PassThrough();

private:
    // Arms priming for the plug-in's present latency.
    void ArmPriming();
    // count samples through the plug-in in pieces of at most the block size
    // it was told, written to the outputs.
    void ProcessPass(const Channels& channels, long count);
    // Moves the outputs' samples from dropped on to their start.
    void DropLeading(const Channels& channels, long dropped, long kept);

    bool primingPending = false;
    // What MapOutputPosition adds: the input fed beyond the output produced.
    long positionShift = 0;
    // Input still to feed before the plug-in's output reaches the region.
    long primingLeft_ = 0;
};
