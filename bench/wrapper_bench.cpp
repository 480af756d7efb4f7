// The wrapper's own cost per sample: a real-time render through a build
// against the same plug-in called directly with the same partition into
// blocks, interleaved call by call so both see the same machine state.
//
// Arguments: call size, quantum mode (0: internal blocks of 32, 1: the
// quantum equal to the call size), bypass (0 off, 1 on).
#include "DirectVst.h"
#include "DplHost.h"
#include "MockVst.h"

#include <benchmark/benchmark.h>
#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const char* kProduct = "Qeb Brightwick2";

// A bundle folder of the build hosting the given plug-in, removed at the end.
class BenchBundle
{
public:
    explicit BenchBundle(const std::string& plugin)
    {
        char pattern[] = "/tmp/qeb-bench-XXXXXX";
        root_ = mkdtemp(pattern) ? pattern : "/tmp";
        folder_ = root_ / (std::string(kProduct) + ".dpm");
        fs::create_directories(folder_ / "Contents" / "x86_64-linux");
        fs::create_directories(folder_ / "Contents" / "Resources");
        const std::string name = kProduct;
        fs::create_symlink(fs::path(QEB_BUNDLES_DIR) / (name + ".dpm") / "Contents" / "x86_64-linux" / (name + ".so"),
                           folder_ / "Contents" / "x86_64-linux" / (name + ".so"));
        fs::create_symlink(plugin, folder_ / "Contents" / "Resources" / (name + ".vst"));
    }
    ~BenchBundle()
    {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const fs::path& Folder() const { return folder_; }

private:
    fs::path root_;
    fs::path folder_;
};

void PrepareMock(const std::string& path)
{
    // Keeps the mock from logging its calls (a log entry allocates).
    static void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return;
    if (auto state = reinterpret_cast<MockVstStateProc>(dlsym(handle, "QebMockVstState")))
        state()->logProcess = false;
}

void WrapperCost(benchmark::State& state, std::string plugin)
{
    const long callSize = state.range(0);
    const bool quantumIsCall = state.range(1) != 0;
    const bool bypassed = state.range(2) != 0;
    const long block = quantumIsCall ? callSize : 32;

    BenchBundle bundle(plugin);
    dpl::DplHost host;
    host.SetGestaltAnswer(FourCC("vqta"), 1);
    host.SetMaximumRTASQuantum(static_cast<int32_t>(block));
    if (host.Open(bundle.Folder().string()) != kPlugInNoErr) {
        state.SkipWithError(("cannot open the bundle: " + host.LoadError()).c_str());
        return;
    }
    dpl::Instance* instance = host.Instantiate(1, dpl::Connections::Stereo);
    dpl::DirectVst direct(plugin, 44100.0f, block);
    if (!instance || !direct.IsOpen()) {
        state.SkipWithError("cannot make the process or the plug-in");
        return;
    }
    instance->SetControl(1, bypassed ? 1 : 0);
    instance->ConnectBuffers(callSize);
    dpl::IEffectProcess* process = instance->Process();

    // The same signal for the direct plug-in, in working channels of its own.
    std::vector<std::vector<float>> channels(3, std::vector<float>(static_cast<size_t>(callSize)));
    for (size_t i = 0; i < channels[0].size(); ++i)
        channels[0][i] = channels[1][i] = 0.25f * static_cast<float>(std::sin(0.01 * static_cast<double>(i)));
    float* buffers[4] = {channels[0].data(), channels[1].data(), channels[2].data(), channels[2].data()};

    double wrapperSeconds = 0.0;
    double directSeconds = 0.0;
    for (auto _ : state) {
        const auto start = Clock::now();
        long produced = 0;
        process->HostRender(callSize, &produced);
        const auto middle = Clock::now();
        for (long offset = 0; offset < callSize; offset += block) {
            float* pieces[4] = {buffers[0] + offset, buffers[1] + offset, buffers[2] + offset, buffers[3] + offset};
            direct.Process(pieces, std::min(block, callSize - offset));
        }
        const auto end = Clock::now();
        benchmark::DoNotOptimize(produced);
        benchmark::ClobberMemory();
        const double wrapper = std::chrono::duration<double>(middle - start).count();
        wrapperSeconds += wrapper;
        directSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(wrapper);
    }
    const double samples = static_cast<double>(state.iterations()) * static_cast<double>(callSize);
    state.counters["wrapper_ns_per_sample"] = wrapperSeconds * 1e9 / samples;
    state.counters["direct_ns_per_sample"] = directSeconds * 1e9 / samples;
    state.counters["own_ns_per_sample"] = (wrapperSeconds - directSeconds) * 1e9 / samples;
    state.SetItemsProcessed(static_cast<int64_t>(samples));
}

void Register(const char* name, const std::string& plugin)
{
    auto* benchmark = benchmark::RegisterBenchmark(name, WrapperCost, plugin);
    benchmark->UseManualTime()->ArgNames({"call", "quantum_is_call", "bypass"});
    for (const long call : {32L, 64L, 128L, 256L, 512L, 1024L})
        for (const long quantum : {0L, 1L})
            for (const long bypass : {0L, 1L})
                if (!(call == 32 && quantum == 1))
                    benchmark->Args({call, quantum, bypass});
}

const int kRegistered = [] {
#ifdef QEB_MOCK_VST
    PrepareMock(QEB_MOCK_VST);
    Register("WrapperCost/NullPlugin", QEB_MOCK_VST);
#endif
#ifdef QEB_GLOWMERE2_SO
    Register("WrapperCost/Glowmere2", QEB_GLOWMERE2_SO);
#else
    if (const char* path = std::getenv("QEB_GLOWMERE2_SO"); path && fs::exists(path))
        Register("WrapperCost/Glowmere2", path);
#endif
    return 0;
}();

} // namespace
