// Nanoseconds per frame of the signal chain at 44.1 kHz, for both entries and
// three block sizes, and the same buffers through the host stand-in for our
// plug-in file and for two plug-ins of others.
#include "CPresetSystemEffect.h"
#include "Glowmere2.h"
#include "VstHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr float kRate = 44100.0f;
constexpr int kBlockSizes[] = {32, 512, 4096};

VstIntPtr VSTCALLBACK quietHost(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
{
    // Every pin counts as connected (0).
    return opcode == audioMasterVersion ? kVstVersion : 0;
}

using Settings = std::vector<std::pair<VstInt32, float>>;

struct Scenario
{
    std::string name;
    Settings settings;
    bool silenceAfterBurst = false;
};

std::vector<Scenario> scenarios()
{
    std::vector<Scenario> list = {
        {"preset0", {}},
        {"worst", {{kLowOnParam, 1.0f}, {kHighOnParam, 1.0f}, {kShapeParam, 4.0f / 7.0f}, {kOutSaturationParam, 1.0f}}},
    };
    const char* curves[] = {"none", "valve1", "valve2", "valve3", "tape1", "tape2", "tape3", "digital"};
    for (int c = 0; c < 8; ++c)
        list.push_back({std::string("curve_") + curves[c],
                        {{kLowOnParam, 0.0f}, {kHighOnParam, 0.0f}, {kOutSaturationParam, 0.0f}, {kShapeParam, c / 7.0f}}});
    list.push_back({"bypass", {{kProcessParam, 0.0f}}});
    list.push_back({"silence_after_burst", {}, true});
    return list;
}

// A loud low tone under a quiet high one, as program material might be.
template <typename Sample>
void fill(std::vector<Sample>& left, std::vector<Sample>& right)
{
    for (size_t i = 0; i < left.size(); ++i) {
        left[i] = static_cast<Sample>(0.9 * std::sin(i * 0.011) + 0.08 * std::sin(i * 0.9));
        right[i] = static_cast<Sample>(0.7 * std::sin(i * 0.013) + 0.05 * std::sin(i * 0.7));
    }
}

using Clock = std::chrono::steady_clock;

// Wall time per frame and per channel sample of the timed loop.
void perFrame(benchmark::State& state, Clock::duration elapsed, int frames, int channels)
{
    const double ns = std::chrono::duration<double, std::nano>(elapsed).count();
    const double count = static_cast<double>(state.iterations()) * frames;
    state.counters["ns_per_frame"] = count > 0 ? ns / count : 0.0;
    state.counters["ns_per_channel"] = count > 0 ? ns / (count * channels) : 0.0;
}

template <typename Sample>
void runDirect(benchmark::State& state, const Scenario& scenario)
{
    const int frames = static_cast<int>(state.range(0));
    Glowmere2 effect(quietHost);
    effect.setSampleRate(kRate);
    effect.setBlockSize(frames);
    for (const auto& [index, value] : scenario.settings)
        effect.setParameter(index, value);
    effect.resume();

    std::vector<Sample> inL(frames), inR(frames), outL(frames), outR(frames);
    Sample* ins[2] = {inL.data(), inR.data()};
    Sample* outs[2] = {outL.data(), outR.data()};
    auto block = [&] {
        if constexpr (sizeof(Sample) == sizeof(float))
            effect.processReplacing(ins, outs, frames);
        else
            effect.processDoubleReplacing(ins, outs, frames);
    };
    fill(inL, inR);
    if (scenario.silenceAfterBurst) {
        for (int i = 0; i < 20 * 4096 / frames; ++i)
            block();
        std::fill(inL.begin(), inL.end(), Sample(0));
        std::fill(inR.begin(), inR.end(), Sample(0));
        // A minute of silence before the timing starts.
        for (long i = 0; i < 60L * 44100 / frames; ++i)
            block();
    }
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        block();
        benchmark::DoNotOptimize(outL.data());
        benchmark::ClobberMemory();
    }
    perFrame(state, Clock::now() - start, frames, 2);
}

// A plug-in file through the host stand-in: its own channel counts, default
// settings, float entry unless told to take the double one.
void runHosted(benchmark::State& state, const std::string& path, bool useDouble, const Settings& settings)
{
    const int frames = static_cast<int>(state.range(0));
    if (!std::filesystem::exists(path)) {
        state.SkipWithError((path + " is not installed; skipped").c_str());
        return;
    }
    VstHost host;
    if (!host.load(path)) {
        state.SkipWithError(("cannot load " + path + ": " + host.error()).c_str());
        return;
    }
    host.open();
    host.setSampleRate(kRate);
    host.setBlockSize(frames);
    for (const auto& [index, value] : settings)
        host.setParameter(index, value);
    host.resume();
    AEffect* e = host.effect();
    const int ins = e->numInputs, outs = e->numOutputs;
    if (useDouble && !(e->flags & effFlagsCanDoubleReplacing)) {
        state.SkipWithError("no double entry");
        return;
    }
    const int channels = std::max(ins, outs);
    std::vector<std::vector<float>> fin(channels, std::vector<float>(frames)), fout = fin;
    std::vector<std::vector<double>> din(channels, std::vector<double>(frames)), dout = din;
    for (int c = 0; c + 1 < channels; c += 2) {
        fill(fin[c], fin[c + 1]);
        fill(din[c], din[c + 1]);
    }
    if (channels == 1) {
        std::vector<float> unused(frames);
        std::vector<double> unusedD(frames);
        fill(fin[0], unused);
        fill(din[0], unusedD);
    }
    std::vector<float*> fi, fo;
    std::vector<double*> di, dop;
    for (int c = 0; c < channels; ++c) {
        fi.push_back(fin[c].data());
        fo.push_back(fout[c].data());
        di.push_back(din[c].data());
        dop.push_back(dout[c].data());
    }
    const Clock::time_point start = Clock::now();
    for (auto _ : state) {
        if (useDouble)
            host.processDoubleReplacing(di.data(), dop.data(), frames);
        else
            host.processReplacing(fi.data(), fo.data(), frames);
        host.clearCalls();
        benchmark::ClobberMemory();
    }
    perFrame(state, Clock::now() - start, frames, channels);
    state.SetLabel(std::to_string(ins) + " in / " + std::to_string(outs) + " out");
    host.suspend();
    host.close();
}

void instanceSize(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(sizeof(Glowmere2));
    // The object itself, and what it owns on the heap: the bank, the chunk
    // buffer and the four filters.
    const double owned = kNumPresets * sizeof(presetstruct) + kChunkSize + 4 * sizeof(Filter12);
    state.counters["object_bytes"] = static_cast<double>(sizeof(Glowmere2));
    state.counters["owned_bytes"] = owned;
}

} // namespace

int main(int argc, char** argv)
{
    for (const Scenario& s : scenarios()) {
        for (int frames : kBlockSizes) {
            benchmark::RegisterBenchmark(("direct/float/" + s.name).c_str(), runDirect<float>, s)->Arg(frames);
            benchmark::RegisterBenchmark(("direct/double/" + s.name).c_str(), runDirect<double>, s)->Arg(frames);
        }
    }
    const std::pair<std::string, std::string> peers[] = {
        {"hosted/ZynDistortion", "/usr/lib/vst/ZynDistortion.so"},
        {"hosted/ZamTube", "/usr/lib/vst/ZamTube-vst.so"},
        {"hosted/LSPLimiterStereo", "/usr/lib/vst/lsp-plugins/limiter-stereo.so"},
    };
    // More plug-in files to set beside ours, as NAME=PATH[:NAME=PATH...] (an
    // older build of our own, say, to compare in one run).
    std::vector<std::pair<std::string, std::string>> extra;
    if (const char* list = std::getenv("QEB_BENCH_PEERS")) {
        std::string rest = list;
        while (!rest.empty()) {
            const std::string item = rest.substr(0, rest.find(':'));
            rest = item.size() < rest.size() ? rest.substr(item.size() + 1) : "";
            const auto eq = item.find('=');
            if (eq != std::string::npos)
                extra.emplace_back("hosted/" + item.substr(0, eq), item.substr(eq + 1));
        }
    }
    // Ours at preset 0 and in the worst case; the others at their defaults.
    const std::vector<Scenario> ours = {scenarios()[0], scenarios()[1]};
    std::vector<std::pair<std::string, std::string>> ourFiles = {{"hosted/Glowmere2", QEB_GLOWMERE2_SO}};
    ourFiles.insert(ourFiles.end(), extra.begin(), extra.end());
    for (int frames : kBlockSizes) {
        for (const auto& [name, path] : ourFiles)
            for (const Scenario& s : ours) {
                benchmark::RegisterBenchmark((name + "/float/" + s.name).c_str(), runHosted, path, false, s.settings)
                    ->Arg(frames);
                benchmark::RegisterBenchmark((name + "/double/" + s.name).c_str(), runHosted, path, true, s.settings)
                    ->Arg(frames);
            }
        for (const auto& [name, path] : peers)
            benchmark::RegisterBenchmark(name.c_str(), runHosted, path, false, Settings{})->Arg(frames);
    }
    benchmark::RegisterBenchmark("memory/instance", instanceSize)->Iterations(1);

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
