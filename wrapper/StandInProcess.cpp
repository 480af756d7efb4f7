#include "StandInProcess.h"

#include "ControlValue.h"
#include "DAE.h"
#include "EffectGroup.h"
#include "Products.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <thread>

namespace {

constexpr long kScratchLength = 65536;
constexpr float kFallbackRate = 44100.0f;

float RateOrDefault(long rate)
{
    return rate == 0 ? kFallbackRate : static_cast<float>(rate);
}

} // namespace

long InternalBlockSize()
{
    int32_t answer = 0;
    if (FicGestalt(FourCC("vqta"), &answer) != kPlugInNoErr || answer == 0)
        return kDefaultRTASQuantum;
    const int32_t quantum = FicGetMaximumRTASQuantum();
    return quantum < 1 ? kDefaultRTASQuantum : std::min<long>(quantum, kScratchLength);
}

CStandInProcess::CStandInProcess()
{
    pluginWrapper_.reset(CreatePluginWrapper(this));
    pluginWrapper_->SetCallback(this);
    pluginWrapper_->LoadPlugin(BuildProduct().hostedFileName);
    pluginWrapper_->SetSampleRate(RateOrDefault(GetSampleRate()));
    internalBlockSize_ = InternalBlockSize();
    pluginWrapper_->SetBlockSize(internalBlockSize_);
    pluginWrapper_->Resume();

    AddControl(new CPluginControl_OnOff(1, "Master Bypass\nMstr Byp\nMBYP", false, true));
    DefineMasterBypassControl(1);
    const long count = pluginWrapper_->GetNumParams();
    for (long i = 0; i < count; ++i) {
        char name[CPluginWrapperInterface::kTextSize] = {};
        pluginWrapper_->GetParameterName(i, name);
        char names[3 * CPluginWrapperInterface::kTextSize];
        std::snprintf(names, sizeof names, "%ld: %s\n%.5s\n%.3s\n", i, name, name, name);
        AddControl(new CPluginControl_Continuous(i + 2, names, 0.0, 1.0, pluginWrapper_->GetParameter(i), true));
    }
    for (auto& channel : scratch_)
        channel.assign(kScratchLength, 0.0f);
    initialized_ = true;
    pluginWrapper_->GetStateSize(&registeredStateSize_);
    AddChunk(kStateChunk, "Complete State", registeredStateSize_);
}

CStandInProcess::~CStandInProcess()
{
    while (inRender_.load())
        std::this_thread::yield();
    pluginWrapper_.reset();
}

void CStandInProcess::ConfigureStems()
{
    DisableBuiltInView(true);
    DisconnectSideChain();
}

long CStandInProcess::RenderAudio(bool bypassed)
{
    inRender_.store(true);
    CConnection* in1 = GetInputConnection(0);
    CConnection* in2 = GetInputConnection(1);
    CConnection* out1 = GetOutputConnection(0);
    CConnection* out2 = GetOutputConnection(1);
    const int32_t sideIndex = GetSideChainInputIndex();
    CConnection* side = sideIndex != kNoSideChain ? GetInputConnection(sideIndex) : nullptr;
    if (in2 == side)
        in2 = nullptr;
    const long n = in1 ? in1->numSamples : 0;
    const long block = GetEffectTypeKind() == kAudioSuiteEffectType ? kScratchLength : internalBlockSize_;
    for (long done = 0; done < n; done += block) {
        const long k = std::min(block, n - done);
        const float* source1 = in1->buffer + done;
        const float* source2 = (in2 ? in2->buffer : in1->buffer) + done;
        std::copy_n(source1, k, scratch_[0].data());
        std::copy_n(source2, k, scratch_[1].data());
        if (side)
            std::copy_n(side->buffer + done, k, scratch_[2].data());
        else
            std::fill_n(scratch_[2].data(), k, 0.0f);
        float* buffers[CPluginWrapperInterface::kProcessBuffers] = {scratch_[0].data(), scratch_[1].data(),
                                                                    scratch_[2].data(), scratch_[2].data()};
        pluginWrapper_->Process(buffers, k);
        const float* result1 = bypassed ? source1 : scratch_[0].data();
        const float* result2 = bypassed ? source2 : scratch_[1].data();
        if (out1)
            std::copy_n(result1, k, out1->buffer + done);
        if (out2)
            std::copy_n(result2, k, out2->buffer + done);
        else if (out1)
            std::copy_n(result2, k, out1->buffer + done);
    }
    for (CConnection* input : {in1, in2, side})
        if (input)
            input->numSamples = 0;
    for (CConnection* output : {out1, out2})
        if (output)
            output->numSamples = n;
    inRender_.store(false);
    return n;
}

void CStandInProcess::ApplyControlValue(long index)
{
    if (index <= 1)
        return;
    pluginWrapper_->SetParameter(index - 2,
                                 static_cast<float>(ControlValueToDouble(GetControlValue(index), 0.0, 1.0)));
}

long CStandInProcess::SetSampleRate(long rate)
{
    StoreSampleRate(rate);
    pluginWrapper_->Suspend();
    pluginWrapper_->SetSampleRate(RateOrDefault(rate));
    pluginWrapper_->Resume();
    return 0;
}

long CStandInProcess::GetLatency(long* samples)
{
    if (samples)
        *samples = pluginWrapper_->GetLatency();
    return 0;
}

long CStandInProcess::GetChunk(OSType code, SFicPlugInChunk* chunk)
{
    if (code != kStateChunk)
        return CEffectProcessAS::GetChunk(code, chunk);
    // The host made room for the size registered at construction.
    const long written = pluginWrapper_->SaveState(ChunkData(chunk), registeredStateSize_);
    chunk->fSize = static_cast<int32_t>(written + kChunkHeaderSize);
    return 0;
}

long CStandInProcess::SetChunk(OSType code, SFicPlugInChunk* chunk)
{
    if (code != kStateChunk)
        return CEffectProcessAS::SetChunk(code, chunk);
    pluginWrapper_->RestoreState(ChunkData(chunk), chunk->fSize - kChunkHeaderSize);
    return 0;
}

void CStandInProcess::MasterIdle()
{
    if (gProcessGroup)
        gProcessGroup->YieldToHost();
}

void CStandInProcess::ParameterAutomated(long index, float value)
{
    if (initialized_ && index >= 0 && index < pluginWrapper_->GetNumParams())
        SetControlValue(index + 2, DoubleToControlValue(value, 0.0, 1.0));
}

void CStandInProcess::UpdateDisplay()
{
    if (!initialized_)
        return;
    for (long i = 0; i < pluginWrapper_->GetNumParams(); ++i)
        SetControlValue(i + 2, DoubleToControlValue(pluginWrapper_->GetParameter(i), 0.0, 1.0));
}

CEffectProcess* CreateWrapperRTASProcess()
{
    return new CStandInProcess;
}

CEffectProcess* CreateWrapperASPProcess()
{
    return new CStandInProcess;
}
