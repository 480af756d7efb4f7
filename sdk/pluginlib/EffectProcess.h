// Processes: one per effect the host instantiates. CProcess holds what every
// process has (controls, chunks, rate, view, idle); CEffectProcess adds the
// effect type's channels; CEffectProcessAS adds the connections and the
// render that a concrete process implements.
//
// A concrete process derives from CEffectProcessAS and overrides the hooks it
// needs; every hook has a default here. CProcess and CEffectProcess are
// virtual bases, so the concrete class's constructor builds them first.
#pragma once

#include "HostInterface.h"
#include "PlugInChunk.h"
#include "PluginControls.h"

#include <atomic>
#include <memory>
#include <string>
#include <vector>

class CEffectType;

class CProcess : public dpl::IEffectProcess
{
public:
    CProcess();
    virtual ~CProcess();

    CProcess(const CProcess&) = delete;
    CProcess& operator=(const CProcess&) = delete;

    // ---- hooks --------------------------------------------------------------
    virtual void Idle();
    virtual void ServiceHostMessages();
    virtual void SetViewPort(GrafPtr port);
    virtual void GetViewRect(Rect* rect);
    virtual long Draw();
    virtual long MouseDown(EventRecord* event);
    // 1 and 0 samples: the process reports no latency of its own.
    virtual long GetLatency(long* samples);
    // Tells the host that GetLatency answers another value now; any thread,
    // the render thread included (the host only takes note).
    void NotifyLatencyChanged();
    virtual long SetSampleRate(long rate);
    virtual long GetChunk(OSType code, SFicPlugInChunk* chunk);
    virtual long SetChunk(OSType code, SFicPlugInChunk* chunk);
    // The data bytes the process's chunk needs now, asked whenever the host
    // asks for its size; the default is the size it was added with.
    virtual long GetChunkSize(OSType code, long* size);
    // Follows every change of a control's value; the master bypass is the
    // library's own and needs nothing here.
    virtual void ApplyControlValue(long index);

    long GetSampleRate() const { return sampleRate_; }
    GrafPtr GetViewPort() const { return viewPort_; }

    // ---- controls (indices from 1) -----------------------------------------
    // The library owns the control; answers its index.
    long AddControl(CPluginControl* control);
    void DefineMasterBypassControl(long index);
    long GetMasterBypassControl() const { return masterBypass_; }
    long GetNumControls() const { return static_cast<long>(controls_.size()); }
    CPluginControl* GetControl(long index) const;
    // 0 for an index without a control.
    int32_t GetControlValue(long index) const;
    // Through host automation when the host takes it, else stored directly and
    // followed by ApplyControlValue.
    void SetControlValue(long index, int32_t value);
    bool IsMasterBypassOn() const;

    // ---- chunks -------------------------------------------------------------
    // size: data bytes; the host is told size + the header.
    void AddChunk(OSType code, const char* name, long size);
    // The data bytes a host's chunk record offers GetChunk: what the host
    // was last told for the code, the added size until it asked.
    long GetChunkRoom(OSType code) const;

    // The library's own chunk: every control's value.
    static constexpr OSType kControlSettingsChunk = FourCC("elck");

    // ---- dpl::IEffectProcess ------------------------------------------------
    int32_t HostGetNumControls() override;
    int32_t HostGetMasterBypassControl() override;
    int32_t HostGetControlName(long index, char* text, long maxChars) override;
    int32_t HostGetControlValue(long index, int32_t* value) override;
    int32_t HostGetControlDefault(long index, int32_t* value) override;
    int32_t HostGetControlNumSteps(long index, long* steps) override;
    int32_t HostGetControlValueString(long index, int32_t value, char* text, long maxChars) override;
    int32_t HostSetControlValue(long index, int32_t value) override;
    int32_t HostSetSampleRate(long rate) override;
    int32_t HostGetLatency(long* samples) override;
    int32_t HostIdle() override;
    int32_t HostSetViewPort(GrafPtr port) override;
    int32_t HostGetViewRect(Rect* rect) override;
    int32_t HostGetNumChunks() override;
    int32_t HostGetChunkInfo(long index, OSType* code, char* name, long maxChars) override;
    int32_t HostGetChunkSize(OSType code, long* size) override;
    int32_t HostGetChunk(OSType code, SFicPlugInChunk* chunk) override;
    int32_t HostSetChunk(OSType code, SFicPlugInChunk* chunk) override;

protected:
    // Stores the rate without telling anyone (the library's own SetSampleRate).
    void StoreSampleRate(long rate) { sampleRate_ = rate; }
    // Fills the header of a chunk the process writes.
    virtual void FillChunkHeader(OSType code, long dataSize, SFicPlugInChunk* chunk);

private:
    struct ChunkInfo
    {
        OSType code;
        std::string name;
        long size;
        long told = -1; // data bytes last answered to the host; -1 before
    };
    // Every store the library follows with ApplyControlValue goes here: the
    // host's, the process's own where the host takes no automation, and the
    // control settings chunk's. The control is marked from before the store
    // until the following returned, also when it throws.
    void StoreAndFollow(long index, CPluginControl* control, int32_t value);
    const ChunkInfo* FindChunk(OSType code) const;
    ChunkInfo* FindChunk(OSType code);
    long ControlSettingsSize() const;

    long sampleRate_ = 0;
    GrafPtr viewPort_ = nullptr;
    std::vector<std::unique_ptr<CPluginControl>> controls_;
    long masterBypass_ = 0;
    std::vector<ChunkInfo> chunks_;
};

class CEffectProcess : public virtual CProcess
{
public:
    CEffectProcess();
    ~CEffectProcess() override;

    // Called by the library once the process is built, as it sets the process
    // up from its effect type.
    virtual void ConfigureStems();

    int32_t GetNumInputs() const { return numInputs_; }
    int32_t GetNumOutputs() const { return numOutputs_; }
    // kNoSideChain when none is connected.
    int32_t GetSideChainInputIndex() const { return sideChainIndex_; }
    void DisconnectSideChain();
    void DisableBuiltInView(bool disable) { builtInViewDisabled_ = disable; }
    bool IsBuiltInViewDisabled() const { return builtInViewDisabled_; }
    EEffectTypeKind GetEffectTypeKind() const { return kind_; }
    const CEffectType* GetEffectType() const { return type_; }
    // Set by the host through the library; 0 when the process is made.
    int32_t GetHostProcessFlag() const { return hostProcessFlag_; }

    int32_t HostSetProcessFlag(int32_t flag) override;

protected:
    // The side chain comes in on the input connection after the main ones.
    void SetSideChainInputIndex(int32_t index) { sideChainIndex_ = index; }
    // Drops the connection of the side chain; CEffectProcessAS holds them.
    virtual void ForgetSideChainConnection(int32_t) {}

private:
    const CEffectType* type_;
    EEffectTypeKind kind_;
    int32_t numInputs_;
    int32_t numOutputs_;
    int32_t sideChainIndex_ = kNoSideChain;
    bool builtInViewDisabled_ = false;
    int32_t hostProcessFlag_ = 0;
};

// One host channel: the host's buffer and the number of samples in it.
struct CConnection
{
    float* buffer = nullptr;
    long numSamples = 0;
};

class CEffectProcessAS : public virtual CEffectProcess
{
public:
    CEffectProcessAS();
    ~CEffectProcessAS() override;

    // n from 0 to kMaxConnections - 1; null when the host connected nothing.
    CConnection* GetInputConnection(long n);
    CConnection* GetOutputConnection(long n);

    // One render call: the connections hold the buffers and the input counts;
    // answers the samples produced and sets the counts it used.
    virtual long RenderAudio(bool bypassed) = 0;
    virtual long PrepareRender();
    // channel counts from 1. The default maps every position to itself.
    virtual long MapOutputPosition(short channel, long position, long* sourcePosition);

    int32_t HostConnectInput(long index, float* buffer) override;
    int32_t HostConnectOutput(long index, float* buffer) override;
    int32_t HostConnectSideChain(float* buffer) override;
    int32_t HostDisconnectSideChain() override;
    int32_t HostRender(long frames, long* produced) override;
    int32_t HostPrepareRender() override;
    int32_t HostMapOutputPosition(short channel, long position, long* sourcePosition) override;
    int32_t HostRelease() override;

protected:
    void ForgetSideChainConnection(int32_t index) override;
    // Closes the door to host render calls and returns once none is inside:
    // a call that comes later returns at once, producing nothing, without
    // reaching RenderAudio. A concrete process calls it first in its
    // destructor, while its RenderAudio is whole.
    void StopRendering();

private:
    // Real-time calls come in pieces of 32 samples unless the host's DAE
    // takes its own count (FicGestalt 'vqta').
    long RenderPieces(long frames, long pieceSize);

    struct Slot
    {
        bool connected = false;
        float* hostBuffer = nullptr;
        CConnection connection;
    };
    Slot inputs_[kMaxConnections];
    Slot outputs_[kMaxConnections];
    // One past the highest slot ever connected: what a render call walks.
    long inputSlots_ = 0;
    long outputSlots_ = 0;
    // Host render calls under way: a call runs RenderAudio once per piece,
    // so the process may go only once the whole call is over.
    std::atomic<int> hostRenders_ {0};
    // Raised before the wait for hostRenders_; a render raises its count
    // before it looks. Both sequentially consistent, so either the render
    // sees the door closed or the wait sees the render.
    std::atomic<bool> renderingStopped_ {false};
};

// Sets the process up from its type once it is built (ConfigureStems), for
// the library and for code that builds processes without a host.
void SetUpProcessFromType(CEffectProcess* process);

// The real-time adaptor's call size when the host does not give its own.
constexpr long kDefaultRTASQuantum = 32;
