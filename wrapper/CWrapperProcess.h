// One instance of the wrapped effect inside the host: the common base of the
// real-time and the offline process. It owns the loader of the build's VST
// plug-in and translates between the host's world (controls with 32-bit
// values, chunks, view ports, idle, rate, latency) and the plug-in's
// (normalised parameters, state, editor). The concrete processes add only
// their render pass.
#pragma once

#include "CPluginWrapperCallback.h"
#include "CPluginWrapperInterface.h"
#include "EffectProcess.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>

class CWrapperProcess : public CEffectProcessAS, public CPluginWrapperCallback
{
public:
    ~CWrapperProcess() override;

    // ---- library hooks -------------------------------------------------------
    void Idle() override;
    void ServiceHostMessages() override;
    long Draw() override;
    long MouseDown(EventRecord* event) override;
    void GetViewRect(Rect* rect) override;
    // The host gives the view port (the plug-in's editor opens) or takes it.
    void SetViewPort(GrafPtr port) override;
    long SetSampleRate(long rate) override;
    long GetChunk(OSType code, SFicPlugInChunk* chunk) override;
    // For the state chunk, the plug-in's state size of the moment.
    long GetChunkSize(OSType code, long* size) override;
    long SetChunk(OSType code, SFicPlugInChunk* chunk) override;
    long GetLatency(long* samples) override;
    void ApplyControlValue(long index) override;
    void ConfigureStems() override;

    // ---- the plug-in's road back ---------------------------------------------
    void MasterIdle() override;
    void ParameterAutomated(long index, float value) override;
    void UpdateDisplay() override;

    // Samples per call of the plug-in: the DAE's quantum when the host runs
    // calls of its own size, else 32; never more than the working channels.
    virtual long GetInternalBlockSize();

    CPluginWrapperInterface* GetPluginWrapper() const { return pluginWrapper; }
    long GetInternalBlockSizeInUse() const { return internalBlockSize; }
    uint16_t GetDelayWriteIndex() const { return delayWriteIndex; }
    uint16_t GetDelayReadIndex() const { return delayReadIndex; }

    static constexpr OSType kStateChunk = FourCC("All ");
    static constexpr long kScratchLength = 65536;
    static constexpr long kDelayLength = 65536;
    // The most the 16-bit delay indices can trail by.
    static constexpr long kMaxLatency = kDelayLength - 1;
    // The master bypass; VST parameter i is control i + kFirstParameterControl.
    static constexpr long kMasterBypassControl = 1;
    static constexpr long kFirstParameterControl = 2;

protected:
    CWrapperProcess();

    // The host's buffers of one render call, chosen by the channel rules.
    struct Channels
    {
        const float* in1 = nullptr;
        const float* in2 = nullptr;
        const float* side = nullptr; // null: the side chain gets zeros
        float* out1 = nullptr;
        float* out2 = nullptr;
        long count = 0; // samples of input connection 0
    };
    // in2 is input connection 1 unless, in the side-chain build, the type has
    // a single input (connection 1 is then the side chain's); out2 falls back
    // to out1, in2 to in1. Without input or output 0 the count is 0.
    Channels SelectChannels();
    // The inputs used up, the outputs holding produced samples.
    void SetConnectionCounts(long produced);
    // Copies count samples of the chosen inputs into the working channels.
    void GatherScratch(const Channels& channels, long offset, long count);
    // Hands the working channels to the plug-in; false when it did not run.
    bool ProcessScratch(long frames);
    // Closes the door to renders and returns once none is inside the
    // process: a render that starts later returns at once and touches
    // nothing that teardown frees. Each concrete process calls it first in
    // its destructor, while its render is whole.
    void WaitForRenderToEnd();
    // The start of a render pass: false (and nothing to do) once the door
    // is closed. Every pass that began ends with LeaveRender.
    bool EnterRender();
    void LeaveRender() { inRender.store(false); }
    // Takes the latency the plug-in reports now as the one in use, and tells
    // the host when it changed. Called at render boundaries on the render
    // thread, and on the main thread where the plug-in may have taken on
    // another (rate change, before a render).
    void FollowLatency();
    // The latency in use: what the delay lines trail by, what priming makes
    // up for and what the host is told.
    long CurrentLatency() const { return latency.load(std::memory_order_relaxed); }

    // ---- fields, in the order the class describes them -----------------------
    std::unique_ptr<float[]> scratchChannel1;
    std::unique_ptr<float[]> scratchChannel2;
    std::unique_ptr<float[]> scratchSideChain;
    int16_t numInputChannels = 0;
    int16_t numOutputChannels = 0;
    CPluginWrapperInterface* pluginWrapper = nullptr;
    std::atomic<bool> initialized {false};
    std::atomic<bool> inRender {false};
    long scratchLength = 0;
    long internalBlockSize = 0;
    // Taken at render boundaries and on the main thread (FollowLatency).
    std::atomic<long> latency {0};
    long delayLength = 0;
    std::unique_ptr<float[]> delayLine1;
    std::unique_ptr<float[]> delayLine2;
    uint16_t delayWriteIndex = 0;
    uint16_t delayReadIndex = 0;

private:
    void AddParameterControls();
    // Writes parameter index's control where neither the value it holds nor
    // one written to it and not yet handed back shows the parameter: told,
    // the value the plug-in announced; without it, the parameter as the
    // plug-in holds it once the control was read.
    void ShowParameterValue(long index, std::optional<float> told);
    // The plug-in's latency as the delay lines can hold it.
    long ReportedLatency() const;

    // Raised by WaitForRenderToEnd before it waits for inRender; a render
    // raises inRender before it looks. Both sequentially consistent, so
    // either the render sees the door closed or the wait sees the render.
    std::atomic<bool> renderClosed_ {false};

    // Per parameter, the control value last written to its control that the
    // host has not handed back yet: a host may take a write and hand it back
    // only after the plug-in's call returns, while the control still holds
    // the value from before. kNoWriteWaiting when none waits. Taken with a
    // compare-and-exchange on the thread the plug-in tells a change on, so
    // that of two threads showing the same value one writes; cleared where
    // the host hands a value to the control. Sequentially consistent.
    static constexpr int64_t kNoWriteWaiting = INT64_MIN;
    std::unique_ptr<std::atomic<int64_t>[]> writeWaiting_;
    long writeWaitingCount_ = 0;
};
