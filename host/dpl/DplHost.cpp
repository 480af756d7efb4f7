#include "DplHost.h"

#include "Bundle.h"

#include <dlfcn.h>

#include <algorithm>
#include <cstring>

namespace dpl {

namespace {

// Asks for a text of at most maxChars characters through read(buffer, maxChars).
template <class Read>
std::string ReadText(long maxChars, Read&& read)
{
    std::vector<char> text(static_cast<size_t>(std::max(maxChars, 0L)) + 1, '\0');
    read(text.data(), std::max(maxChars, 0L));
    return text.data();
}

} // namespace

std::string CodeText(OSType code)
{
    std::string text(4, ' ');
    for (int i = 0; i < 4; ++i) {
        const auto c = static_cast<char>((code >> (24 - 8 * i)) & 0xFF);
        text[static_cast<size_t>(i)] = c >= 0x20 && c < 0x7F ? c : '?';
    }
    return text;
}

// ---- Instance -----------------------------------------------------------------

Instance::Instance(IEffectProcess* process) : process_(process) {}

Instance::~Instance()
{
    if (process_)
        process_->HostRelease();
}

std::vector<std::vector<float>> Instance::Render(const std::vector<std::vector<float>>& inputs, long frames,
                                                 const std::vector<float>* sideChain, long* produced)
{
    const auto length = static_cast<size_t>(std::max(frames, 0L));
    for (size_t c = 0; c < inputs_.size(); ++c) {
        inputs_[c].assign(length, 0.0f);
        if (c < inputs.size())
            std::copy_n(inputs[c].begin(), std::min(length, inputs[c].size()), inputs_[c].begin());
        process_->HostConnectInput(static_cast<long>(c), inputs_[c].data());
    }
    for (size_t c = 0; c < outputs_.size(); ++c) {
        outputs_[c].assign(length, 0.0f);
        process_->HostConnectOutput(static_cast<long>(c), outputs_[c].data());
    }
    if (hasSideChain_) {
        sideChain_.assign(length, 0.0f);
        if (sideChain)
            std::copy_n(sideChain->begin(), std::min(length, sideChain->size()), sideChain_.begin());
        process_->HostConnectSideChain(sideChain_.data());
    }
    long done = 0;
    process_->HostRender(frames, &done);
    if (produced)
        *produced = done;
    return outputs_;
}

int32_t Instance::PrepareRender()
{
    return process_->HostPrepareRender();
}

long Instance::MapOutputPosition(short channel, long position) const
{
    long source = position;
    process_->HostMapOutputPosition(channel, position, &source);
    return source;
}

int32_t Instance::SetControl(long index, int32_t value)
{
    return process_->HostSetControlValue(index, value);
}

int32_t Instance::GetControl(long index) const
{
    int32_t value = 0;
    process_->HostGetControlValue(index, &value);
    return value;
}

std::string Instance::ControlName(long index, long maxChars) const
{
    return ReadText(maxChars, [&](char* text, long room) { process_->HostGetControlName(index, text, room); });
}

std::string Instance::ControlText(long index, long maxChars) const
{
    const int32_t value = GetControl(index);
    return ReadText(maxChars,
                    [&](char* text, long room) { process_->HostGetControlValueString(index, value, text, room); });
}

std::vector<unsigned char> Instance::SaveChunk(OSType code) const
{
    long size = 0;
    if (process_->HostGetChunkSize(code, &size) != kPlugInNoErr || size < kChunkHeaderSize)
        return {};
    std::vector<unsigned char> chunk(static_cast<size_t>(size));
    if (process_->HostGetChunk(code, reinterpret_cast<SFicPlugInChunk*>(chunk.data())) != kPlugInNoErr)
        return {};
    int32_t total = 0;
    std::memcpy(&total, chunk.data(), sizeof total);
    if (total >= kChunkHeaderSize && total <= size)
        chunk.resize(static_cast<size_t>(total));
    return chunk;
}

int32_t Instance::RestoreChunk(OSType code, std::vector<unsigned char> chunk)
{
    if (chunk.size() < static_cast<size_t>(kChunkHeaderSize))
        return kPlugInErrBadChunk;
    // The record says its own size; the host hands exactly what it stored.
    const auto total = static_cast<int32_t>(chunk.size());
    std::memcpy(chunk.data(), &total, sizeof total);
    return process_->HostSetChunk(code, reinterpret_cast<SFicPlugInChunk*>(chunk.data()));
}

// ---- DplHost ------------------------------------------------------------------

DplHost::DplHost() = default;

DplHost::~DplHost()
{
    Close();
}

int32_t DplHost::Open(const std::string& bundleFolder)
{
    Close();
    loadError_.clear();
    auto bundle = qeb::os::Bundle::Create(bundleFolder);
    if (!bundle || bundle->ExecutablePath().empty()) {
        loadError_ = "no bundle executable under " + bundleFolder;
        return kPlugInErrUnexpected;
    }
    executablePath_ = bundle->ExecutablePath();
    handle_ = dlopen(executablePath_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* error = dlerror();
        loadError_ = error ? error : "dlopen failed";
        return kPlugInErrUnexpected;
    }
    auto open = reinterpret_cast<NewMachOPlugInProc>(dlsym(handle_, "NewMachOPlugIn"));
    close_ = reinterpret_cast<CloseMachOPlugInProc>(dlsym(handle_, "CloseMachOPlugIn"));
    if (!open || !close_) {
        loadError_ = "the bundle does not export NewMachOPlugIn and CloseMachOPlugIn";
        Close();
        return kPlugInErrUnexpected;
    }
    IProcessGroup* group = nullptr;
    const int32_t code = open(bundle->Path().c_str(), this, &group);
    if (code != kPlugInNoErr || !group) {
        Close();
        return code != kPlugInNoErr ? code : kPlugInErrUnexpected;
    }
    group_ = group;
    return kPlugInNoErr;
}

void DplHost::Close()
{
    instances_.clear();
    if (group_ && close_)
        close_();
    group_ = nullptr;
    close_ = nullptr;
    if (handle_)
        dlclose(handle_);
    handle_ = nullptr;
}

std::string DplHost::GroupName(long maxChars) const
{
    if (!group_)
        return {};
    return ReadText(maxChars, [&](char* text, long room) { group_->HostGetName(text, room); });
}

std::string DplHost::ManufacturerName(long maxChars) const
{
    if (!group_)
        return {};
    return ReadText(maxChars, [&](char* text, long room) { group_->HostGetManufacturerName(text, room); });
}

std::vector<TypeListing> DplHost::ListTypes() const
{
    std::vector<TypeListing> list;
    if (!group_)
        return list;
    for (int32_t i = 0; i < group_->HostGetNumEffectTypes(); ++i) {
        IEffectType* type = group_->HostGetEffectType(i);
        if (!type)
            continue;
        TypeListing entry;
        char name[64] = {};
        type->HostGetName(name, 63);
        entry.name = name;
        entry.typeCode = type->HostGetTypeCode();
        entry.productCode = type->HostGetProductCode();
        entry.manufacturerCode = type->HostGetManufacturerCode();
        entry.kind = type->HostGetKind();
        type->HostGetStemFormats(&entry.inputStem, &entry.outputStem);
        entry.numInputs = type->HostGetNumInputs();
        entry.numOutputs = type->HostGetNumOutputs();
        const int32_t count = type->HostGetGestaltSelectors(nullptr, 0);
        entry.gestaltSelectors.assign(static_cast<size_t>(std::max(count, 0)), 0);
        type->HostGetGestaltSelectors(entry.gestaltSelectors.data(), count);
        for (int32_t selector = 0; selector < 64; ++selector) {
            int32_t answer = 0;
            if (type->HostGestalt(selector, &answer))
                entry.gestaltAnswers[selector] = answer;
        }
        list.push_back(std::move(entry));
    }
    return list;
}

Instance* DplHost::Instantiate(long typeIndex, Connections connections, int32_t* code)
{
    IEffectType* type = group_ ? group_->HostGetEffectType(typeIndex) : nullptr;
    if (!type) {
        if (code)
            *code = kPlugInErrBadIndex;
        return nullptr;
    }
    IEffectProcess* process = nullptr;
    const int32_t result = type->HostCreateProcess(&process);
    if (code)
        *code = result;
    if (result != kPlugInNoErr || !process)
        return nullptr;
    std::unique_ptr<Instance> instance(new Instance(process));
    const bool stereo = connections == Connections::Stereo || connections == Connections::StereoWithSideChain;
    instance->inputs_.resize(stereo ? 2 : 1);
    instance->outputs_.resize(stereo ? 2 : 1);
    instance->hasSideChain_ =
        connections == Connections::MonoWithSideChain || connections == Connections::StereoWithSideChain;
    instances_.push_back(std::move(instance));
    return instances_.back().get();
}

void DplHost::Release(Instance* instance)
{
    std::erase_if(instances_, [instance](const auto& owned) { return owned.get() == instance; });
}

void DplHost::PumpIdle()
{
    for (const auto& instance : instances_)
        instance->Process()->HostIdle();
    RunEvents();
}

int32_t DplHost::Gestalt(OSType selector, int32_t* answer)
{
    const auto it = gestalts_.find(selector);
    if (it == gestalts_.end())
        return kFicErrNoGestalt;
    if (answer)
        *answer = it->second;
    return kPlugInNoErr;
}

std::vector<AutomationEntry> DplHost::AutomationLog() const
{
    std::lock_guard guard(automationLock_);
    return automationLog_;
}

void DplHost::ClearAutomationLog()
{
    std::lock_guard guard(automationLock_);
    automationLog_.clear();
}

bool DplHost::AutomateControl(IEffectProcess* process, long index, int32_t value)
{
    {
        std::lock_guard guard(automationLock_);
        automationLog_.push_back({process, index, value});
    }
    if (!automation_)
        return false;
    process->HostSetControlValue(index, value);
    return true;
}

void DplHost::RunEvents()
{
    ++runEventsCount_;
    if (eventHook_)
        eventHook_();
}

} // namespace dpl
