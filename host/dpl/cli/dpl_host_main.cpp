// dpl-host: opens a wrapper bundle as a Digidesign host would and shows what
// it offers; optionally instantiates a type, moves controls, renders a test
// tone, pumps idle and saves or restores the state chunk, and shows the
// wrapped plug-in's editor beside a host window on the X display.
#include "DplHost.h"
#include "EditorSession.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

const char* KindName(int32_t kind)
{
    return kind == kAudioSuiteEffectType ? "AudioSuite" : "RTAS";
}

int Usage()
{
    std::fprintf(stderr,
                 "usage: dpl-host BUNDLE.dpm [--type N] [--side-chain] [--rate HZ] [--quantum SAMPLES]\n"
                 "                [--set CONTROL=VALUE]... [--render FRAMES] [--idle COUNT]\n"
                 "                [--save-chunk FILE] [--restore-chunk FILE] [--editor SECONDS]\n"
                 "                [--calls N,N,...] [--bypass 0,1,...] [--passes SAMPLES] [--amplitude A]\n"
                 "  --render FRAMES   a 440 Hz test tone (peak A, 0.5) through the instance; real-time types take it\n"
                 "                    in host calls of --calls sizes (in turn) with the master bypass\n"
                 "                    of --bypass per call, the AudioSuite type as an offline region\n"
                 "                    rendered in passes of --passes samples (4096)\n"
                 "  --editor SECONDS  shows the plug-in's editor beside a host window for SECONDS, or\n"
                 "                    until the host window is closed when SECONDS is 0\n");
    return 2;
}

void ListTypes(const dpl::DplHost& host)
{
    std::printf("group \"%s\" maker \"%s\" '%s'\n", host.GroupName().c_str(), host.ManufacturerName().c_str(),
                dpl::CodeText(host.Group()->HostGetManufacturerCode()).c_str());
    int index = 0;
    for (const auto& type : host.ListTypes()) {
        std::printf("type %d \"%s\" %s type '%s' product '%s' in %d out %d gestalts", index++, type.name.c_str(),
                    KindName(type.kind), dpl::CodeText(type.typeCode).c_str(),
                    dpl::CodeText(type.productCode).c_str(), type.numInputs, type.numOutputs);
        for (const auto& [selector, answer] : type.gestaltAnswers)
            std::printf(" %d=%d", selector, answer);
        std::printf("\n");
    }
}

void ShowInstance(const dpl::Instance& instance)
{
    const int32_t count = instance.Process()->HostGetNumControls();
    for (long i = 1; i <= count; ++i)
        std::printf("control %ld \"%s\" = %s\n", i, instance.ControlName(i).c_str(), instance.ControlText(i).c_str());
    long latency = 0;
    instance.Process()->HostGetLatency(&latency);
    std::printf("latency %ld\n", latency);
    for (long i = 0; i < instance.Process()->HostGetNumChunks(); ++i) {
        OSType code = 0;
        char name[64] = {};
        instance.Process()->HostGetChunkInfo(i, &code, name, 63);
        long size = 0;
        instance.Process()->HostGetChunkSize(code, &size);
        std::printf("chunk '%s' \"%s\" %ld bytes\n", dpl::CodeText(code).c_str(), name, size);
    }
}

double Rms(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (float s : samples)
        sum += static_cast<double>(s) * s;
    return samples.empty() ? 0.0 : std::sqrt(sum / static_cast<double>(samples.size()));
}

// "32,64,100" as numbers.
std::vector<long> NumberList(const std::string& text)
{
    std::vector<long> numbers;
    const char* at = text.c_str();
    while (*at) {
        char* end = nullptr;
        numbers.push_back(std::strtol(at, &end, 10));
        if (end == at)
            break;
        at = *end == ',' ? end + 1 : end;
    }
    return numbers;
}

// Whether output sample i equals the input latency samples earlier (silence
// before the input starts).
bool IsDelayedInput(const std::vector<float>& input, const std::vector<float>& output, size_t i, long latency)
{
    const long from = static_cast<long>(i) - latency;
    return output[i] == (from >= 0 && from < static_cast<long>(input.size()) ? input[static_cast<size_t>(from)] : 0.0f);
}

long DelayedMatches(const std::vector<float>& input, const std::vector<float>& output, long latency)
{
    long matches = 0;
    for (size_t i = 0; i < output.size(); ++i)
        matches += IsDelayedInput(input, output, i, latency);
    return matches;
}

// The latency as the host heard of its changes, and the bypassed calls'
// output against the input delayed by the latency in use in each.
void ShowCalls(const std::vector<dpl::Instance::CallRecord>& calls, const std::vector<float>& input,
               const std::vector<float>& output)
{
    long shown = calls.empty() ? 0 : calls.front().latency;
    long bypassed = 0;
    long matches = 0;
    for (size_t call = 0; call < calls.size(); ++call) {
        const auto& record = calls[call];
        if (record.latency != shown)
            std::printf("latency %ld from call %zu (sample %ld)\n", record.latency, call, record.start);
        shown = record.latency;
        if (!record.bypassed)
            continue;
        for (long i = 0; i < record.frames; ++i) {
            const auto at = static_cast<size_t>(record.start + i);
            if (at < output.size()) {
                ++bypassed;
                matches += IsDelayedInput(input, output, at, record.latency);
            }
        }
    }
    if (bypassed > 0)
        std::printf("bypassed output 0 equals the input delayed by the latency in use in %ld of %ld samples\n",
                    matches, bypassed);
}

int ShowEditor(dpl::DplHost& host, dpl::Instance& instance, const std::string& name, double seconds)
{
    std::string error;
    const auto session = dpl::EditorSession::Open(instance, "dpl-host: " + name, &error);
    if (!session) {
        std::fprintf(stderr, "dpl-host: %s\n", error.c_str());
        return 1;
    }
    const qeb::os::WindowRect& h = session->HostWindow()->Bounds();
    std::printf("host window %dx%d at %d,%d\n", h.Width(), h.Height(), h.left, h.top);
    if (const qeb::os::Window* editor = session->EditorWindow()) {
        const qeb::os::WindowRect& e = editor->Bounds();
        std::printf("editor window %dx%d at %d,%d (X11 window 0x%lx)\n", e.Width(), e.Height(), e.left, e.top,
                    static_cast<unsigned long>(editor->NativeHandle()));
    } else {
        std::printf("no editor window\n");
    }
    std::fflush(stdout);
    session->Run(host, seconds);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string bundle = argv[1];
    long typeIndex = -1;
    bool sideChain = false;
    long frames = 0;
    int idleCount = 0;
    std::vector<std::pair<long, int32_t>> sets;
    std::string saveFile;
    std::string restoreFile;
    std::vector<long> callSizes;
    std::vector<bool> bypass;
    long passSize = 4096;
    double amplitude = 0.5;
    double editorSeconds = -1.0;
    dpl::DplHost host;
    for (int i = 2; i < argc; ++i) {
        const std::string option = argv[i];
        const bool hasValue = i + 1 < argc;
        if (option == "--type" && hasValue)
            typeIndex = std::strtol(argv[++i], nullptr, 10);
        else if (option == "--side-chain")
            sideChain = true;
        else if (option == "--rate" && hasValue)
            host.SetSampleRate(static_cast<int32_t>(std::strtol(argv[++i], nullptr, 10)));
        else if (option == "--quantum" && hasValue) {
            host.SetGestaltAnswer(FourCC("vqta"), 1);
            host.SetMaximumRTASQuantum(static_cast<int32_t>(std::strtol(argv[++i], nullptr, 10)));
        } else if (option == "--set" && hasValue) {
            const std::string text = argv[++i];
            const auto equals = text.find('=');
            if (equals == std::string::npos)
                return Usage();
            sets.emplace_back(std::strtol(text.c_str(), nullptr, 10),
                              static_cast<int32_t>(std::strtol(text.c_str() + equals + 1, nullptr, 10)));
        } else if (option == "--render" && hasValue)
            frames = std::strtol(argv[++i], nullptr, 10);
        else if (option == "--idle" && hasValue)
            idleCount = static_cast<int>(std::strtol(argv[++i], nullptr, 10));
        else if (option == "--calls" && hasValue)
            callSizes = NumberList(argv[++i]);
        else if (option == "--bypass" && hasValue) {
            for (long value : NumberList(argv[++i]))
                bypass.push_back(value != 0);
        } else if (option == "--passes" && hasValue)
            passSize = std::strtol(argv[++i], nullptr, 10);
        else if (option == "--amplitude" && hasValue)
            amplitude = std::strtod(argv[++i], nullptr);
        else if (option == "--save-chunk" && hasValue)
            saveFile = argv[++i];
        else if (option == "--restore-chunk" && hasValue)
            restoreFile = argv[++i];
        else if (option == "--editor" && hasValue)
            editorSeconds = std::strtod(argv[++i], nullptr);
        else
            return Usage();
    }

    const int32_t code = host.Open(bundle);
    if (code != kPlugInNoErr) {
        std::fprintf(stderr, "dpl-host: cannot open %s: error %d %s\n", bundle.c_str(), code,
                     host.LoadError().c_str());
        return 1;
    }
    ListTypes(host);
    if (typeIndex < 0)
        return 0;

    const auto types = host.ListTypes();
    if (typeIndex >= static_cast<long>(types.size())) {
        std::fprintf(stderr, "dpl-host: no type %ld\n", typeIndex);
        return 1;
    }
    const bool stereo = types[static_cast<size_t>(typeIndex)].numInputs == 2;
    const dpl::Connections connections =
        stereo ? (sideChain ? dpl::Connections::StereoWithSideChain : dpl::Connections::Stereo)
               : (sideChain ? dpl::Connections::MonoWithSideChain : dpl::Connections::Mono);
    int32_t result = 0;
    dpl::Instance* instance = host.Instantiate(typeIndex, connections, &result);
    if (!instance) {
        std::fprintf(stderr, "dpl-host: cannot instantiate type %ld: error %d\n", typeIndex, result);
        return 1;
    }
    if (!restoreFile.empty()) {
        std::ifstream in(restoreFile, std::ios::binary);
        std::vector<unsigned char> chunk((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        OSType chunkCode = 0;
        if (chunk.size() >= static_cast<size_t>(kChunkHeaderSize))
            std::memcpy(&chunkCode, chunk.data() + offsetof(SFicPlugInChunk, fChunkID), sizeof chunkCode);
        std::printf("restore '%s': %d\n", dpl::CodeText(chunkCode).c_str(), instance->RestoreChunk(chunkCode, chunk));
    }
    for (const auto& [index, value] : sets)
        std::printf("set control %ld = %d: %d\n", index, value, instance->SetControl(index, value));
    for (int i = 0; i < idleCount; ++i)
        host.PumpIdle();
    ShowInstance(*instance);
    for (const auto& entry : host.AutomationLog())
        std::printf("automation control %ld = %d\n", entry.index, entry.value);

    if (frames > 0) {
        std::vector<std::vector<float>> inputs(static_cast<size_t>(instance->NumInputs()),
                                               std::vector<float>(static_cast<size_t>(frames)));
        for (auto& channel : inputs)
            for (long s = 0; s < frames; ++s)
                channel[static_cast<size_t>(s)] = static_cast<float>(amplitude * std::sin(2.0 * M_PI * 440.0 * s / 44100.0));
        const bool offline = types[static_cast<size_t>(typeIndex)].kind == kAudioSuiteEffectType;
        std::vector<float> side(static_cast<size_t>(frames), 0.0f);
        std::vector<std::vector<float>> outputs;
        long produced = 0;
        std::vector<dpl::Instance::CallRecord> calls;
        long latency = 0;
        if (offline) {
            const auto render = instance->RenderOffline(inputs, passSize, sideChain ? &side : nullptr);
            outputs = render.outputs;
            produced = outputs.empty() ? 0 : static_cast<long>(outputs[0].size());
            std::printf("offline region in %ld passes of %ld samples%s\n", render.passes, passSize,
                        render.complete ? "" : " (incomplete)");
            latency = render.latency;
        } else if (!callSizes.empty() || !bypass.empty()) {
            outputs = instance->RenderCalls(inputs, callSizes.empty() ? std::vector<long> {frames} : callSizes, bypass,
                                            sideChain ? &side : nullptr, &calls);
            produced = outputs.empty() ? 0 : static_cast<long>(outputs[0].size());
        } else {
            outputs = instance->Render(inputs, frames, sideChain ? &side : nullptr, &produced);
        }
        if (!offline)
            latency = instance->Latency();
        std::printf("rendered %ld of %ld samples: input rms %.6f", produced, frames, Rms(inputs[0]));
        for (size_t c = 0; c < outputs.size(); ++c)
            std::printf(" output %zu rms %.6f", c, Rms(outputs[c]));
        std::printf("\n");
        if (!outputs.empty())
            ShowCalls(calls, inputs[0], outputs[0]);
        std::printf("latency %ld after the render\n", latency);
        // Offline, the region lines up with its source whatever the latency.
        if (!outputs.empty())
            std::printf("output 0 equals the input delayed by %ld in %ld of %ld samples\n", offline ? 0 : latency,
                        DelayedMatches(inputs[0], outputs[0], offline ? 0 : latency), produced);
    }
    if (!saveFile.empty()) {
        long count = instance->Process()->HostGetNumChunks();
        OSType last = 0;
        instance->Process()->HostGetChunkInfo(count - 1, &last, nullptr, 0);
        const auto chunk = instance->SaveChunk(last);
        std::ofstream(saveFile, std::ios::binary).write(reinterpret_cast<const char*>(chunk.data()),
                                                         static_cast<std::streamsize>(chunk.size()));
        std::printf("saved '%s' %zu bytes to %s\n", dpl::CodeText(last).c_str(), chunk.size(), saveFile.c_str());
    }
    if (editorSeconds >= 0.0)
        return ShowEditor(host, *instance, types[static_cast<size_t>(typeIndex)].name, editorSeconds);
    return 0;
}
