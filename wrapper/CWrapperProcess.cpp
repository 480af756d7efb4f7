#include "CWrapperProcess.h"

#include "ControlValue.h"
#include "DAE.h"
#include "EffectGroup.h"
#include "Products.h"
#include "VSTControls.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

constexpr float kFallbackRate = 44100.0f;
constexpr const char* kMasterBypassNames = "Master Bypass\nMstr Byp\nMBYP";
constexpr const char* kStateChunkName = "Complete State";

// A rate of 0 means the host has not said; the plug-in still needs one.
float RateOrDefault(long rate)
{
    return rate == 0 ? kFallbackRate : static_cast<float>(rate);
}

} // namespace

// ---- life -----------------------------------------------------------------------

CWrapperProcess::CWrapperProcess()
{
    pluginWrapper = CreatePluginWrapper(this);
    pluginWrapper->SetCallback(this);
    pluginWrapper->LoadPlugin(BuildProduct().hostedFileName);

    scratchLength = kScratchLength;
    pluginWrapper->SetSampleRate(RateOrDefault(GetSampleRate()));

    internalBlockSize = GetInternalBlockSize();
    pluginWrapper->SetBlockSize(internalBlockSize);

    pluginWrapper->Resume();

    AddControl(new CPluginControl_OnOff(kMasterBypassControl, kMasterBypassNames, false, true));
    DefineMasterBypassControl(kMasterBypassControl);
    AddParameterControls();

    scratchChannel1.reset(new float[static_cast<size_t>(scratchLength)]);
    scratchChannel2.reset(new float[static_cast<size_t>(scratchLength)]);
    scratchSideChain.reset(new float[static_cast<size_t>(scratchLength)]);
    delayLength = kDelayLength;
    delayLine1.reset(new float[static_cast<size_t>(delayLength)]());
    delayLine2.reset(new float[static_cast<size_t>(delayLength)]());

    latency.store(ReportedLatency(), std::memory_order_relaxed);
    delayWriteIndex = 0;
    delayReadIndex = static_cast<uint16_t>(delayLength - CurrentLatency());

    initialized.store(true);

    long stateSize = 0;
    pluginWrapper->GetStateSize(&stateSize);
    AddChunk(kStateChunk, kStateChunkName, stateSize);
}

CWrapperProcess::~CWrapperProcess()
{
    WaitForRenderToEnd();
    // The plug-in may still call back while it closes; nothing of it may
    // reach this process once the loader is on its way out.
    initialized.store(false);
    if (pluginWrapper)
        pluginWrapper->SetCallback(nullptr);
    scratchChannel1.reset();
    scratchChannel2.reset();
    scratchSideChain.reset();
    delayLine1.reset();
    delayLine2.reset();
    CPluginWrapperInterface* wrapper = pluginWrapper;
    pluginWrapper = nullptr;
    delete wrapper;
}

void CWrapperProcess::WaitForRenderToEnd()
{
    // The host's calls first, then any pass reached another way.
    StopRendering();
    renderClosed_.store(true);
    while (inRender.load())
        std::this_thread::yield();
}

bool CWrapperProcess::EnterRender()
{
    inRender.store(true);
    if (!renderClosed_.load())
        return true;
    inRender.store(false);
    return false;
}

// The one place where the plug-in's parameters become host controls, in
// parameter order right after the master bypass, so index equals ID.
void CWrapperProcess::AddParameterControls()
{
    const long count = pluginWrapper->GetNumParams();
    writeWaiting_.reset(new std::atomic<int64_t>[static_cast<size_t>(count)]);
    for (long i = 0; i < count; ++i)
        writeWaiting_[static_cast<size_t>(i)].store(kNoWriteWaiting, std::memory_order_relaxed);
    writeWaitingCount_ = count;
    for (long i = 0; i < count; ++i)
        AddControl(MakeParameterControl(*pluginWrapper, i));
}

void CWrapperProcess::ConfigureStems()
{
    DisableBuiltInView(true);
    numInputChannels = static_cast<int16_t>(GetNumInputs());
    numOutputChannels = static_cast<int16_t>(GetNumOutputs());
    DisconnectSideChain();
}

// ---- block size, rate, latency ------------------------------------------------------

long CWrapperProcess::GetInternalBlockSize()
{
    int32_t answer = 0;
    if (FicGestalt(FourCC("vqta"), &answer) != kPlugInNoErr || answer == 0)
        return kDefaultRTASQuantum;
    const int32_t quantum = FicGetMaximumRTASQuantum();
    if (quantum < 1)
        return kDefaultRTASQuantum;
    // A larger quantum would overrun the working channels.
    return std::min<long>(quantum, kScratchLength);
}

long CWrapperProcess::SetSampleRate(long rate)
{
    StoreSampleRate(rate);
    if (!pluginWrapper)
        return 0;
    pluginWrapper->Suspend();
    pluginWrapper->SetSampleRate(RateOrDefault(rate));
    pluginWrapper->Resume();
    // A plug-in may take on another latency with the new rate, here or at
    // its first processing at that rate.
    FollowLatency();
    return 0;
}

long CWrapperProcess::ReportedLatency() const
{
    const long reported = pluginWrapper ? pluginWrapper->GetLatency() : 0;
    return std::clamp(reported, 0L, kMaxLatency);
}

void CWrapperProcess::FollowLatency()
{
    const long reported = ReportedLatency();
    if (latency.exchange(reported, std::memory_order_relaxed) != reported)
        NotifyLatencyChanged();
}

long CWrapperProcess::GetLatency(long* samples)
{
    if (!pluginWrapper) {
        if (samples)
            *samples = 0;
        return 1;
    }
    if (samples)
        *samples = CurrentLatency();
    return 0;
}

// ---- controls -----------------------------------------------------------------------

void CWrapperProcess::ApplyControlValue(long index)
{
    if (index < kFirstParameterControl || !pluginWrapper)
        return;
    const long parameter = index - kFirstParameterControl;
    // The control holds what the host handed it now, whether its own value
    // or a write of ours coming back.
    if (parameter < writeWaitingCount_)
        writeWaiting_[static_cast<size_t>(parameter)].store(kNoWriteWaiting);
    const CPluginControl* control = GetControl(index);
    const int32_t controlValue = GetControlValue(index);
    // A value that shows what the parameter holds leaves it as it is: the
    // echo of our own write for a value that no control value gives back
    // exactly would otherwise move the parameter to its rounded neighbour.
    if (ControlShowsParameter(control, controlValue, pluginWrapper->GetParameter(parameter)))
        return;
    pluginWrapper->SetParameter(parameter, ControlValueToParameter(control, controlValue));
}

void CWrapperProcess::MasterIdle()
{
    if (gProcessGroup)
        gProcessGroup->YieldToHost();
}

// The plug-in tells each of its own changes, often right after its display
// update has already written the control: a control that shows the value is
// left alone. So is the echo of the host's own change, which the host's
// control already holds.
void CWrapperProcess::ParameterAutomated(long index, float value)
{
    if (!initialized.load() || index < 0 || index >= pluginWrapper->GetNumParams())
        return;
    ShowParameterValue(index, value);
}

// A state the plug-in refused, or one equal to what it held, writes nothing,
// and a reload right after the plug-in's own refresh finds nothing left.
void CWrapperProcess::UpdateDisplay()
{
    if (!initialized.load())
        return;
    const long count = pluginWrapper->GetNumParams();
    for (long i = 0; i < count; ++i)
        ShowParameterValue(i, std::nullopt);
}

// Each write of a control is a change the host records: a control is written
// only where it shows another value than the parameter holds. A value the
// host chose is never written back rounded, and a write the host has not
// handed back yet is not made again.
//
// The host may store the control on its own thread at any moment, and hands
// a value to it in two steps: the control first, then the parameter
// (ApplyControlValue). So the control's store count is read first, then the
// control, then the parameter, then the write waiting; where a store is
// being followed, or one began before the write was decided, the host's
// value stands and nothing is written. The write waiting is taken with a
// compare-and-exchange, so a second thread showing the same value finds it.
// Atomics alone: the render thread comes here with the plug-in's automation.
void CWrapperProcess::ShowParameterValue(long index, std::optional<float> told)
{
    // Only the parameters the process made controls for have one.
    if (index >= writeWaitingCount_)
        return;
    const long controlIndex = index + kFirstParameterControl;
    CPluginControl* control = GetControl(controlIndex);
    std::atomic<int64_t>& waiting = writeWaiting_[static_cast<size_t>(index)];
    for (;;) {
        const CPluginControl::StoreCount stores = control->GetStoreCount();
        if (stores.following != 0)
            return;
        const int32_t shown = control->GetValue();
        const float value = told ? *told : pluginWrapper->GetParameter(index);
        if (ControlShowsParameter(control, shown, value))
            return;
        int64_t written = waiting.load();
        if (written != kNoWriteWaiting && ControlShowsParameter(control, static_cast<int32_t>(written), value))
            return;
        if (control->GetStoreCount() != stores)
            return;
        const int32_t controlValue = ParameterToControlValue(control, value);
        // Noted before the write: a host that hands it back at once clears it
        // again. Where another thread noted one meanwhile, look again.
        if (!waiting.compare_exchange_strong(written, controlValue))
            continue;
        SetControlValue(controlIndex, controlValue);
        return;
    }
}

// ---- state chunk --------------------------------------------------------------------

long CWrapperProcess::GetChunk(OSType code, SFicPlugInChunk* chunk)
{
    if (code != kStateChunk)
        return CEffectProcessAS::GetChunk(code, chunk);
    // The host made room for what it was told when it asked for the size;
    // the frame tells it what was written.
    const long written = pluginWrapper->SaveState(ChunkData(chunk), GetChunkRoom(kStateChunk));
    chunk->fSize = static_cast<int32_t>(written + kChunkHeaderSize);
    return 0;
}

// A plug-in's state can grow after the process was made (a file chosen, a
// larger chunk restored): the host hears the size it has when it asks.
long CWrapperProcess::GetChunkSize(OSType code, long* size)
{
    if (code != kStateChunk || !pluginWrapper)
        return CEffectProcessAS::GetChunkSize(code, size);
    pluginWrapper->GetStateSize(size);
    return 0;
}

long CWrapperProcess::SetChunk(OSType code, SFicPlugInChunk* chunk)
{
    if (code != kStateChunk)
        return CEffectProcessAS::SetChunk(code, chunk);
    pluginWrapper->RestoreState(ChunkData(chunk), chunk->fSize - kChunkHeaderSize);
    return 0;
}

// ---- idle and view ------------------------------------------------------------------

void CWrapperProcess::Idle()
{
    CEffectProcessAS::Idle();
    // The host's flag on an offline process holds its editor still.
    if (GetEffectTypeKind() == kAudioSuiteEffectType && GetHostProcessFlag() != 0)
        return;
    pluginWrapper->EditorIdle();
}

void CWrapperProcess::ServiceHostMessages()
{
    CEffectProcessAS::ServiceHostMessages();
}

long CWrapperProcess::Draw()
{
    pluginWrapper->SetEditorPort();
    return 0;
}

long CWrapperProcess::MouseDown(EventRecord* event)
{
    if (event && event->what == kMouseDownEvent)
        pluginWrapper->Click(event->where.h, event->where.v);
    return 0;
}

void CWrapperProcess::GetViewRect(Rect* rect)
{
    long width = 0;
    long height = 0;
    pluginWrapper->GetEditorSize(&width, &height);
    if (rect)
        *rect = Rect {0, 0, static_cast<int16_t>(height), static_cast<int16_t>(width)};
}

void CWrapperProcess::SetViewPort(GrafPtr port)
{
    CEffectProcessAS::SetViewPort(port);
    if (!port)
        pluginWrapper->CloseEditor();
    else
        pluginWrapper->OpenEditor(GetWindowFromPort(port));
}

// ---- what both renders share --------------------------------------------------------

CWrapperProcess::Channels CWrapperProcess::SelectChannels()
{
    Channels channels;
    CConnection* input1 = GetInputConnection(0);
    CConnection* output1 = GetOutputConnection(0);
    if (!input1 || !output1 || !input1->buffer || !output1->buffer)
        return channels;
    CConnection* input2 = GetInputConnection(1);
    // In the side-chain build a single-input type's connection 1 is the side
    // chain's, never the second main channel.
    if (BuildProduct().sideChain && numInputChannels != 2)
        input2 = nullptr;
    CConnection* output2 = GetOutputConnection(1);
    channels.in1 = input1->buffer;
    channels.in2 = input2 && input2->buffer ? input2->buffer : input1->buffer;
    channels.out1 = output1->buffer;
    channels.out2 = output2 && output2->buffer ? output2->buffer : output1->buffer;
    const int32_t sideIndex = GetSideChainInputIndex();
    if (sideIndex != kNoSideChain)
        if (CConnection* side = GetInputConnection(sideIndex))
            channels.side = side->buffer;
    channels.count = std::max(input1->numSamples, 0L);
    return channels;
}

void CWrapperProcess::SetConnectionCounts(long produced)
{
    for (long n : {0L, 1L})
        if (CConnection* input = GetInputConnection(n))
            input->numSamples = 0;
    const int32_t sideIndex = GetSideChainInputIndex();
    if (sideIndex != kNoSideChain)
        if (CConnection* side = GetInputConnection(sideIndex))
            side->numSamples = 0;
    for (long n : {0L, 1L})
        if (CConnection* output = GetOutputConnection(n))
            output->numSamples = produced;
}

void CWrapperProcess::GatherScratch(const Channels& channels, long offset, long count)
{
    const auto bytes = static_cast<size_t>(count) * sizeof(float);
    std::memcpy(scratchChannel1.get(), channels.in1 + offset, bytes);
    std::memcpy(scratchChannel2.get(), channels.in2 + offset, bytes);
    if (channels.side)
        std::memcpy(scratchSideChain.get(), channels.side + offset, bytes);
    else
        std::memset(scratchSideChain.get(), 0, bytes);
}

bool CWrapperProcess::ProcessScratch(long frames)
{
    float* buffers[CPluginWrapperInterface::kProcessBuffers] = {scratchChannel1.get(), scratchChannel2.get(),
                                                                scratchSideChain.get(), scratchSideChain.get()};
    return pluginWrapper->Process(buffers, frames);
}
