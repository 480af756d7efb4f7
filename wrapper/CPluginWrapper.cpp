#include "CPluginWrapper.h"

#include "ByteOrder.h"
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

uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float BitsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

// Trailer tags of the saved state.
constexpr uint32_t kStateTagParametersOld = 0x2000;
constexpr uint32_t kStateTagParameters = 0x2001;
constexpr uint32_t kStateTagChunk = 0x3000;
constexpr long kEmptyStateSize = 8;
constexpr long kProgramNameRecord = 64;
constexpr size_t kProgramNameLimit = kVstMaxProgNameLen;

} // namespace

struct CPluginWrapper::EventList
{
    EventList()
        : storage(new unsigned char[offsetof(VstEvents, events) + kMaxEvents * sizeof(VstEvent*)]()),
          midi(kMaxEvents)
    {
        list = reinterpret_cast<VstEvents*>(storage.get());
        for (int32_t i = 0; i < kMaxEvents; ++i)
            list->events[i] = reinterpret_cast<VstEvent*>(&midi[static_cast<size_t>(i)]);
    }

    std::unique_ptr<unsigned char[]> storage;
    std::vector<VstMidiEvent> midi;
    VstEvents* list;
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
    // Raised before the wait, so that no render enters the plug-in while it
    // is being closed.
    stateChange_.store(1);
    WaitWhileInProcess();
    Dispatch(effClose, 0, 0, nullptr, 0.0f);
    ForgetEffect();
    loaded_ = false;
    stateChange_.store(0);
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
}

void CPluginWrapper::WaitWhileInProcess() const
{
    while (inProcess_.load())
        std::this_thread::yield();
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
    stateChange_.store(1);
    WaitWhileInProcess();
    sampleRate_ = static_cast<int32_t>(rate);
    timeInfo_.sampleRate = rate;
    if (effect_)
        RawDispatch(effSetSampleRate, 0, 0, nullptr, rate);
    stateChange_.store(0);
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

void CPluginWrapper::LockEvents()
{
    while (eventLock_.test_and_set(std::memory_order_acquire))
        ;
}

void CPluginWrapper::UnlockEvents()
{
    eventLock_.clear(std::memory_order_release);
}

void CPluginWrapper::AddMidiEvent(unsigned char status, unsigned char data1, unsigned char data2, unsigned char data3,
                                  long deltaFrames)
{
    LockEvents();
    VstEvents* list = pendingEvents_->list;
    if (list->numEvents < kMaxEvents) {
        VstMidiEvent& event = pendingEvents_->midi[static_cast<size_t>(list->numEvents)];
        event = VstMidiEvent {};
        event.type = kVstMidiType;
        event.byteSize = sizeof(VstMidiEvent);
        event.deltaFrames = static_cast<VstInt32>(deltaFrames);
        event.midiData[0] = static_cast<char>(status);
        event.midiData[1] = static_cast<char>(data1);
        event.midiData[2] = static_cast<char>(data2);
        event.midiData[3] = static_cast<char>(data3);
        ++list->numEvents;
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
    LockEvents();
    std::swap(processEvents_, pendingEvents_);
    UnlockEvents();
    if (processEvents_->list->numEvents > 0)
        RawDispatch(effProcessEvents, 0, 0, processEvents_->list, 0.0f);

    // The plug-in gets one pointer per channel it has: the caller's, then the
    // wrapper's own buffers for any channel beyond them.
    const size_t pointers = processPointers_.size();
    const bool needsOwn = pointers > static_cast<size_t>(kProcessBuffers);
    if (needsOwn && channelBuffers_.size() < pointers) {
        processEvents_->list->numEvents = 0;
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
    processEvents_->list->numEvents = 0;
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

long CPluginWrapper::GetLatency()
{
    return effect_ ? effect_->initialDelay : 0;
}

// ---- state --------------------------------------------------------------------

void CPluginWrapper::GetStateSize(long* size)
{
    if (!size)
        return;
    if (!effect_) {
        *size = kEmptyStateSize;
        return;
    }
    if (effect_->flags & effFlagsProgramChunks) {
        void* chunk = nullptr;
        *size = std::max(Dispatch(effGetChunk, 0, 0, &chunk, 0.0f), 0L) + 8;
        return;
    }
    const long params = std::max(effect_->numParams, 0);
    const long programs = std::max(effect_->numPrograms, 0);
    *size = (4 * params + kProgramNameRecord) * programs + 16;
}

void CPluginWrapper::SaveState(void* buffer)
{
    if (!effect_ || !buffer)
        return;
    auto* out = static_cast<unsigned char*>(buffer);
    currentProgram_ = static_cast<int32_t>(Dispatch(effGetProgram, 0, 0, nullptr, 0.0f));
    if (effect_->flags & effFlagsProgramChunks) {
        void* chunk = nullptr;
        const long size = std::max(Dispatch(effGetChunk, 0, 0, &chunk, 0.0f), 0L);
        long written = 0;
        if (size > 0 && chunk) {
            std::memcpy(out, chunk, static_cast<size_t>(size));
            written = size;
        }
        WriteBigEndian32(out + written, kStateTagChunk);
        WriteBigEndian32(out + written + 4, kStateTagChunk);
        return;
    }
    stateChange_.store(1);
    WaitWhileInProcess();
    const long params = std::max(effect_->numParams, 0);
    const long programs = std::max(effect_->numPrograms, 0);
    WriteBigEndian32(out, static_cast<uint32_t>(params));
    WriteBigEndian32(out + 4, static_cast<uint32_t>(programs));
    unsigned char* record = out + 8;
    for (long program = 0; program < programs; ++program) {
        Dispatch(effSetProgram, 0, program, nullptr, 0.0f);
        char name[kScratchTextSize] = {};
        Dispatch(effGetProgramName, 0, 0, name, 0.0f);
        name[kProgramNameRecord - 1] = '\0';
        std::memset(record, 0, kProgramNameRecord);
        std::memcpy(record, name, std::strlen(name));
        record += kProgramNameRecord;
        for (long i = 0; i < params; ++i, record += 4)
            WriteBigEndian32(record, FloatBits(GetParameter(i)));
    }
    Dispatch(effSetProgram, 0, currentProgram_, nullptr, 0.0f);
    WriteBigEndian32(record, kStateTagParameters);
    WriteBigEndian32(record + 4, static_cast<uint32_t>(currentProgram_));
    stateChange_.store(0);
}

void CPluginWrapper::RestoreState(void* data, long size)
{
    if (!effect_ || !data || size < 12)
        return;
    auto* in = static_cast<unsigned char*>(data);
    const uint32_t tag = ReadBigEndian32(in + size - 8);
    if (tag != kStateTagParameters && tag != kStateTagParametersOld && tag != kStateTagChunk)
        return;
    if (tag == kStateTagChunk && (effect_->flags & effFlagsProgramChunks)) {
        Dispatch(effSetChunk, 0, size - 8, data, 0.0f);
        return;
    }
    const auto program = static_cast<int32_t>(ReadBigEndian32(in + size - 4));
    const auto storedParams = static_cast<int32_t>(ReadBigEndian32(in));
    const auto storedPrograms = static_cast<int32_t>(ReadBigEndian32(in + 4));
    if (storedParams < 0 || storedPrograms < 0)
        return;
    const long params = std::min<long>(storedParams, std::max(effect_->numParams, 0));
    const long programs = std::min<long>(storedPrograms, std::max(effect_->numPrograms, 0));
    const long recordSize = kProgramNameRecord + 4L * storedParams;
    // Only whole records that lie inside the data, before its trailer.
    const long recordsInData = (size - 16) / recordSize;
    stateChange_.store(1);
    WaitWhileInProcess();
    for (long p = 0; p < std::min(programs, recordsInData); ++p) {
        const unsigned char* record = in + 8 + p * recordSize;
        Dispatch(effSetProgram, 0, p, nullptr, 0.0f);
        char name[kProgramNameRecord] = {};
        std::memcpy(name, record, std::min(kProgramNameRecord - 1, static_cast<long>(kProgramNameLimit)));
        Dispatch(effSetProgramName, 0, 0, name, 0.0f);
        for (long i = 0; i < params; ++i)
            SetParameter(i, BitsFloat(ReadBigEndian32(record + kProgramNameRecord + 4 * i)));
    }
    stateChange_.store(0);
    stateChange_.store(1);
    WaitWhileInProcess();
    currentProgram_ = program;
    Dispatch(effSetProgram, 0, program, nullptr, 0.0f);
    stateChange_.store(0);
}
