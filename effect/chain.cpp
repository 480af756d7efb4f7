#include "chain.h"

#include "saturate.h"

namespace {

using lanes::both;

// Samples per pass of the chain's stages: enough that a pass's set-up is small
// beside its samples, few enough that the working arrays (about 34 KB of
// stack) stay close in the cache.
constexpr int kChunk = 128;

// Curve 4's sine is a long chain of dependent steps: in a pass of its own its
// samples overlap one another, where in the loop with the high-pass they would
// wait on each other's recursion.
constexpr bool hasLongCurve(int curve)
{
    return curve == kCurveTape1;
}

// A segment's running values as both lanes, for the loop from the drive on.
struct LaneValues
{
    Lanes drive, mix, outputGain;
    MakeupGainsOf<Lanes> makeups;

    // Curve 0 takes the drive stage's bare scale, which its own gain then undoes.
    LaneValues(const ChainRunningValues& v, bool driven)
        : drive(both(driven ? kDriveScale * v.driveNow : kDriveScale)),
          mix(both(v.mixNow)),
          outputGain(both(v.outputGainNow)),
          makeups{both(v.makeup1Now), both(v.makeup2Now), both(v.makeup3Now),
                  both(v.makeup4Now), both(v.makeup5Now), both(v.makeup6Now)}
    {
    }
};

// A chunk's samples split at the control ticks that changed something:
// segment k runs from start[k] up to start[k + 1] with values[k].
struct Segments
{
    int count = 1;
    int start[kChunk + 2];
    ChainRunningValues values[kChunk + 1];
};

// The low and the high band over a chunk, in place on signal, one sample at a time
// with both channels as lanes, so that the recursions of the five filters and
// the two followers overlap.
template <bool Low, bool High>
void runBands(ChainState& state, const ChainSettings& set, Lanes* signal, const double* noise, const Segments& seg)
{
    BandStateOf<Lanes> band[kNumBandStages];
    for (int stage = 0; stage < kNumBandStages; ++stage)
        band[stage] = state.band[stage];
    Lanes follower = state.lowFollower, envelope = state.highEnvelope;
    for (int segment = 0; segment < seg.count; ++segment) {
        const ChainRunningValues& v = seg.values[segment];
        const Lanes warmthDrive = both(v.warmthDriveNow), lowMakeup = both(v.lowMakeupNow);
        const Lanes softness = both(v.softnessGainNow), highMakeup = both(v.highMakeupNow);
        for (int i = seg.start[segment]; i < seg.start[segment + 1]; ++i) {
            const Lanes n = both(noise[i]);
            Lanes sample = signal[i];
            if constexpr (Low) {
                // The two low-passes and the follower, which rises at once and
                // falls at the warmth's rate; it follows the signed value.
                const Lanes lo1 = bandLowPass(band[kLowPass1], sample, set.a[kLowPass1], set.b[kLowPass1], n);
                const Lanes lo2 =
                    dropNaN(band[kLowPass2], bandLowPass(band[kLowPass2], lo1, set.a[kLowPass2], set.b[kLowPass2]));
                const Lanes toward = lo2 - follower;
                follower = follower + lanes::choose(lo2 > follower, toward, toward * set.lowFall);
                const Lanes saturated = follower * warmthDrive / (lanes::magnitude(follower) + both(kFollowerKnee));
                const Lanes smoothed = dropNaN(
                    band[kLowSat], bandLowPass(band[kLowSat], saturated, set.a[kLowSat], set.b[kLowSat], n));
                sample = lowMakeup * smoothed + (sample - lo2);
            }
            if constexpr (High) {
                const Lanes h1 = bandHighPass(band[kHighPass1], sample, set.a[kHighPass1], set.b[kHighPass1], n);
                const Lanes h2 = dropNaN(band[kHighPass2],
                                         bandHighPass(band[kHighPass2], h1, set.a[kHighPass2], set.b[kHighPass2]));
                const Lanes detected = softness * h2;
                const Lanes level = lanes::magnitude(detected);
                envelope = envelope + (level - envelope) * lanes::choose(level > envelope, set.rise, set.fall);
                sample = detected / (envelope + both(kEnvelopeFloor)) * highMakeup + (sample - h2);
            }
            signal[i] = sample;
        }
    }
    for (int stage = 0; stage < kNumBandStages; ++stage)
        state.band[stage] = band[stage];
    state.lowFollower = follower;
    state.highEnvelope = envelope;
}

// Runs a chunk's control ticks, which depend on no sample, and splits the
// chunk at those that changed something. `sinceTick` counts the samples since
// the last tick and carries from chunk to chunk.
void runTicks(Segments& seg, ChainRunningValues& now, ChainTicks& ticks, int period, int& sinceTick, int count)
{
    seg.count = 1;
    seg.start[0] = 0;
    seg.values[0] = now;
    const int firstTick = sinceTick < period ? period - 1 - sinceTick : 0;
    int lastTick = -1;
    if (firstTick < count && ticks.atRest()) {
        // Every tick of the chunk would find the same: none runs.
        lastTick = firstTick + (count - 1 - firstTick) / period * period;
    } else {
        for (int i = firstTick; i < count; i += period) {
            // A tick that changes nothing (the settled case) starts no
            // segment, so settled chunks run as one stretch.
            if (ticks.tick(now)) {
                if (i > 0)
                    seg.start[seg.count++] = i;
                seg.values[seg.count - 1] = now;
            }
            lastTick = i;
        }
    }
    sinceTick = lastTick < 0 ? sinceTick + count : count - 1 - lastTick;
    seg.start[seg.count] = count;
}

// The whole block with curve C. The input gain and the bands, when on, run in
// passes of their own over each chunk; everything from the drive to the
// output runs in one loop with both channels as lanes, so that the
// recursions of the high-pass and the meters overlap the rest.
template <int C, bool Driven, typename Sample>
void runCurve(ChainState& state, const ChainSettings& set, ChainTicks& ticks, const ChainBuffers<Sample>& io)
{
    ChainRunningValues now = state.running;
    MeterBlock::Running meter = state.meter.running();
    std::uint32_t noiseState1 = state.noise1, noiseState2 = state.noise2, noiseState3 = state.noise3;
    // Every block ticks at its first sample.
    int sinceTick = set.tickPeriod;
    Filter12* highPass = state.highPass;
    const bool passThrough = highPass[kLeft].isPassThrough() || highPass[kRight].isPassThrough();
    Filter12::PairRun highPassRun{};
    if (!passThrough)
        highPassRun = Filter12::beginPair(highPass[kLeft], highPass[kRight]);

    double noise[kChunk];
    Lanes signal[kChunk], dry[kChunk], filtered[kChunk], curved[kChunk];
    Segments seg;
    Filter12::Coefs<Lanes> highPassCoefs[kChunk];

    for (std::int32_t start = 0; start < io.frames; start += kChunk) {
        const int count = io.frames - start < kChunk ? static_cast<int>(io.frames - start) : kChunk;
        const Sample* inL = io.inL + start;
        const Sample* inR = io.inR + start;
        Sample* outL = io.outL + start;
        Sample* outR = io.outR + start;

        fillNoise(noise, count, noiseState1, noiseState2, noiseState3);
        runTicks(seg, now, ticks, set.tickPeriod, sinceTick, count);

        // Input gain, with the noise that keeps every recursion below off the subnormals.
        for (int segment = 0; segment < seg.count; ++segment) {
            const Lanes gain = both(seg.values[segment].inputGainNow);
            for (int i = seg.start[segment]; i < seg.start[segment + 1]; ++i)
                signal[i] = dry[i] = lanes::load(inL, inR, i) * gain + both(noise[i]);
        }

        // Each band in a pass of its own: a sample's way through both is a
        // long chain of dependent steps, and the shorter chain of one band
        // lets the processor overlap more samples.
        if (set.lowOn)
            runBands<true, false>(state, set, signal, noise, seg);
        if (set.highOn)
            runBands<false, true>(state, set, signal, noise, seg);

        // The high-pass's coefficients for the chunk, known before it runs.
        const int coefMask = passThrough ? 0 : highPassRun.plan(highPassCoefs, count);

        // Drive and the high-pass, then the curve, then mix, output gain,
        // clipper, meters and the output.
        auto toCurve = [&](int i, const LaneValues& values) __attribute__((always_inline)) {
            const Lanes driven = signal[i] * values.drive;
            if (passThrough)
                return Lanes{highPass[kLeft].process1(driven[kLeft]), highPass[kRight].process1(driven[kRight])};
            return highPassRun.stepWith(highPassCoefs[i & coefMask], driven);
        };
        auto fromCurve = [&](int i, const LaneValues& values, Lanes afterHighPass, Lanes afterCurve)
                             __attribute__((always_inline)) {
            const Lanes input = dry[i];
            Lanes out = ((afterCurve - input) * values.mix + input) * values.outputGain;
            if (set.clip)
                out = outputClip(out);
            if (set.tap == kTapInput)
                meter.step(input);
            else if (set.tap == kTapDrive)
                meter.step(afterHighPass);
            else if (set.tap == kTapOutput)
                meter.step(out);
            lanes::store(out, outL, outR, i);
        };
        for (int segment = 0; segment < seg.count; ++segment) {
            const LaneValues values(seg.values[segment], Driven);
            const int end = seg.start[segment + 1];
            if constexpr (!hasLongCurve(C)) {
                for (int i = seg.start[segment]; i < end; ++i) {
                    const Lanes f = toCurve(i, values);
                    fromCurve(i, values, f, saturateCurve<C>(values.makeups, f));
                }
            } else {
                for (int i = seg.start[segment]; i < end; ++i)
                    filtered[i] = toCurve(i, values);
                for (int i = seg.start[segment]; i < end; ++i)
                    curved[i] = saturateCurve<C>(values.makeups, filtered[i]);
                for (int i = seg.start[segment]; i < end; ++i)
                    fromCurve(i, values, filtered[i], curved[i]);
            }
        }
        if (!passThrough)
            highPassRun.endPlan(highPassCoefs, coefMask, count);
    }
    if (!passThrough)
        Filter12::endPair(highPassRun, highPass[kLeft], highPass[kRight]);
    state.running = now;
    state.meter.put(meter);
    state.noise1 = noiseState1;
    state.noise2 = noiseState2;
    state.noise3 = noiseState3;
}

// One loop for each curve, so that the curve's arithmetic sits inline.
template <typename Sample>
inline __attribute__((always_inline)) void runAnyCurve(ChainState& state, const ChainSettings& set, ChainTicks& ticks,
                                                        const ChainBuffers<Sample>& io)
{
    switch (set.curve) {
    case kCurveNone: runCurve<kCurveNone, false>(state, set, ticks, io); break;
    case kCurveValve1: runCurve<kCurveValve1, true>(state, set, ticks, io); break;
    case kCurveValve2: runCurve<kCurveValve2, true>(state, set, ticks, io); break;
    case kCurveValve3: runCurve<kCurveValve3, true>(state, set, ticks, io); break;
    case kCurveTape1: runCurve<kCurveTape1, true>(state, set, ticks, io); break;
    case kCurveTape2: runCurve<kCurveTape2, true>(state, set, ticks, io); break;
    case kCurveTape3: runCurve<kCurveTape3, true>(state, set, ticks, io); break;
    case kCurveDigital: runCurve<kCurveDigital, true>(state, set, ticks, io); break;
    // An unknown curve is curve 0 with the drive applied.
    default: runCurve<kCurveNone, true>(state, set, ticks, io); break;
    }
}

// The kernel compiled twice: for every x86_64 processor, and for those with
// AVX2, whose blends, three-operand forms and wider registers cost fewer
// instructions. Both run the same IEEE operations in the same order (no
// fused multiply-adds: they are not enabled, and contraction is off), so
// their results are the same to the bit; everything they call is inlined into
// each, so that no code of the wider form can be reached from the other.
template <typename Sample>
__attribute__((flatten)) void runBaseline(ChainState& state, const ChainSettings& set, ChainTicks& ticks,
                                          const ChainBuffers<Sample>& io)
{
    runAnyCurve(state, set, ticks, io);
}

#if defined(__x86_64__)
#define QEB_CHAIN_AVX2 1
template <typename Sample>
__attribute__((target("avx2"), flatten)) void runAvx2(ChainState& state, const ChainSettings& set, ChainTicks& ticks,
                                                      const ChainBuffers<Sample>& io)
{
    runAnyCurve(state, set, ticks, io);
}

#endif

template <typename Sample>
using Kernel = void (*)(ChainState&, const ChainSettings&, ChainTicks&, const ChainBuffers<Sample>&);

template <typename Sample>
Kernel<Sample> kernel(ChainKernel which)
{
#if QEB_CHAIN_AVX2
    if (which == ChainKernel::kAvx2)
        return runAvx2<Sample>;
#endif
    (void)which;
    return runBaseline<Sample>;
}

// Chosen while the module loads, so that no audio thread ever waits on it.
const ChainKernel fastestKernel = processorHasAvx2() ? ChainKernel::kAvx2 : ChainKernel::kBaseline;
const Kernel<float> fastestFloat = kernel<float>(fastestKernel);
const Kernel<double> fastestDouble = kernel<double>(fastestKernel);

} // namespace

template <typename Sample>
void runChainBlock(ChainState& state, const ChainSettings& set, ChainTicks& ticks, const ChainBuffers<Sample>& io)
{
    if constexpr (sizeof(Sample) == sizeof(float))
        fastestFloat(state, set, ticks, io);
    else
        fastestDouble(state, set, ticks, io);
    recoverRunaways(state);
}

template <typename Sample>
void runChainBlockWith(ChainKernel which, ChainState& state, const ChainSettings& set, ChainTicks& ticks,
                       const ChainBuffers<Sample>& io)
{
    kernel<Sample>(which)(state, set, ticks, io);
    recoverRunaways(state);
}

bool chainKernelAvailable(ChainKernel which)
{
    return which == ChainKernel::kBaseline || processorHasAvx2();
}

template void runChainBlock<float>(ChainState&, const ChainSettings&, ChainTicks&, const ChainBuffers<float>&);
template void runChainBlock<double>(ChainState&, const ChainSettings&, ChainTicks&, const ChainBuffers<double>&);
template void runChainBlockWith<float>(ChainKernel, ChainState&, const ChainSettings&, ChainTicks&,
                                       const ChainBuffers<float>&);
template void runChainBlockWith<double>(ChainKernel, ChainState&, const ChainSettings&, ChainTicks&,
                                        const ChainBuffers<double>&);

void recoverRunaways(ChainState& state)
{
    auto recover = [](Lanes v) { return lanes::eachLane(v, zeroIfRunaway); };
    for (BandStateOf<Lanes>& band : state.band) {
        band.x1 = recover(band.x1);
        band.y1 = recover(band.y1);
    }
    state.lowFollower = recover(state.lowFollower);
    state.highEnvelope = recover(state.highEnvelope);
    for (Filter12& f : state.highPass)
        f.clearIfBeyond(kRunawayLevel);
}

void startFresh(ChainState& state, const FreshStages& fresh)
{
    const BandStateOf<Lanes> rest{lanes::both(kBandFilterRestState), lanes::both(kBandFilterRestState)};
    if (fresh.chain)
        for (Filter12& f : state.highPass)
            f.clear();
    if (fresh.low) {
        for (int stage : {kLowPass1, kLowSat, kLowPass2})
            state.band[stage] = rest;
        state.lowFollower = lanes::both(0.0);
    }
    if (fresh.high) {
        for (int stage : {kHighPass1, kHighPass2})
            state.band[stage] = rest;
        state.highEnvelope = lanes::both(0.0);
    }
}
