// The chain kernel's forms (every x86_64 processor, AVX2) give the same
// output and leave the same state, to the bit, for every curve, band, clipper
// and meter tap, in both sample types.
#include "band_filter.h"
#include "chain.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The smoothing's fields, as the effect keeps them.
struct Parameters {
    double smoothed[7] = {0.5, 0.2, 0.4, 0.6, 0.3, 0.45, 0.55};
    std::atomic<double> target[7] = {0.8, 0.3, 0.5, 0.1, 0.9, 0.7, 0.2};
    std::atomic<double> derived[10] = {};
    std::atomic<std::uint32_t> writes{0};

    ChainSmoothing smoothing()
    {
        return {{smoothed[0], target[0]}, {smoothed[1], target[1]}, {smoothed[2], target[2]},
                {smoothed[3], target[3]}, {smoothed[4], target[4]}, {smoothed[5], target[5]},
                {smoothed[6], target[6]}};
    }
    TickWriteBack writeBack()
    {
        return {derived[0], derived[1], derived[2], derived[3], derived[4],
                derived[5], derived[6], derived[7], derived[8], derived[9]};
    }
};

ChainSettings settings(int curve, int bands, bool clip, int tap)
{
    ChainSettings set;
    set.curve = curve;
    set.lowOn = bands & 1;
    set.highOn = bands & 2;
    set.clip = clip;
    set.tap = tap;
    set.tickPeriod = 4;
    set.rise = lanes::both(0.04);
    set.fall = lanes::both(0.01);
    set.lowFall = lanes::both(0.2);
    const float corners[kNumBandStages] = {160.0f, 300.0f, 160.0f, 7000.0f, 7000.0f};
    for (int stage = 0; stage < kNumBandStages; ++stage) {
        BF left, right;
        if (stage < kHighPass1) {
            LPFInit(&left, corners[stage], 44100.0f);
            LPFInit(&right, corners[stage] * 1.01f, 44100.0f);
        } else {
            HPFInit(&left, corners[stage], 44100.0f);
            HPFInit(&right, corners[stage] * 1.01f, 44100.0f);
        }
        set.a[stage] = lanes::pair(left.a.load(), right.a.load());
        set.b[stage] = lanes::pair(left.b.load(), right.b.load());
    }
    return set;
}

ChainState freshState()
{
    const Filter12 highPass(44100.0, Filter12::kHighPass, 26.0, 0.71, 0.0);
    ChainState state{{}, lanes::both(0.0), lanes::both(0.0), {highPass, highPass}, {}, {}, 592, 153768, 1526};
    for (BandStateOf<Lanes>& band : state.band)
        band = {lanes::both(1e-6), lanes::both(1e-6)};
    state.meter.cVU = 1e-4;
    return state;
}

// Three blocks through one form; the outputs and the states, as bytes.
template <typename Sample>
std::vector<unsigned char> runWith(ChainKernel which, const ChainSettings& set)
{
    Parameters p;
    ControlTicker ticker;
    const ChainSmoothing smoothing = p.smoothing();
    const TickWriteBack writeBack = p.writeBack();
    ChainTicks ticks{ticker, smoothing, writeBack, p.writes, 0.7};
    ChainState state = freshState();
    std::vector<unsigned char> bytes;
    auto keep = [&bytes](const void* data, std::size_t size) {
        const auto* b = static_cast<const unsigned char*>(data);
        bytes.insert(bytes.end(), b, b + size);
    };
    long n = 0;
    for (int frames : {300, 7, 129}) {
        std::vector<Sample> inL(frames), inR(frames), outL(frames), outR(frames);
        for (int i = 0; i < frames; ++i, ++n) {
            inL[i] = static_cast<Sample>(1.3 * std::sin(n * 0.013) + 0.1 * std::sin(n * 0.9));
            inR[i] = static_cast<Sample>(0.8 * std::sin(n * 0.017));
        }
        runChainBlockWith(which, state, set, ticks, ChainBuffers<Sample>{inL.data(), inR.data(), outL.data(), outR.data(), frames});
        keep(outL.data(), outL.size() * sizeof(Sample));
        keep(outR.data(), outR.size() * sizeof(Sample));
    }
    keep(state.band, sizeof state.band);
    keep(&state.lowFollower, sizeof state.lowFollower);
    keep(&state.highEnvelope, sizeof state.highEnvelope);
    for (const Filter12& f : state.highPass)
        for (int k = 0; k < Filter12::kHistoryCount; ++k) {
            const double h = f.getHistory(k), c = f.getCurrentCoef(k);
            keep(&h, sizeof h);
            keep(&c, sizeof c);
        }
    keep(&state.running, sizeof state.running);
    const double meter[] = {state.meter.peakL, state.meter.peakR, state.meter.vuL, state.meter.vuR,
                            state.meter.vuHighL, state.meter.vuHighR};
    keep(meter, sizeof meter);
    keep(&state.noise1, sizeof state.noise1);
    return bytes;
}

} // namespace

TEST(ChainKernels, EveryFormGivesTheBaselineBits)
{
    if (!chainKernelAvailable(ChainKernel::kAvx2))
        GTEST_SKIP() << "this processor has no AVX2; only the baseline form runs";
    for (int curve = 0; curve <= 8; ++curve)
        for (int bands = 0; bands < 4; ++bands)
            for (bool clip : {false, true})
                for (int tap = 0; tap < 3; ++tap) {
                    const ChainSettings set = settings(curve, bands, clip, tap);
                    const std::string what = "curve " + std::to_string(curve) + " bands " + std::to_string(bands) +
                                             (clip ? " clipper" : "") + " tap " + std::to_string(tap);
                    EXPECT_EQ(runWith<float>(ChainKernel::kAvx2, set), runWith<float>(ChainKernel::kBaseline, set))
                        << what << ", float";
                    EXPECT_EQ(runWith<double>(ChainKernel::kAvx2, set), runWith<double>(ChainKernel::kBaseline, set))
                        << what << ", double";
                }
}
