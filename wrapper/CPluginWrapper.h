// The wrapper's host for one VST 2.x plug-in: loads the build's plug-in from
// the bundle's Resources folder, opens it, and is the process's only road to
// it. The plug-in reaches back through HostCallback.
#pragma once

#include "CPluginWrapperInterface.h"

#include "Bundle.h"
#include "RunLoop.h"
#include "Window.h"
#include "vst2_abi.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

class CPluginWrapper : public CPluginWrapperInterface
{
public:
    explicit CPluginWrapper(CEffectProcess* owner);
    ~CPluginWrapper() override;

    CPluginWrapper(const CPluginWrapper&) = delete;
    CPluginWrapper& operator=(const CPluginWrapper&) = delete;

    // ---- CPluginWrapperInterface -------------------------------------------
    void SetCallback(CPluginWrapperCallback* callback) override;
    void LoadPlugin(const char* name) override;
    void UnloadPlugin() override;
    void GetEditorSize(long* width, long* height) override;
    void OpenEditor(WindowRef hostWindow) override;
    void CloseEditor() override;
    void GetMaxChannels(long* count) override;
    void SetSampleRate(float rate) override;
    void SetBlockSize(long size) override;
    long GetBlockSize() override { return blockSize_; }
    long GetNumParams() override;
    float GetParameter(long index) override;
    void GetParameterDisplay(long index, char* text) override;
    void SetParameter(long index, float value) override;
    void GetParameterName(long index, char* text) override;
    void GetParameterLabel(long index, char* text) override;
    void GetParameterText(long index, char* text) override;
    void Resume() override;
    void Suspend() override;
    void AddMidiEvent(unsigned char status, unsigned char data1, unsigned char data2, unsigned char data3,
                      long deltaFrames) override;
    bool Process(float** buffers, long frames) override;
    void GetStateSize(long* size) override;
    long SaveState(void* buffer, long room) override;
    void RestoreState(void* data, long size) override;
    void EditorIdle() override;
    void Click(short h, short v) override;
    void SetEditorPort() override;
    bool IsSynth() override;
    long GetLatency() override;

    // ---- own operations ----------------------------------------------------
    virtual float RawGetParameter(long index);
    virtual void RawSetParameter(long index, float value);
    virtual void RawProcessReplacing(float** buffers, long frames);
    // The dispatcher with the plug-in's resources current.
    virtual long Dispatch(long opcode, long index, long value, void* ptr, float opt);
    virtual long RawDispatch(long opcode, long index, long value, void* ptr, float opt);
    virtual VstTimeInfo* GetTimeInfo();
    virtual void AllocChannelBuffers();
    virtual void FreeChannelBuffers();
    // Answers 1 for the editor window's draw and activation events.
    virtual long HandleWindowEvent(const qeb::os::WindowEvent* event);
    // Shows or hides the editor window as the host window is shown or hidden.
    virtual void SyncEditorVisibility();

    // ---- what the host callback reads and writes ----------------------------
    AEffect* GetEffect() const { return effect_; }
    CPluginWrapperCallback* GetCallback() const { return callback_; }
    bool IsInitialized() const { return initialized_; }
    bool IsLoaded() const { return loaded_; }
    bool IsResumed() const { return resumed_.load(); }
    // 0 until set.
    int32_t GetSampleRateValue() const { return sampleRate_; }
    int32_t GetCurrentProgram() const { return currentProgram_; }
    void SetCurrentProgram(int32_t program) { currentProgram_ = program; }
    // Marks a parameter whose automation value was out of range; from then on
    // SetParameter leaves it alone until the next load.
    void FlagParameter(long index);
    bool IsParameterFlagged(long index) const;
    // The thread that made the wrapper: the host's main thread.
    bool IsOnMainThread() const { return std::this_thread::get_id() == mainThread_; }
    CEffectProcess* GetOwner() const { return owner_; }
    // The window the plug-in's editor lives in, while it is open.
    qeb::os::Window* GetEditorWindow() const { return editorWindow_; }
    bool IsEditorOpen() const { return editorOpen_; }
    // Takes the latency the plug-in reports now (its initialDelay): after its
    // processing, a resume or rate change, and when it announces a change.
    // Any thread; effect is the plug-in's own record.
    void SeeLatency(AEffect* effect);

    // The number of live wrappers of this bundle.
    static int32_t GetInstanceCount();

    // Events each list holds between two Process calls.
    static constexpr int32_t kMaxEvents = 1024;
    // Room for what a plug-in writes into a text: well beyond the published
    // limits, so an overlong text cannot overrun.
    static constexpr size_t kScratchTextSize = 512;
    // The longest pass a process hands Process (its working channels).
    static constexpr long kMaxProcessFrames = 65536;

private:
    struct EventList; // a VstEvents with room for kMaxEvents pointers, and the events
    void ForgetEffect();
    void ReleaseBundle();
    void GetText(long opcode, long index, char* text);
    void LockEvents();
    bool TryLockEvents();
    void UnlockEvents();
    long ChannelBufferLength() const;
    void WaitWhileInProcess() const;
    // Fills the editor rectangle: the plug-in's own, else the default size.
    void UpdateEditorRect();
    bool IsAudioSuite() const;
    // Raises the state-change flag and waits until no render is inside the
    // plug-in; every render from then on returns at once until EndStateChange.
    void BeginStateChange();
    void EndStateChange();
    // The parts of the saved state (WrapperState.cpp).
    bool HasProgramChunks() const;
    long ProgramRecordCount() const;
    long ParameterFormSize() const;
    // One effGetChunk: the chunk's size and address, 0 for no chunk.
    long FetchChunk(const void** chunk);
    void ReadCurrentProgram();
    long SaveChunkForm(unsigned char* out, long room);
    long SaveParameterForm(unsigned char* out, long room);
    // False when the data was refused and nothing reached the plug-in.
    bool RestoreParameterForm(const unsigned char* in, long size);

    std::atomic<bool> inProcess_ {false};
    bool loaded_ = false;
    bool editorOpen_ = false;
    // Read by the render thread: Process leaves a suspended plug-in alone.
    std::atomic<bool> resumed_ {false};
    bool initialized_ = false;
    AEffect* effect_ = nullptr;
    AEffectDispatcherProc dispatcher_ = nullptr;
    AEffectProcessProc processReplacing_ = nullptr;
    AEffectSetParameterProc setParameter_ = nullptr;
    AEffectGetParameterProc getParameter_ = nullptr;
    EventList* processEvents_ = nullptr;
    EventList* pendingEvents_ = nullptr;
    std::atomic_flag eventLock_ = ATOMIC_FLAG_INIT;
    VstTimeInfo timeInfo_ {};
    ERect editorRect_ {};
    qeb::os::GraphicsPort editorPort_ = nullptr;
    qeb::os::Window* editorWindow_ = nullptr;
    qeb::os::WindowGroup* editorGroup_ = nullptr;
    WindowRef hostWindow_ = nullptr;
    qeb::os::EventHandlerId editorHandler_ = 0;
    qeb::os::ResourceRef resourceMap_ = -1;
    std::string path_;
    std::unique_ptr<qeb::os::Bundle> bundle_;
    int32_t numInputs_ = 2;
    int32_t numOutputs_ = 2;
    int32_t channelCount_ = 2;
    qeb::os::Timer visibilityTimer_;
    std::vector<std::atomic<int32_t>> parameterFlags_;
    std::atomic<int32_t> stateChange_ {0};
    // The plug-in's latency as last seen (SeeLatency); 0 without an effect.
    std::atomic<int32_t> latency_ {0};
    std::vector<std::vector<float>> channelBuffers_;
    std::vector<float*> processPointers_; // the array handed to the plug-in
    int32_t currentProgram_ = 0;
    int32_t blockSize_ = 0;
    int32_t sampleRate_ = 0;
    CPluginWrapperCallback* callback_ = nullptr;
    CEffectProcess* owner_;
    std::thread::id mainThread_;
};
