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

Instance::Instance(IEffectProcess* process, DplHost* host) : process_(process), host_(host) {}

long Instance::Latency()
{
    const long notices = host_ ? host_->LatencyNotices() : 0;
    if (notices != latencyNoticesSeen_) {
        latencyNoticesSeen_ = notices;
        process_->HostGetLatency(&latency_);
    }
    return latency_;
}

Instance::~Instance()
{
    if (process_)
        process_->HostRelease();
}

std::vector<std::vector<float>> Instance::Render(const std::vector<std::vector<float>>& inputs, long frames,
                                                 const std::vector<float>* sideChain, long* produced)
{
    const auto length = static_cast<size_t>(std::max(frames, 0L));
    ConnectBuffers(frames);
    for (size_t c = 0; c < inputs_.size() && c < inputs.size(); ++c)
        std::copy_n(inputs[c].begin(), std::min(length, inputs[c].size()), inputs_[c].begin());
    if (hasSideChain_ && sideChain)
        std::copy_n(sideChain->begin(), std::min(length, sideChain->size()), sideChain_.begin());
    long done = 0;
    process_->HostRender(frames, &done);
    HandBack();
    if (produced)
        *produced = done;
    auto outputs = outputs_;
    for (auto& channel : outputs)
        channel.resize(length);
    return outputs;
}

void Instance::ConnectBuffers(long frames)
{
    // Never an empty buffer: a connection needs an address.
    const auto length = static_cast<size_t>(std::max(frames, 1L));
    for (size_t c = 0; c < inputs_.size(); ++c) {
        inputs_[c].assign(length, 0.0f);
        process_->HostConnectInput(static_cast<long>(c), inputs_[c].data());
    }
    for (size_t c = 0; c < outputs_.size(); ++c) {
        outputs_[c].assign(length, 0.0f);
        process_->HostConnectOutput(static_cast<long>(c), outputs_[c].data());
    }
    if (hasSideChain_) {
        sideChain_.assign(length, 0.0f);
        process_->HostConnectSideChain(sideChain_.data());
    }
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
    const int32_t result = process_->HostSetControlValue(index, value);
    HandBack();
    return result;
}

void Instance::HandBack() const
{
    if (host_)
        host_->HandBackDeferred();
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
    const int32_t result = process_->HostSetChunk(code, reinterpret_cast<SFicPlugInChunk*>(chunk.data()));
    HandBack();
    return result;
}

std::vector<std::vector<float>> Instance::RenderCalls(const std::vector<std::vector<float>>& signal,
                                                      const std::vector<long>& callSizes,
                                                      const std::vector<bool>& bypass,
                                                      const std::vector<float>* sideChain,
                                                      std::vector<CallRecord>* calls)
{
    const size_t length = signal.empty() ? 0 : signal[0].size();
    std::vector<std::vector<float>> result(outputs_.size());
    const long bypassControl = process_->HostGetMasterBypassControl();
    size_t position = 0;
    for (size_t call = 0; position < length && !callSizes.empty(); ++call) {
        const auto size = static_cast<size_t>(std::max(callSizes[call % callSizes.size()], 0L));
        const size_t frames = std::min(size, length - position);
        const bool bypassed = !bypass.empty() && bypass[call % bypass.size()];
        if (!bypass.empty() && bypassControl > 0)
            SetControl(bypassControl, bypassed ? 1 : 0);
        if (calls)
            calls->push_back({static_cast<long>(position), static_cast<long>(frames), bypassed, Latency()});
        std::vector<std::vector<float>> slice(signal.size());
        for (size_t c = 0; c < signal.size(); ++c)
            slice[c].assign(signal[c].begin() + static_cast<long>(position),
                            signal[c].begin() + static_cast<long>(position + frames));
        std::vector<float> sideSlice;
        if (sideChain)
            sideSlice.assign(sideChain->begin() + static_cast<long>(std::min(position, sideChain->size())),
                             sideChain->begin() + static_cast<long>(std::min(position + frames, sideChain->size())));
        const auto outputs = Render(slice, static_cast<long>(frames), sideChain ? &sideSlice : nullptr);
        for (size_t c = 0; c < outputs.size(); ++c)
            result[c].insert(result[c].end(), outputs[c].begin(), outputs[c].end());
        position += frames;
        if (size == 0 && std::all_of(callSizes.begin(), callSizes.end(), [](long s) { return s <= 0; }))
            break;
    }
    return result;
}

Instance::OfflineRender Instance::RenderOffline(const std::vector<std::vector<float>>& source, long passSize,
                                                const std::vector<float>* sideChain)
{
    OfflineRender render;
    render.outputs.resize(outputs_.size());
    const long length = source.empty() ? 0 : static_cast<long>(source[0].size());
    passSize = std::max(passSize, 1L);
    ConnectBuffers(passSize);
    if (PrepareRender() != kPlugInNoErr)
        return render;
    // Enough for the region and for priming a latency as long as any.
    const long maxPasses = length / passSize + 65536 / passSize + 16;
    long written = 0;
    const auto sourceAt = [](const std::vector<float>& channel, long from, long count) {
        std::vector<float> piece(static_cast<size_t>(count), 0.0f);
        for (long i = 0; i < count; ++i)
            if (from + i >= 0 && from + i < static_cast<long>(channel.size()))
                piece[static_cast<size_t>(i)] = channel[static_cast<size_t>(from + i)];
        return piece;
    };
    while (written < length && render.passes < maxPasses) {
        const long from = MapOutputPosition(1, written);
        const long frames = std::min(passSize, length - written);
        std::vector<std::vector<float>> pass;
        for (const auto& channel : source)
            pass.push_back(sourceAt(channel, from, frames));
        std::vector<float> sidePass;
        if (sideChain)
            sidePass = sourceAt(*sideChain, from, frames);
        long produced = 0;
        const auto outputs = Render(pass, frames, sideChain ? &sidePass : nullptr, &produced);
        ++render.passes;
        const long kept = std::clamp(std::min(produced, length - written), 0L, frames);
        for (size_t c = 0; c < outputs.size(); ++c)
            render.outputs[c].insert(render.outputs[c].end(), outputs[c].begin(), outputs[c].begin() + kept);
        written += kept;
    }
    render.complete = written == length;
    render.latency = Latency();
    return render;
}

// ---- RenderThread -------------------------------------------------------------

RenderThread::RenderThread(Instance& instance, long callSize, Observer observer)
    : process_(instance.Process()), callSize_(std::max(callSize, 1L)), numInputs_(instance.NumInputs()),
      numOutputs_(instance.NumOutputs()), observer_(std::move(observer))
{
    inputs_.assign(static_cast<size_t>(numInputs_), std::vector<float>(static_cast<size_t>(callSize_)));
    for (auto& channel : inputs_)
        for (size_t i = 0; i < channel.size(); ++i)
            channel[i] = static_cast<float>(i % 64) / 64.0f - 0.5f;
    outputs_.assign(static_cast<size_t>(numOutputs_), std::vector<float>(static_cast<size_t>(callSize_)));
    for (size_t c = 0; c < inputs_.size(); ++c)
        process_->HostConnectInput(static_cast<long>(c), inputs_[c].data());
    for (size_t c = 0; c < outputs_.size(); ++c)
        process_->HostConnectOutput(static_cast<long>(c), outputs_[c].data());
    thread_ = std::thread([this] { Run(); });
}

RenderThread::~RenderThread()
{
    Stop();
}

void RenderThread::Stop()
{
    stop_.store(true);
    if (thread_.joinable())
        thread_.join();
}

void RenderThread::Run()
{
    while (!stop_.load()) {
        long produced = 0;
        process_->HostRender(callSize_, &produced);
        shortfall_.fetch_add(callSize_ - produced);
        if (observer_)
            observer_(outputs_);
        calls_.fetch_add(1);
    }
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
    {
        std::lock_guard guard(automationLock_);
        deferredWrites_.clear();
    }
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
    std::unique_ptr<Instance> instance(new Instance(process, this));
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
    if (instance) {
        std::lock_guard guard(automationLock_);
        std::erase_if(deferredWrites_, [instance](const AutomationEntry& entry) {
            return entry.process == instance->Process();
        });
    }
    std::erase_if(instances_, [instance](const auto& owned) { return owned.get() == instance; });
}

void DplHost::PumpIdle()
{
    for (const auto& instance : instances_) {
        instance->Process()->HostIdle();
        HandBackDeferred();
    }
    RunEvents();
}

void DplHost::HandBackDeferred()
{
    for (;;) {
        AutomationEntry entry {};
        {
            std::lock_guard guard(automationLock_);
            if (deferredWrites_.empty())
                return;
            entry = deferredWrites_.front();
            deferredWrites_.pop_front();
        }
        entry.process->HostSetControlValue(entry.index, entry.value);
    }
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
        if (automation_ && deferred_) {
            deferredWrites_.push_back({process, index, value});
            return true;
        }
    }
    if (!automation_)
        return false;
    process->HostSetControlValue(index, value);
    return true;
}

void DplHost::LatencyChanged(IEffectProcess*)
{
    latencyNotices_.fetch_add(1);
}

void DplHost::RunEvents()
{
    ++runEventsCount_;
    if (eventHook_)
        eventHook_();
}

} // namespace dpl
