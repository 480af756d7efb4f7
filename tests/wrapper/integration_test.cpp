// Real plug-ins hosted by a build: our own saturation effect and Debian's LSP
// plug-ins render through the wrapper exactly as they do called directly
// with the same partition into blocks.
#include "ControlValue.h"
#include "DirectVst.h"
#include "VSTControls.h"
#include "vst2_abi.h"
#include "WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

using wrappertest::kStereoType;
using wrappertest::TempBundle;

namespace fs = std::filesystem;

// LSP's own library keeps allocations it never frees; they are not ours.
extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

class LeaksOfThePluginIgnored
{
public:
    LeaksOfThePluginIgnored()
    {
        if (__lsan_disable)
            __lsan_disable();
    }
    ~LeaksOfThePluginIgnored()
    {
        if (__lsan_enable)
            __lsan_enable();
    }
};


fs::path Lsp(const std::string& name)
{
    const fs::path path = fs::path("/usr/lib/vst/lsp-plugins") / (name + ".so");
    return fs::exists(path) ? path : fs::path();
}

std::vector<float> Tone(size_t length, double frequency, float level)
{
    std::vector<float> tone(length);
    for (size_t i = 0; i < length; ++i)
        tone[i] = level * static_cast<float>(std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / 44100.0));
    return tone;
}

// The plug-in called directly, seen through the loader's interface only so
// that the controls can be made against it: a build makes its controls by
// moving each parameter and putting it back, and some plug-ins keep a trace
// of where their parameters have been. The same moves, in the same order,
// make the reference comparable.
class DirectProbe : public wrappertest::CPluginWrapperStub
{
public:
    explicit DirectProbe(dpl::DirectVst& direct) : direct_(direct) {}

    long GetNumParams() override { return direct_.NumParams(); }
    float GetParameter(long index) override { return direct_.GetParameter(static_cast<int>(index)); }
    // As the loader does, a value equal to the present one is not sent.
    void SetParameter(long index, float value) override
    {
        if (direct_.GetParameter(static_cast<int>(index)) != value)
            direct_.SetParameter(static_cast<int>(index), value);
    }
    void GetParameterDisplay(long index, char* text) override { Text(effGetParamDisplay, index, text); }
    void GetParameterName(long index, char* text) override { Text(effGetParamName, index, text); }
    void GetParameterLabel(long index, char* text) override { Text(effGetParamLabel, index, text); }

private:
    void Text(int opcode, long index, char* text)
    {
        CopyOut(direct_.ParameterText(opcode, static_cast<int>(index)), text);
    }

    dpl::DirectVst& direct_;
};

// The plug-in called directly over the signal, in the blocks the wrapper
// makes of host calls of callSize: pieces of 32, then the rest.
std::vector<std::vector<float>> RenderDirectly(const fs::path& plugin, const std::vector<std::vector<float>>& signal,
                                               const std::vector<float>& side, long callSize,
                                               const std::vector<std::pair<int, float>>& parameters = {})
{
    dpl::DirectVst direct(plugin.string(), 44100.0f, 32);
    EXPECT_TRUE(direct.IsOpen()) << plugin;
    DirectProbe probe(direct);
    for (long i = 0; i < probe.GetNumParams(); ++i)
        std::unique_ptr<CPluginControl>(MakeParameterControl(probe, i));
    for (const auto& [index, value] : parameters)
        direct.SetParameter(index, value);
    const size_t length = signal[0].size();
    std::vector<std::vector<float>> channels = {signal[0], signal[1], side, side};
    std::vector<float> spare(length);
    for (size_t call = 0; call < length; call += static_cast<size_t>(callSize))
        for (size_t offset = call; offset < std::min(length, call + static_cast<size_t>(callSize)); offset += 32) {
            const long frames = static_cast<long>(std::min<size_t>({32, length - offset, call + callSize - offset}));
            float* buffers[6] = {channels[0].data() + offset, channels[1].data() + offset,
                                 channels[2].data() + offset, channels[3].data() + offset, spare.data(), spare.data()};
            direct.Process(buffers, frames);
        }
    return {channels[0], channels[1]};
}

struct Hosted
{
    std::string name;
    fs::path plugin;
};

class IntegrationTest : public ::testing::Test
{
protected:
    // A bundle of the build with the plug-in copied in under the product's
    // file name, as a release bundle holds it.
    dpl::Instance* Make(const std::string& product, const fs::path& plugin, dpl::Connections connections)
    {
        bundle = std::make_unique<TempBundle>(product);
        bundle->PlaceWrapper(wrappertest::BuildModule(product));
        fs::copy_file(plugin, bundle->HostedPath());
        if (host.Open(bundle->Folder().string()) != kPlugInNoErr) {
            ADD_FAILURE() << host.LoadError();
            return nullptr;
        }
        return host.Instantiate(kStereoType, connections);
    }

    static size_t Mismatches(const std::vector<std::vector<float>>& a, const std::vector<std::vector<float>>& b)
    {
        size_t count = 0;
        for (size_t c = 0; c < 2; ++c)
            for (size_t i = 0; i < a[c].size(); ++i)
                count += !(std::fabs(a[c][i] - b[c][i]) <= 1e-6f);
        return count;
    }

    LeaksOfThePluginIgnored leaks;
    std::unique_ptr<TempBundle> bundle;
    dpl::DplHost host;
};

TEST_F(IntegrationTest, OurSaturationEffectRendersAsItDoesCalledDirectly)
{
    const fs::path plugin = wrappertest::Glowmere2Plugin();
    if (plugin.empty())
        GTEST_SKIP() << "Qeb Glowmere2.so is not built in this tree (and QEB_GLOWMERE2_SO names none)";
    dpl::Instance* instance = Make("Qeb Clampwell2", plugin, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->Process()->HostGetNumControls(), 1 + 28);
    const std::vector<std::vector<float>> signal = {Tone(20000, 440.0, 0.5f), Tone(20000, 660.0, 0.4f)};
    const std::vector<float> silence(20000, 0.0f);
    const auto wrapped = instance->RenderCalls(signal, {100});
    EXPECT_EQ(Mismatches(wrapped, RenderDirectly(plugin, signal, silence, 100)), 0u);
}

TEST_F(IntegrationTest, AnLspLimiterWithLatencyRendersAsItDoesCalledDirectly)
{
    const fs::path plugin = Lsp("limiter-stereo");
    if (plugin.empty())
        GTEST_SKIP() << "lsp-plugins-vst is not installed (limiter-stereo.so not found)";
    dpl::Instance* instance = Make("Qeb Brightwick2", plugin, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    const std::vector<std::vector<float>> signal = {Tone(30000, 440.0, 0.9f), Tone(30000, 220.0, 0.9f)};
    const std::vector<float> silence(30000, 0.0f);
    const auto wrapped = instance->RenderCalls(signal, {100});
    EXPECT_EQ(Mismatches(wrapped, RenderDirectly(plugin, signal, silence, 100)), 0u);

    // The limiter takes on its latency while it runs; the next rate change
    // reads it, and the bypass delays by it.
    ASSERT_EQ(instance->Process()->HostSetSampleRate(44100), kPlugInNoErr);
    long latency = 0;
    instance->Process()->HostGetLatency(&latency);
    ASSERT_GT(latency, 0);
    ASSERT_EQ(instance->SetControl(1, 1), kPlugInNoErr);
    const auto bypassed = instance->RenderCalls(signal, {100});
    for (size_t i = static_cast<size_t>(latency); i < signal[0].size(); ++i)
        ASSERT_EQ(bypassed[0][i], signal[0][i - static_cast<size_t>(latency)]) << i;
}

TEST_F(IntegrationTest, AnLspSideChainCompressorHearsTheSideChain)
{
    const fs::path plugin = Lsp("sc-compressor-stereo");
    if (plugin.empty())
        GTEST_SKIP() << "lsp-plugins-vst is not installed (sc-compressor-stereo.so not found)";
    dpl::Instance* instance = Make("Qeb Clampwell2", plugin, dpl::Connections::StereoWithSideChain);
    ASSERT_NE(instance, nullptr);
    // Parameter 5 chooses the side chain's source: the external one.
    const float external = 1.0f;
    ASSERT_EQ(instance->SetControl(7, DoubleToControlValue(external, 0.0, 1.0)), kPlugInNoErr);
    const std::vector<std::vector<float>> signal = {Tone(30000, 440.0, 0.5f), Tone(30000, 440.0, 0.5f)};
    std::vector<float> side = Tone(30000, 110.0, 0.9f);
    const auto wrapped = instance->RenderCalls(signal, {100}, {}, &side);
    EXPECT_EQ(Mismatches(wrapped, RenderDirectly(plugin, signal, side, 100, {{5, external}})), 0u);
    // Without the side chain it would have sounded otherwise.
    EXPECT_GT(Mismatches(wrapped, RenderDirectly(plugin, signal, std::vector<float>(side.size()), 100, {{5, external}})),
              0u);
}

} // namespace
