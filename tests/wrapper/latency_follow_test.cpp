// A plug-in that takes on its latency while it runs (a limiter's look-ahead,
// sized at its first block after a resume and announced then): a wrapper
// build follows it in real time and offline, before and after a rate change.
// Our mock plays such a plug-in everywhere; Debian's LSP limiter
// (lsp-plugins-vst) plays it where it is installed.
#include "DplHost.h"
#include "WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

using wrappertest::kAudioSuiteType;
using wrappertest::kStereoType;

// A look-ahead of 5 ms: 220 samples at 44100 Hz, 480 at 96000 Hz.
constexpr double kLookAheadSeconds = 0.005;
constexpr long kLatencyAt44100 = 220;
constexpr long kLatencyAt96000 = 480;

// At -20 dBFS the limiter leaves a tone alone: its output is its input,
// delayed by its latency, sample for sample.
std::vector<float> Tone(long length)
{
    std::vector<float> tone(static_cast<size_t>(length));
    for (long i = 0; i < length; ++i)
        tone[static_cast<size_t>(i)] = static_cast<float>(0.1 * std::sin(2.0 * M_PI * 440.0 * i / 44100.0));
    return tone;
}

// Sample i of the input delayed by latency; silence before it starts.
float Delayed(const std::vector<float>& input, long i, long latency)
{
    const long from = i - latency;
    return from >= 0 && from < static_cast<long>(input.size()) ? input[static_cast<size_t>(from)] : 0.0f;
}

std::vector<float> Slice(const std::vector<float>& signal, long from, long count)
{
    return {signal.begin() + from, signal.begin() + from + count};
}

// Calls of several sizes, the bypass switched every few calls.
const std::vector<long> kCallSizes {32, 100, 7, 64};
const std::vector<bool> kBypass {false, false, false, true, true, true, false, true};

extern "C" void __lsan_disable() __attribute__((weak));
extern "C" void __lsan_enable() __attribute__((weak));

std::filesystem::path LspLimiter()
{
    const std::filesystem::path path = "/usr/lib/vst/lsp-plugins/limiter-stereo.so";
    return std::filesystem::exists(path) ? path : std::filesystem::path {};
}

enum class Player
{
    Mock,
    LspLimiter,
};

class LatencyFollow : public ::testing::TestWithParam<Player>
{
protected:
    void SetUp() override
    {
        if (GetParam() == Player::Mock) {
            mock.emplace();
            mock->mock->pureDelay = true;
            mock->mock->lookAheadSeconds = kLookAheadSeconds;
            host = &mock->host;
            ASSERT_TRUE(mock->Open());
            return;
        }
        const auto plugin = LspLimiter();
        if (plugin.empty())
            GTEST_SKIP() << "lsp-plugins-vst is not installed (limiter-stereo.so not found)";
        // The plug-in's own library keeps allocations it never frees.
        if (__lsan_disable) {
            __lsan_disable();
            leaksOff = true;
        }
        bundle.emplace("Qeb Brightwick2");
        bundle->PlaceWrapper(wrappertest::BuildModule("Qeb Brightwick2"));
        bundle->PlaceHosted(plugin);
        lspHost.emplace();
        host = &*lspHost;
        ASSERT_EQ(host->Open(bundle->Folder().string()), kPlugInNoErr) << host->LoadError();
    }

    void TearDown() override
    {
        if (host)
            host->Close();
        if (leaksOff && __lsan_enable)
            __lsan_enable();
    }

    dpl::Instance* Make(long type, dpl::Connections connections)
    {
        int32_t code = 0;
        dpl::Instance* instance = host->Instantiate(type, connections, &code);
        EXPECT_NE(instance, nullptr) << "type " << type << " answered " << code;
        return instance;
    }

    static long Latency(dpl::Instance& instance)
    {
        long samples = -1;
        instance.Process()->HostGetLatency(&samples);
        return samples;
    }

    std::optional<wrappertest::HostedMock> mock;
    std::optional<wrappertest::TempBundle> bundle;
    std::optional<dpl::DplHost> lspHost;
    dpl::DplHost* host = nullptr;
    bool leaksOff = false;
};

TEST_P(LatencyFollow, BypassedCallsCarryTheInputDelayedByTheLatencyInUse)
{
    dpl::Instance* instance = Make(kStereoType, dpl::Connections::Stereo);
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(Latency(*instance), 0);
    constexpr long kBefore = 12000;
    constexpr long kAfter = 24000;
    const std::vector<float> tone = Tone(kBefore + kAfter);

    // At 44100 Hz: the plug-in takes on 220 samples in its first block; the
    // host hears of it before the next call, which is the first to use it.
    const auto first = Slice(tone, 0, kBefore);
    std::vector<dpl::Instance::CallRecord> calls;
    const auto out = instance->RenderCalls({first, first}, kCallSizes, kBypass, nullptr, &calls);
    ASSERT_GT(calls.size(), 3u);
    EXPECT_EQ(calls[0].latency, 0);
    EXPECT_EQ(calls[1].latency, kLatencyAt44100);
    EXPECT_EQ(calls.back().latency, kLatencyAt44100);
    EXPECT_EQ(Latency(*instance), kLatencyAt44100);
    for (const auto& channel : out) {
        ASSERT_EQ(channel.size(), static_cast<size_t>(kBefore));
        long bypassedOff = 0;
        long off = 0;
        for (const auto& call : calls)
            for (long i = call.start; i < call.start + call.frames; ++i) {
                const float wanted = Delayed(tone, i, call.latency);
                bypassedOff += call.bypassed && channel[static_cast<size_t>(i)] != wanted;
                // Processed or bypassed, it is one signal: no switch jumps.
                off += channel[static_cast<size_t>(i)] != Delayed(tone, i, kLatencyAt44100);
            }
        EXPECT_EQ(bypassedOff, 0);
        EXPECT_EQ(off, 0);
    }

    // At 96000 Hz the look-ahead is 480 samples, known from the first block
    // at that rate on; until then the report stays 220.
    ASSERT_EQ(instance->Process()->HostSetSampleRate(96000), kPlugInNoErr);
    const auto second = Slice(tone, kBefore, kAfter);
    calls.clear();
    const auto after = instance->RenderCalls({second, second}, kCallSizes, kBypass, nullptr, &calls);
    ASSERT_GT(calls.size(), 3u);
    EXPECT_EQ(calls[0].latency, kLatencyAt44100);
    EXPECT_EQ(calls[1].latency, kLatencyAt96000);
    EXPECT_EQ(calls.back().latency, kLatencyAt96000);
    EXPECT_EQ(Latency(*instance), kLatencyAt96000);
    for (const auto& channel : after) {
        long bypassedOff = 0;
        long settledOff = 0;
        for (const auto& call : calls)
            for (long i = call.start; i < call.start + call.frames; ++i) {
                const float sample = channel[static_cast<size_t>(i)];
                bypassedOff += call.bypassed && sample != Delayed(tone, kBefore + i, call.latency);
                // Once the plug-in's line has filled at the new rate, both
                // outputs are the input delayed by 480.
                if (i >= 2 * kLatencyAt96000)
                    settledOff += sample != Delayed(tone, kBefore + i, kLatencyAt96000);
            }
        EXPECT_EQ(bypassedOff, 0);
        EXPECT_EQ(settledOff, 0);
    }
}

TEST_P(LatencyFollow, AnOfflineRegionLinesUpWithItsSource)
{
    dpl::Instance* instance = Make(kAudioSuiteType, dpl::Connections::Mono);
    ASSERT_NE(instance, nullptr);
    const std::vector<std::vector<float>> source {Tone(30000)};
    struct Case
    {
        long rate;
        long passSize;
        long latency;
    };
    // The first render finds the latency in its first pass; a pass shorter
    // than the latency primes over several; after the rate change the first
    // render primes for 220 and finds 480.
    for (const Case& c : {Case {0, 4096, kLatencyAt44100}, Case {0, 100, kLatencyAt44100},
                          Case {96000, 4096, kLatencyAt96000}, Case {0, 100, kLatencyAt96000}}) {
        if (c.rate != 0) {
            ASSERT_EQ(instance->Process()->HostSetSampleRate(c.rate), kPlugInNoErr);
        }
        const auto render = instance->RenderOffline(source, c.passSize);
        ASSERT_TRUE(render.complete) << c.passSize;
        EXPECT_EQ(render.latency, c.latency) << c.passSize;
        long off = 0;
        for (size_t i = 0; i < source[0].size(); ++i)
            off += render.outputs[0][i] != source[0][i];
        EXPECT_EQ(off, 0) << "passes of " << c.passSize << " at latency " << c.latency;
    }
}

INSTANTIATE_TEST_SUITE_P(Players, LatencyFollow, ::testing::Values(Player::Mock, Player::LspLimiter),
                         [](const auto& info) { return info.param == Player::Mock ? "Mock" : "LspLimiter"; });

} // namespace
