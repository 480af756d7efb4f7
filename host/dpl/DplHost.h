// A Digidesign host stand-in: opens a wrapper bundle through its entry
// points, lists its effect types, instantiates them with mono, stereo or
// side-chain connections, renders real-time calls and offline passes, moves
// controls, logs automation, saves and restores chunks and pumps idle.
#pragma once

#include "HostInterface.h"
#include "PlugInChunk.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace dpl {

struct TypeListing
{
    std::string name;
    OSType typeCode = 0;
    OSType productCode = 0;
    OSType manufacturerCode = 0;
    int32_t kind = 0;
    int32_t inputStem = 0;
    int32_t outputStem = 0;
    int32_t numInputs = 0;
    int32_t numOutputs = 0;
    std::vector<int32_t> gestaltSelectors;
    std::map<int32_t, int32_t> gestaltAnswers; // every selector 0..63 the type answers
};

struct AutomationEntry
{
    IEffectProcess* process;
    long index;
    int32_t value;
};

enum class Connections
{
    Mono,
    Stereo,
    MonoWithSideChain,
    StereoWithSideChain,
};

class DplHost;

// One instantiated effect with the host's buffers.
class Instance
{
public:
    ~Instance();
    Instance(const Instance&) = delete;
    Instance& operator=(const Instance&) = delete;

    IEffectProcess* Process() const { return process_; }
    int32_t NumInputs() const { return static_cast<int32_t>(inputs_.size()); }
    int32_t NumOutputs() const { return static_cast<int32_t>(outputs_.size()); }

    // One host render call: inputs[c] are copied into the host's buffers
    // (missing channels stay silent); answers the produced samples per output.
    std::vector<std::vector<float>> Render(const std::vector<std::vector<float>>& inputs, long frames,
                                           const std::vector<float>* sideChain = nullptr, long* produced = nullptr);

    // Offline rendering: before the first pass of a render, and the input
    // position a channel (from 1) needs for an output position.
    int32_t PrepareRender();
    long MapOutputPosition(short channel, long position) const;
    // Points every connection at a host buffer of frames silent samples, as
    // a host does before it asks a process about positions.
    void ConnectBuffers(long frames);

    int32_t SetControl(long index, int32_t value);
    int32_t GetControl(long index) const;
    std::string ControlName(long index, long maxChars = 31) const;
    std::string ControlText(long index, long maxChars = 31) const;

    // The whole chunk record (header and data); empty on failure.
    std::vector<unsigned char> SaveChunk(OSType code) const;
    int32_t RestoreChunk(OSType code, std::vector<unsigned char> chunk);

    // One call of RenderCalls: where it starts in the signal, its size, its
    // master bypass, and the latency the process answered before it (asked
    // at the start and again after every call that told the host of a
    // change).
    struct CallRecord
    {
        long start = 0;
        long frames = 0;
        bool bypassed = false;
        long latency = 0;
    };
    // Real time: the whole signal in host calls of callSizes (taken in turn,
    // over again), the master bypass set before call i to bypass[i] (taken in
    // turn; left alone when empty). Answers the outputs, call after call.
    std::vector<std::vector<float>> RenderCalls(const std::vector<std::vector<float>>& signal,
                                                const std::vector<long>& callSizes,
                                                const std::vector<bool>& bypass = {},
                                                const std::vector<float>* sideChain = nullptr,
                                                std::vector<CallRecord>* calls = nullptr);
    // The latency the process answers, asked again only when the host was
    // told of a change since the last look (or never looked).
    long Latency();

    // Offline: PrepareRender, then per pass MapOutputPosition, the pass's
    // input from the answered source position (silence past the source's
    // end), the render, and the produced samples appended, until the region
    // (the source's length) is complete or the passes run out.
    struct OfflineRender
    {
        std::vector<std::vector<float>> outputs;
        long passes = 0;
        bool complete = false;
        long latency = 0; // answered after the render
    };
    OfflineRender RenderOffline(const std::vector<std::vector<float>>& source, long passSize,
                                const std::vector<float>* sideChain = nullptr);

private:
    friend class DplHost;
    Instance(IEffectProcess* process, DplHost* host);
    // After each call into the process: what the host deferred reaches it.
    void HandBack() const;

    IEffectProcess* process_;
    DplHost* host_;
    long latency_ = 0;
    long latencyNoticesSeen_ = -1; // never looked
    std::vector<std::vector<float>> inputs_;
    std::vector<std::vector<float>> outputs_;
    std::vector<float> sideChain_;
    bool hasSideChain_ = false;
};

class DplHost : public HostServices
{
public:
    DplHost();
    ~DplHost();
    DplHost(const DplHost&) = delete;
    DplHost& operator=(const DplHost&) = delete;

    // Opens the bundle folder ("Qeb X.dpm"); answers NewMachOPlugIn's code,
    // or kPlugInErrUnexpected when the bundle's code cannot be loaded.
    int32_t Open(const std::string& bundleFolder);
    // Releases every instance, closes the group and unloads the bundle's code.
    void Close();
    bool IsOpen() const { return group_ != nullptr; }
    IProcessGroup* Group() const { return group_; }
    const std::string& LoadError() const { return loadError_; }
    // The path of the bundle's code, as dlopen was given it.
    const std::string& ExecutablePath() const { return executablePath_; }

    std::string GroupName(long maxChars = 63) const;
    std::string ManufacturerName(long maxChars = 63) const;
    std::vector<TypeListing> ListTypes() const;

    // Null on failure; code receives the type's answer.
    Instance* Instantiate(long typeIndex, Connections connections, int32_t* code = nullptr);
    void Release(Instance* instance);

    // ---- what the host answers ---------------------------------------------
    void SetSampleRate(int32_t rate) { sampleRate_ = rate; }
    // Without an entry, FicGestalt fails with kFicErrNoGestalt.
    void SetGestaltAnswer(OSType selector, int32_t answer) { gestalts_[selector] = answer; }
    void ForgetGestalt(OSType selector) { gestalts_.erase(selector); }
    // A value below 1 is answered as it is (an error code or nothing usable).
    void SetMaximumRTASQuantum(int32_t quantum) { quantum_ = quantum; }
    // With automation off, control changes go straight to the process.
    void SetAutomation(bool on) { automation_ = on; }
    // With deferred hand-back the host takes each change a process makes and
    // hands it to the control only once the host's call into the process
    // (a control change, a chunk restore, a render, an idle) has returned,
    // as a host that queues automation does: until then the control holds
    // its value from before.
    void SetDeferredHandBack(bool on) { deferred_ = on; }
    // Hands every change taken and not yet handed back to its control, in
    // the order made, also those made while it hands back.
    void HandBackDeferred();
    // Plug-ins may automate from the render thread: the log is locked.
    std::vector<AutomationEntry> AutomationLog() const;
    void ClearAutomationLog();
    void SetEventHook(std::function<void()> hook) { eventHook_ = std::move(hook); }
    // How often a process told the host its latency changed.
    long LatencyNotices() const { return latencyNotices_.load(); }
    int RunEventsCount() const { return runEventsCount_; }
    // Idle to every instance, then the event hook.
    void PumpIdle();

    // ---- HostServices ------------------------------------------------------
    int32_t Gestalt(OSType selector, int32_t* answer) override;
    int32_t GetMaximumRTASQuantum() override { return quantum_; }
    int32_t GetSampleRate() override { return sampleRate_; }
    bool AutomateControl(IEffectProcess* process, long index, int32_t value) override;
    void RunEvents() override;
    // On whatever thread the process tells it: only counted here.
    void LatencyChanged(IEffectProcess* process) override;

private:
    void* handle_ = nullptr;
    IProcessGroup* group_ = nullptr;
    CloseMachOPlugInProc close_ = nullptr;
    std::string loadError_;
    std::string executablePath_;
    std::vector<std::unique_ptr<Instance>> instances_;
    int32_t sampleRate_ = 44100;
    std::map<OSType, int32_t> gestalts_;
    int32_t quantum_ = kFicErrNoQuantum;
    bool automation_ = true;
    bool deferred_ = false;
    mutable std::mutex automationLock_;
    std::vector<AutomationEntry> automationLog_;
    std::deque<AutomationEntry> deferredWrites_; // under automationLock_
    std::function<void()> eventHook_;
    int runEventsCount_ = 0;
    std::atomic<long> latencyNotices_ {0};
};

// A real-time render thread: host calls of callSize samples of a fixed test
// signal, one after another, from start until Stop. Buffers are made once, so
// the loop allocates nothing of its own.
class RenderThread
{
public:
    // Sees the outputs of every call, on the render thread.
    using Observer = std::function<void(const std::vector<std::vector<float>>& outputs)>;
    RenderThread(Instance& instance, long callSize, Observer observer = {});
    ~RenderThread();
    RenderThread(const RenderThread&) = delete;
    RenderThread& operator=(const RenderThread&) = delete;

    void Stop();
    long Calls() const { return calls_.load(); }
    // Samples the process answered less than asked for, summed.
    long Shortfall() const { return shortfall_.load(); }

private:
    void Run();

    IEffectProcess* process_;
    long callSize_;
    int32_t numInputs_;
    int32_t numOutputs_;
    std::vector<std::vector<float>> inputs_;
    std::vector<std::vector<float>> outputs_;
    Observer observer_;
    std::atomic<bool> stop_ {false};
    std::atomic<long> calls_ {0};
    std::atomic<long> shortfall_ {0};
    std::thread thread_;
};

// "QCLs" for a four-character code.
std::string CodeText(OSType code);

} // namespace dpl
