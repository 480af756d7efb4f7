#include "CPluginWrapper.h"

#include "CPluginWrapperCallback.h"
#include "DAE.h"
#include "ErrorSink.h"
#include "HostCallback.h"
#include "Products.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Written as they stand, byte for byte.
constexpr std::string_view kBundleFailedMessage = "*** Mach-O bundle failed to load\n";
constexpr std::string_view kNoMainMessage = "*** RTAS Mach-O ...couldn't find main\n";

constexpr float kOpenSampleRate = 44100.0f;
constexpr float kLowestSampleRate = 15000.0f;
constexpr float kHighestSampleRate = 200000.0f;
// How often the editor window looks whether the host window is shown.
constexpr double kVisibilityInterval = 0.1;

// Live wrappers of this bundle; touched on the host's main thread only.
int32_t gInstanceCount = 0;

std::string ResourcesFolder()
{
    const std::string& folder = GetPlugInBundleFolder();
    if (!folder.empty())
        return qeb::os::ResourcesDirectoryOfBundleFolder(folder);
    return qeb::os::ResourcesDirectoryOfBundleFolder(
        qeb::os::BundleFolderOfAddress(reinterpret_cast<const void*>(&HostCallback)));
}

} // namespace

// The published VstEvents declares two event pointers and is followed by as
// many as the host sends; this record has that layout with room for every
// pointer the list can hold, so filling it never writes past an array.
struct CPluginWrapper::EventList
{
    struct Record
    {
        VstInt32 numEvents;
        VstIntPtr reserved;
        VstEvent* events[kMaxEvents];
    };
    static_assert(offsetof(Record, numEvents) == offsetof(VstEvents, numEvents));
    static_assert(offsetof(Record, reserved) == offsetof(VstEvents, reserved));
    static_assert(offsetof(Record, events) == offsetof(VstEvents, events));
    static_assert(alignof(Record) == alignof(VstEvents));

    EventList() : midi(kMaxEvents)
    {
        for (int32_t i = 0; i < kMaxEvents; ++i)
            record.events[i] = reinterpret_cast<VstEvent*>(&midi[static_cast<size_t>(i)]);
    }

    // What the plug-in reads, as the published record.
    VstEvents* Published() { return reinterpret_cast<VstEvents*>(&record); }

    Record record {};
    std::vector<VstMidiEvent> midi;
};

CPluginWrapperInterface* CreatePluginWrapper(CEffectProcess* owner)
{
    return new CPluginWrapper(owner);
}

int32_t CPluginWrapper::GetInstanceCount()
{
    return gInstanceCount;
}

CPluginWrapper::CPluginWrapper(CEffectProcess* owner) : owner_(owner), mainThread_(std::this_thread::get_id())
{
    // The open-files limit of the host process is not ours to raise.
    processEvents_ = new EventList;
    pendingEvents_ = new EventList;
    timeInfo_.sampleRate = kOpenSampleRate;
    timeInfo_.tempo = 120.0;
    timeInfo_.timeSigNumerator = 4;
    timeInfo_.timeSigDenominator = 4;
    timeInfo_.ppqPos = 0.0;
    timeInfo_.flags = kVstPpqPosValid | kVstTempoValid;
    visibilityTimer_ = qeb::os::RunLoop::Current().AddTimer(kVisibilityInterval, kVisibilityInterval,
                                                            [this] { SyncEditorVisibility(); });
    ++gInstanceCount;
}

CPluginWrapper::~CPluginWrapper()
{
    if (editorOpen_)
        CloseEditor();
    if (resumed_ && effect_) {
        RawDispatch(effMainsChanged, 0, 0, nullptr, 0.0f);
        resumed_ = false;
    }
    if (loaded_)
        UnloadPlugin();
    FreeChannelBuffers();
    --gInstanceCount;
    visibilityTimer_.Invalidate();
    ReleaseBundle();
    delete processEvents_;
    delete pendingEvents_;
}

void CPluginWrapper::SetCallback(CPluginWrapperCallback* callback)
{
    callback_ = callback;
}

// ---- loading ------------------------------------------------------------------

void CPluginWrapper::LoadPlugin(const char*)
{
    if (loaded_)
        UnloadPlugin();
    ReleaseBundle(); // what a load without an accepted effect left behind
    const qeb::os::ResourceRef savedResources = qeb::os::CurResFile();

    // The path is made only from the bundle's own folder and this build's
    // file name; without a known folder there is nothing to look in.
    const std::string folder = ResourcesFolder();
    if (folder.empty()) {
        qeb::os::WriteStandardError(kBundleFailedMessage);
        return;
    }
    path_ = folder + "/" + BuildProduct().hostedFileName;
    bundle_ = qeb::os::Bundle::Create(path_);
    if (!bundle_) {
        path_.clear();
        qeb::os::WriteStandardError(kBundleFailedMessage);
        return;
    }

    VstPluginMainProc entry = nullptr;
    if (!bundle_->LoadExecutable())
        qeb::os::WriteStandardError(kBundleFailedMessage);
    else
        entry = reinterpret_cast<VstPluginMainProc>(bundle_->GetFunctionPointerForName("VSTPluginMain"));
    if (!entry)
        qeb::os::WriteStandardError(kNoMainMessage);

    resourceMap_ = qeb::os::OpenBundleResourceMap(*bundle_);
    if (resourceMap_ >= 0)
        qeb::os::UseResFile(resourceMap_);

    if (entry) {
        AEffect* effect = entry(HostCallback);
        if (effect && effect->dispatcher && effect->magic == kEffectMagic) {
            // The flags exist before the plug-in can call back during effOpen.
            parameterFlags_ = std::vector<std::atomic<int32_t>>(static_cast<size_t>(std::max(effect->numParams, 0)));
            effect->resvd1 = reinterpret_cast<VstIntPtr>(this);
            effect_ = effect;
            dispatcher_ = effect->dispatcher;
            processReplacing_ = effect->processReplacing;
            setParameter_ = effect->setParameter;
            getParameter_ = effect->getParameter;
            Dispatch(effOpen, 0, 0, nullptr, 0.0f);
            Dispatch(effSetSampleRate, 0, 0, nullptr, kOpenSampleRate);
            SeeLatency(effect);
            loaded_ = true;
            numInputs_ = effect->numInputs;
            numOutputs_ = effect->numOutputs;
            channelCount_ = std::max({numInputs_, numOutputs_, 2});
            processPointers_.assign(static_cast<size_t>(std::max<long>(channelCount_, kProcessBuffers)), nullptr);
            AllocChannelBuffers();
        }
    }
    initialized_ = true;
    qeb::os::UseResFile(savedResources);
}

void CPluginWrapper::UnloadPlugin()
{
    if (editorOpen_)
        CloseEditor();
    if (resumed_)
        Suspend();
    // No render may enter the plug-in while it is being closed.
    BeginStateChange();
    Dispatch(effClose, 0, 0, nullptr, 0.0f);
    ForgetEffect();
    loaded_ = false;
    EndStateChange();
    ReleaseBundle();
}

void CPluginWrapper::ReleaseBundle()
{
    // Each wrapper holds its own reference on the executable, so the code goes
    // away with the last wrapper that loaded it.
    if (resourceMap_ >= 0) {
        qeb::os::CloseBundleResourceMap(resourceMap_);
        resourceMap_ = -1;
    }
    bundle_.reset();
    path_.clear();
}

void CPluginWrapper::ForgetEffect()
{
    effect_ = nullptr;
    dispatcher_ = nullptr;
    processReplacing_ = nullptr;
    setParameter_ = nullptr;
    getParameter_ = nullptr;
    latency_.store(0, std::memory_order_relaxed);
}

void CPluginWrapper::WaitWhileInProcess() const
{
    while (inProcess_.load())
        std::this_thread::yield();
}

// The render sets in-process and then looks at state-change; here the order
// is the other way round. Both sequentially consistent, so one of the two
// sides always sees the other's flag.
void CPluginWrapper::BeginStateChange()
{
    stateChange_.store(1);
    WaitWhileInProcess();
}

void CPluginWrapper::EndStateChange()
{
    stateChange_.store(0);
}

// ---- rates and sizes ----------------------------------------------------------

void CPluginWrapper::GetMaxChannels(long* count)
{
    if (count)
        *count = channelCount_;
}

void CPluginWrapper::SetSampleRate(float rate)
{
    if (!(rate >= kLowestSampleRate && rate <= kHighestSampleRate))
        rate = kOpenSampleRate;
    // No render may be inside the plug-in while its rate changes.
    BeginStateChange();
    sampleRate_ = static_cast<int32_t>(rate);
    timeInfo_.sampleRate = rate;
    if (effect_) {
        RawDispatch(effSetSampleRate, 0, 0, nullptr, rate);
        SeeLatency(effect_);
    }
    EndStateChange();
}

void CPluginWrapper::SetBlockSize(long size)
{
    FreeChannelBuffers();
    blockSize_ = static_cast<int32_t>(std::clamp(size, 0L, static_cast<long>(INT32_MAX)));
    if (effect_)
        RawDispatch(effSetBlockSize, blockSize_, blockSize_, nullptr, 0.0f);
    AllocChannelBuffers();
}

long CPluginWrapper::ChannelBufferLength() const
{
    // Offline passes can be longer than a block.
    return std::max<long>(blockSize_, kMaxProcessFrames);
}

void CPluginWrapper::AllocChannelBuffers()
{
    FreeChannelBuffers();
    if (channelCount_ <= 0)
        return;
    channelBuffers_.assign(static_cast<size_t>(channelCount_), std::vector<float>(static_cast<size_t>(ChannelBufferLength())));
}

void CPluginWrapper::FreeChannelBuffers()
{
    channelBuffers_.clear();
}

// ---- parameters ---------------------------------------------------------------

long CPluginWrapper::GetNumParams()
{
    return effect_ ? std::max(effect_->numParams, 0) : 0;
}

float CPluginWrapper::GetParameter(long index)
{
    if (!effect_ || index < 0 || index >= GetNumParams())
        return 0.0f;
    return RawGetParameter(index);
}

void CPluginWrapper::SetParameter(long index, float value)
{
    if (!effect_ || index < 0 || index >= GetNumParams() || IsParameterFlagged(index))
        return;
    if (RawGetParameter(index) == value)
        return;
    RawSetParameter(index, value);
}

void CPluginWrapper::FlagParameter(long index)
{
    if (index >= 0 && index < static_cast<long>(parameterFlags_.size()))
        parameterFlags_[static_cast<size_t>(index)].store(1, std::memory_order_relaxed);
}

bool CPluginWrapper::IsParameterFlagged(long index) const
{
    if (index < 0 || index >= static_cast<long>(parameterFlags_.size()))
        return false;
    return parameterFlags_[static_cast<size_t>(index)].load(std::memory_order_relaxed) != 0;
}

void CPluginWrapper::GetText(long opcode, long index, char* text)
{
    if (!text)
        return;
    text[0] = '\0';
    if (!effect_ || index < 0 || index >= GetNumParams())
        return;
    char scratch[kScratchTextSize] = {};
    RawDispatch(opcode, index, 0, scratch, 0.0f);
    scratch[kScratchTextSize - 1] = '\0';
    const size_t length = std::min(std::strlen(scratch), static_cast<size_t>(kTextSize - 1));
    std::memcpy(text, scratch, length);
    text[length] = '\0';
}

void CPluginWrapper::GetParameterDisplay(long index, char* text)
{
    GetText(effGetParamDisplay, index, text);
}

void CPluginWrapper::GetParameterName(long index, char* text)
{
    GetText(effGetParamName, index, text);
}

void CPluginWrapper::GetParameterLabel(long index, char* text)
{
    GetText(effGetParamLabel, index, text);
}

void CPluginWrapper::GetParameterText(long index, char* text)
{
    GetText(effGetParamDisplay, index, text);
}

// ---- resume, events, processing ---------------------------------------------

void CPluginWrapper::Resume()
{
    if (!effect_)
        return;
    RawDispatch(effMainsChanged, 1, 1, nullptr, 0.0f);
    SeeLatency(effect_);
    resumed_.store(true);
}

void CPluginWrapper::Suspend()
{
    if (!effect_)
        return;
    // Lowered before the wait, so that the plug-in is switched off only once
    // no render is inside it, and none enters until the next Resume.
    resumed_.store(false);
    WaitWhileInProcess();
    RawDispatch(effMainsChanged, 0, 0, nullptr, 0.0f);
}

// Only the main thread waits for the event lock, and the render holds it for
// no more than a swap of two pointers.
void CPluginWrapper::LockEvents()
{
    while (eventLock_.test_and_set(std::memory_order_acquire))
        std::this_thread::yield();
}

// The render never waits: while the main thread appends, the pending events
// stay pending and go out with the next block.
bool CPluginWrapper::TryLockEvents()
{
    return !eventLock_.test_and_set(std::memory_order_acquire);
}

void CPluginWrapper::UnlockEvents()
{
    eventLock_.clear(std::memory_order_release);
}

void CPluginWrapper::AddMidiEvent(unsigned char status, unsigned char data1, unsigned char data2, unsigned char data3,
                                  long deltaFrames)
{
    LockEvents();
    EventList::Record& list = pendingEvents_->record;
    if (list.numEvents < kMaxEvents) {
        VstMidiEvent& event = pendingEvents_->midi[static_cast<size_t>(list.numEvents)];
        event = VstMidiEvent {};
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        event.deltaFrames = static_cast<VstInt32>(deltaFrames);
        event.midiData[0] = static_cast<char>(status);
        event.midiData[1] = static_cast<char>(data1);
        event.midiData[2] = static_cast<char>(data2);
        event.midiData[3] = static_cast<char>(data3);
        ++list.numEvents;
    }
    UnlockEvents();
}

bool CPluginWrapper::Process(float** buffers, long frames)
{
    inProcess_.store(true);
    if (stateChange_.load() != 0 || !resumed_.load() || !effect_ || !buffers || frames <= 0) {
        inProcess_.store(false);
        return false;
    }
    if (TryLockEvents()) {
        std::swap(processEvents_, pendingEvents_);
        UnlockEvents();
    }
    if (processEvents_->record.numEvents > 0)
        RawDispatch(effProcessEvents, 0, 0, processEvents_->Published(), 0.0f);

    // The plug-in gets one pointer per channel it has: the caller's, then the
    // wrapper's own buffers for any channel beyond them.
    const size_t pointers = processPointers_.size();
    const bool needsOwn = pointers > static_cast<size_t>(kProcessBuffers);
    if (needsOwn && channelBuffers_.size() < pointers) {
        processEvents_->record.numEvents = 0;
        inProcess_.store(false);
        return false;
    }
    const long piece = needsOwn ? ChannelBufferLength() : frames;
    for (long done = 0; done < frames; done += piece) {
        for (size_t i = 0; i < pointers; ++i)
            processPointers_[i] = i < static_cast<size_t>(kProcessBuffers) ? buffers[i] + done
                                                                          : channelBuffers_[i].data();
        RawProcessReplacing(processPointers_.data(), std::min(piece, frames - done));
    }
    // Plug-ins take on a latency in their processing (a look-ahead sized at
    // the first block after a resume); the effect is safe to read here.
    SeeLatency(effect_);
    processEvents_->record.numEvents = 0;
    inProcess_.store(false);
    return true;
}

float CPluginWrapper::RawGetParameter(long index)
{
    return getParameter_ ? getParameter_(effect_, static_cast<VstInt32>(index)) : 0.0f;
}

void CPluginWrapper::RawSetParameter(long index, float value)
{
    if (setParameter_)
        setParameter_(effect_, static_cast<VstInt32>(index), value);
}

void CPluginWrapper::RawProcessReplacing(float** buffers, long frames)
{
    if (processReplacing_)
        processReplacing_(effect_, buffers, buffers, static_cast<VstInt32>(frames));
}

long CPluginWrapper::Dispatch(long opcode, long index, long value, void* ptr, float opt)
{
    const qeb::os::ResourceRef saved = qeb::os::CurResFile();
    if (resourceMap_ >= 0)
        qeb::os::UseResFile(resourceMap_);
    const bool withPort = editorOpen_;
    const qeb::os::GraphicsPort savedPort = qeb::os::GetCurrentPort();
    if (withPort)
        qeb::os::SetCurrentPort(editorPort_);
    const long result = RawDispatch(opcode, index, value, ptr, opt);
    if (withPort)
        qeb::os::SetCurrentPort(savedPort);
    qeb::os::UseResFile(saved);
    return result;
}

long CPluginWrapper::RawDispatch(long opcode, long index, long value, void* ptr, float opt)
{
    if (!dispatcher_)
        return 0;
    return static_cast<long>(
        dispatcher_(effect_, static_cast<VstInt32>(opcode), static_cast<VstInt32>(index), value, ptr, opt));
}

VstTimeInfo* CPluginWrapper::GetTimeInfo()
{
    return &timeInfo_;
}

bool CPluginWrapper::IsSynth()
{
    return effect_ && (effect_->flags & effFlagsIsSynth) != 0;
}

// The plug-in writes its initialDelay as it likes, often on the render thread
// inside its processing; the wrapper reads it whole, as an atomic word.
void CPluginWrapper::SeeLatency(AEffect* effect)
{
    const VstInt32 delay = std::atomic_ref<VstInt32>(effect->initialDelay).load(std::memory_order_relaxed);
    latency_.store(delay, std::memory_order_relaxed);
}

// The main thread may read the effect itself; the render thread gets what
// the last processing, resume, rate change or announcement left.
long CPluginWrapper::GetLatency()
{
    if (effect_ && IsOnMainThread())
        SeeLatency(effect_);
    return latency_.load(std::memory_order_relaxed);
}

