#include "DirectVst.h"

#include "vst2_abi.h"

#include <dlfcn.h>

namespace dpl {

namespace {

VstIntPtr VSTCALLBACK PlainHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    constexpr VstIntPtr kVersion = 2400;
    return opcode == audioMasterVersion ? kVersion : 0;
}

} // namespace

DirectVst::DirectVst(const std::string& path, float rate, long blockSize)
{
    handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto entry = handle_ ? reinterpret_cast<VstPluginMainProc>(dlsym(handle_, "VSTPluginMain")) : nullptr;
    AEffect* effect = entry ? entry(PlainHost) : nullptr;
    if (!effect || !effect->dispatcher || effect->magic != kEffectMagic)
        return;
    effect_ = effect;
    effect_->dispatcher(effect_, effOpen, 0, 0, nullptr, 0.0f);
    effect_->dispatcher(effect_, effSetSampleRate, 0, 0, nullptr, rate);
    effect_->dispatcher(effect_, effSetBlockSize, static_cast<VstInt32>(blockSize), blockSize, nullptr, 0.0f);
    effect_->dispatcher(effect_, effMainsChanged, 1, 1, nullptr, 0.0f);
}

DirectVst::~DirectVst()
{
    if (effect_) {
        effect_->dispatcher(effect_, effMainsChanged, 0, 0, nullptr, 0.0f);
        effect_->dispatcher(effect_, effClose, 0, 0, nullptr, 0.0f);
    }
    if (handle_)
        dlclose(handle_);
}

int DirectVst::NumInputs() const
{
    return effect_ ? effect_->numInputs : 0;
}

int DirectVst::NumOutputs() const
{
    return effect_ ? effect_->numOutputs : 0;
}

long DirectVst::Latency() const
{
    return effect_ ? effect_->initialDelay : 0;
}

int DirectVst::NumParams() const
{
    return effect_ ? effect_->numParams : 0;
}

void DirectVst::SetParameter(int index, float value)
{
    if (effect_ && effect_->setParameter)
        effect_->setParameter(effect_, index, value);
}

float DirectVst::GetParameter(int index) const
{
    return effect_ && effect_->getParameter ? effect_->getParameter(effect_, index) : 0.0f;
}

std::string DirectVst::ParameterText(int opcode, int index) const
{
    // Room well beyond the published limits, so an overlong text cannot overrun.
    char text[512] = {};
    if (effect_)
        effect_->dispatcher(effect_, opcode, index, 0, text, 0.0f);
    text[sizeof text - 1] = '\0';
    return text;
}

void DirectVst::Process(float** buffers, long frames)
{
    if (effect_ && effect_->processReplacing)
        effect_->processReplacing(effect_, buffers, buffers, static_cast<VstInt32>(frames));
}

} // namespace dpl
