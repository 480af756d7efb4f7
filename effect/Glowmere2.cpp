#include "Glowmere2.h"

#include "chain_steps.h"
#include "factory_presets.h"
#include "pref_store.h"
#include "saturate.h"
#include "value_text.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <iterator>

#ifndef QEB_VENDOR_STRING
#define QEB_VENDOR_STRING "qeb-audio.example"
#endif

namespace {

constexpr const char* kEffectName = "Qeb Glowmere2";
constexpr const char* kProductString = "Qeb Glowmere2 - analog saturation emulator";
constexpr const char* kVendorString = QEB_VENDOR_STRING;

// The layouts the host may ask for, besides the stereo one it starts in.
constexpr const char* kCanDo[] = {"offline", "plugAsChannelInsert", "mixDryWet", "1in1out", "1in2out", "2in2out"};

// The meter settings as kept in the preference store; a stored value of
// kNoSetting means the key was never written.
constexpr float kNoSetting = -1000.0f;
struct MeterSetting
{
    const char* key;
    double defaultValue;
};
enum MeterSettingIndex { kVuReference, kVuTimeConst, kPpmRelease, kPpmHold, kNumMeterSettings };
constexpr MeterSetting kMeterSettings[kNumMeterSettings] = {
    {"VUreference", -14.0},
    {"VUtimeConst", 0.6},
    {"PPMrelease", 0.6},
    {"PPMhold", 1.0},
};

double readMeterSetting(MeterSettingIndex which)
{
    const MeterSetting& setting = kMeterSettings[which];
    const float stored = getPrefValue(setting.key, kNoSetting);
    if (stored == kNoSetting) {
        setPrefValue(setting.key, static_cast<float>(setting.defaultValue));
        return setting.defaultValue;
    }
    return stored;
}

void writeMeterSetting(MeterSettingIndex which, double value)
{
    setPrefValue(kMeterSettings[which].key, static_cast<float>(value));
}

// Rates outside this range are not trusted; the effect then runs at 44100 Hz.
constexpr double kMinSampleRate = 20000.0;
constexpr double kMaxSampleRate = 200000.0;
constexpr double kFallbackSampleRate = 44100.0;

constexpr auto kRelaxed = std::memory_order_relaxed;

// The band filter records of the left channel; the right channel's record follows each.
enum BandFilterIndex {
    kLowPass1L = 0,
    kLowSatL = 2,   // behind the low band's saturator
    kLowPass2L = 4,
    kHighPass1L = 6,
    kHighPass2L = 8,
};
// The state suspend leaves in every band filter.
constexpr double kBandFilterRestState = 1e-6;

// Where the meters listen: after the input gain, after the drive stage's
// high-pass, or at the output.
enum MeterTap { kTapInput = 0, kTapDrive = 1, kTapOutput = 2 };

// The gain of a level parameter (defined with the parameters below).
double levelGain(double norm);

// No real signal drives a state of the chain this far (some 200 dB above full
// scale, whatever the gains); only a sample no converter could have made does,
// and a state it left there would take seconds to decay back.
constexpr double kRunawayLevel = 1e10;

// Not finite or beyond any real signal: back to rest, as at a fresh start.
double zeroIfRunaway(double v)
{
    return std::fabs(v) <= kRunawayLevel ? v : 0.0;
}

bool trustedRate(double rate)
{
    return rate >= kMinSampleRate && rate <= kMaxSampleRate;
}

double settledRate(double hostRate)
{
    return trustedRate(hostRate) ? hostRate : kFallbackSampleRate;
}

bool fillPin(VstInt32 index, VstPinProperties* properties, const char* format)
{
    if (!properties || index < 0 || index > 1)
        return false;
    std::snprintf(properties->label, sizeof properties->label, format, static_cast<int>(index + 1));
    properties->flags = kVstPinIsActive | kVstPinIsStereo;
    return true;
}

} // namespace

// --- construction ---------------------------------------------------------------

Glowmere2::Glowmere2(audioMasterCallback host, const Glowmere2Parts& parts) : CPresetSystemEffect(host)
{
    effectLock = parts.makeLock ? parts.makeLock() : nullptr;
    if (!effectLock)
        return;

    inputStereo.store(true, std::memory_order_relaxed);
    outputStereo.store(true, std::memory_order_relaxed);

    vuReferenceGain = std::pow(10.0, readMeterSetting(kVuReference) * 0.05);
    vuTimeConst = readMeterSetting(kVuTimeConst);
    ppmRelease = readMeterSetting(kPpmRelease);
    ppmHold = readMeterSetting(kPpmHold);
    meters.setSettings({vuReferenceGain, vuTimeConst, ppmRelease, ppmHold});

    noiseState1 = kNoiseSeed1;
    noiseState2 = kNoiseSeed2;
    noiseState3 = kNoiseSeed3;

    setNumInputs(2);
    setNumOutputs(2);
    setUniqueID(kGlowmere2UniqueID);
    canDoubleReplacing(true);
    canProcessReplacing(true);

    vuValue = 0.0;

    const double rate = settledRate(getSampleRate());
    effectSampleRate.store(rate, kRelaxed);

    // Unusable answers (a latency above the rate, a block size of none or above
    // 2^20) are weeded out by the lead rule.
    const VstInt32 latency = getOutputLatency();
    const VstInt32 block = updateBlockSize();

    setSampleRate(static_cast<float>(rate));
    meterLead = ::meterLead(latency, block, rate);
    meters.setLead(meterLead);

    driveHighPassL = std::make_unique<Filter12>(rate, Filter12::kHighPass, 26.0, 0.71, 0.0);
    driveHighPassR = std::make_unique<Filter12>(rate, Filter12::kHighPass, 26.0, 0.71, 0.0);
    spareShelfL = std::make_unique<Filter12>(rate, Filter12::kHighShelf, 16.0, 0.7, 6.0);
    spareShelfR = std::make_unique<Filter12>(rate, Filter12::kHighShelf, 16.0, 0.7, 6.0);

    if (parts.makeEditor)
        parts.makeEditor(*this);

    suspend();
    resume();
    initPresets();
    loadDefaults();
    setPresetNo(0);
    suspend();
    resume();
    suspend();
}

Glowmere2::~Glowmere2()
{
    driveHighPassL.reset();
    driveHighPassR.reset();
    spareShelfL.reset();
    spareShelfR.reset();
    XPlatDeleteMutex(effectLock);
}

// --- resume and suspend ---------------------------------------------------------

void Glowmere2::askHostLatencyAndBlockSize()
{
    // Asked as a host expects to be asked, but before the lock is taken: a host
    // that takes a lock of its own to answer must never wait for our audio
    // thread. The answers are not used; the meter lead stays as construction set it.
    getOutputLatency();
    updateBlockSize();
}

void Glowmere2::settleSampleRate()
{
    const double rate = settledRate(getSampleRate());
    effectSampleRate.store(rate, kRelaxed);
    setSampleRate(static_cast<float>(rate));
}

void Glowmere2::rebuildBandFilters()
{
    const float rate = static_cast<float>(effectSampleRate.load(kRelaxed));
    setHighBandCoefficients(highFreqHz.load(kRelaxed), rate);
    setLowBandCoefficients(lowFreqHz.load(kRelaxed), rate);
}

void Glowmere2::suspend()
{
    if (!isComplete())
        return;
    askHostLatencyAndBlockSize();
    XPlatLockMutex(effectLock, 0);
    meters.reset();
    settleSampleRate();
    rebuildBandFilters();
    // A small state rather than none: the first block then starts off the
    // subnormal range.
    for (BF& f : bandFilter) {
        f.x1 = kBandFilterRestState;
        f.y1 = kBandFilterRestState;
    }
    XPlatUnlockMutex(effectLock);
    // Outside the lock: the editor never waits for the audio thread.
    if (CEditorHooks* hooks = editorHooks())
        hooks->suspend();
}

void Glowmere2::resume()
{
    if (!isComplete())
        return;
    askHostLatencyAndBlockSize();
    XPlatLockMutex(effectLock, 0);
    CPresetSystemEffect::resume();
    settleSampleRate();
    rebuildBandFilters();
    const double rate = effectSampleRate.load(kRelaxed);
    driveHighPassL->setSampleRate(rate);
    driveHighPassR->setSampleRate(rate);
    for (Filter12* f : {driveHighPassL.get(), driveHighPassR.get()}) {
        f->clear();
        f->reset();
    }
    spareShelfL->setSampleRate(rate);
    spareShelfR->setSampleRate(rate);
    for (Filter12* f : {spareShelfL.get(), spareShelfR.get()}) {
        f->clear();
        f->reset();
    }
    setProgram(0);

    // The next block starts at the targets, without glides.
    saturationSmoothed = saturationNorm.load(kRelaxed);
    inputSmoothed = inputNorm.load(kRelaxed);
    outputSmoothed = outputNorm.load(kRelaxed);
    lowLevelSmoothed = lowLevelNorm.load(kRelaxed);
    lowWarmthSmoothed = lowWarmthNorm.load(kRelaxed);
    highLevelSmoothed = highLevelNorm.load(kRelaxed);
    highSoftnessSmoothed = highSoftnessNorm.load(kRelaxed);
    running.mixNow = mixSquared.load(kRelaxed);
    running.inputGainNow = inputGain.load(kRelaxed);
    running.driveNow = drive.load(kRelaxed);
    running.makeup1Now = makeup1.load(kRelaxed);
    running.makeup2Now = makeup2.load(kRelaxed);
    running.makeup3Now = makeup3.load(kRelaxed);
    running.makeup4Now = makeup4.load(kRelaxed);
    running.makeup5Now = makeup5.load(kRelaxed);
    running.makeup6Now = makeup6.load(kRelaxed);
    running.outputGainNow = outputGain.load(kRelaxed);
    tickCache.stale = true;
    XPlatUnlockMutex(effectLock);
}

// --- processing -----------------------------------------------------------------

namespace {

// The bands' working copies for one block, both channels as lanes: the states
// are taken from the band filter records and the followers at the start and
// put back at the end, so the loop keeps them in registers and never has to
// reload them past a store to an output buffer that might alias them.
struct BandLanes
{
    BandStateOf<Lanes> lowPass1, lowSat, lowPass2, highPass1, highPass2;
    Lanes follower, envelope;
};

// Settings latched for the whole block; each band filter's pair of records
// (left, right) as the lanes of a and b.
struct BlockSettings
{
    bool lowOn, highOn;
    int curve;
    Lanes rise, fall, lowFall;
    Lanes a[kNumBandFilters / 2], b[kNumBandFilters / 2];
};

// The fixed part of the chain's arithmetic.
constexpr double kFollowerKnee = 5.0;     // the low band's saturator e / (|e| + 5)
constexpr double kEnvelopeFloor = 14.0;   // the high band's compressor p / (v + 14)

// Samples per pass of the chain's stages: enough that a pass's set-up is small
// beside its samples, few enough that the working arrays (about 34 KB of
// stack) stay close in the cache.
constexpr int kChunk = 128;

// The curves whose arithmetic has no library call.
constexpr bool hasPackedCurve(int c)
{
    return c != kCurveTape1;
}

// A segment's running values as both lanes, for the loop from the drive on.
struct LaneValues
{
    Lanes drive, mix, outputGain;
    MakeupGainsOf<Lanes> makeups;

    // Curve 0 takes the drive stage's bare scale, which its own gain then undoes.
    LaneValues(const ChainRunningValues& v, bool driven)
        : drive(lanes::both(driven ? kDriveScale * v.driveNow : kDriveScale)),
          mix(lanes::both(v.mixNow)),
          outputGain(lanes::both(v.outputGainNow)),
          makeups{lanes::both(v.makeup1Now), lanes::both(v.makeup2Now), lanes::both(v.makeup3Now),
                  lanes::both(v.makeup4Now), lanes::both(v.makeup5Now), lanes::both(v.makeup6Now)}
    {
    }
};

// The low and the high band over a chunk, in place on x, one sample at a time
// with both channels as lanes, so that the recursions of the five filters and
// the two followers overlap.
template <bool Low, bool High>
void runBands(BandLanes& state, const BlockSettings& k, Lanes* x, const double* noise,
              const ChainRunningValues* values, const int* segmentStart, int segments)
{
    using lanes::both;
    BandLanes b = state;
    for (int s = 0; s < segments; ++s) {
        const ChainRunningValues& v = values[s];
        const Lanes warmthDrive = both(v.warmthDriveNow), lowMakeup = both(v.lowMakeupNow);
        const Lanes softness = both(v.softnessGainNow), highMakeup = both(v.highMakeupNow);
        for (int i = segmentStart[s]; i < segmentStart[s + 1]; ++i) {
            const Lanes n = both(noise[i]);
            Lanes xi = x[i];
            if constexpr (Low) {
                // The two low-passes and the follower, which rises at once and
                // falls at the warmth's rate; it follows the signed value.
                const Lanes lo1 = bandLowPass(b.lowPass1, xi, k.a[kLowPass1L / 2], k.b[kLowPass1L / 2], n);
                const Lanes lo2 = dropNaN(b.lowPass2, bandLowPass(b.lowPass2, lo1, k.a[kLowPass2L / 2], k.b[kLowPass2L / 2]));
                const Lanes toward = lo2 - b.follower;
                b.follower = b.follower + lanes::choose(lo2 > b.follower, toward, toward * k.lowFall);
                const Lanes e = b.follower * warmthDrive / (lanes::magnitude(b.follower) + both(kFollowerKnee));
                const Lanes z = dropNaN(b.lowSat, bandLowPass(b.lowSat, e, k.a[kLowSatL / 2], k.b[kLowSatL / 2], n));
                xi = lowMakeup * z + (xi - lo2);
            }
            if constexpr (High) {
                const Lanes h1 = bandHighPass(b.highPass1, xi, k.a[kHighPass1L / 2], k.b[kHighPass1L / 2], n);
                const Lanes h2 = dropNaN(b.highPass2, bandHighPass(b.highPass2, h1, k.a[kHighPass2L / 2], k.b[kHighPass2L / 2]));
                const Lanes p = softness * h2;
                const Lanes ap = lanes::magnitude(p);
                b.envelope = b.envelope + (ap - b.envelope) * lanes::choose(ap > b.envelope, k.rise, k.fall);
                xi = p / (b.envelope + both(kEnvelopeFloor)) * highMakeup + (xi - h2);
            }
            x[i] = xi;
        }
    }
    state = b;
}

} // namespace

bool Glowmere2::controlTick(ChainRunningValues& now, double mixTarget)
{
    // A tick at rest has nothing to move, and what it would write back is
    // what it wrote then. The writes are read first, so a write that comes
    // after is seen by the next tick.
    const std::uint32_t writes = parameterWrites.load(std::memory_order_acquire);
    if (tickAtRest(mixTarget, writes))
        return false;
    TickCache& c = tickCache;
    bool moved = smoothTowards(saturationSmoothed, saturationNorm.load(kRelaxed));
    moved |= smoothTowards(highSoftnessSmoothed, highSoftnessNorm.load(kRelaxed));
    moved |= smoothTowards(highLevelSmoothed, highLevelNorm.load(kRelaxed));
    moved |= smoothTowards(lowLevelSmoothed, lowLevelNorm.load(kRelaxed));
    moved |= smoothTowards(lowWarmthSmoothed, lowWarmthNorm.load(kRelaxed));
    moved |= smoothTowards(inputSmoothed, inputNorm.load(kRelaxed));
    moved |= smoothTowards(outputSmoothed, outputNorm.load(kRelaxed));
    moved |= smoothTowards(now.mixNow, mixTarget);
    // Settled values need none of the powers and divisions again.
    const bool changed = moved || c.stale;
    if (changed)
        updateRunningValues(now);
    c.stale = false;
    c.resting = !changed;
    c.writes = writes;
    c.mixTarget = mixTarget;
    writeBackDerivedValues();
    return changed;
}

void Glowmere2::updateRunningValues(ChainRunningValues& now)
{
    TickCache& c = tickCache;
    ChainRunningValues& v = c.values;
    if (c.saturation != saturationSmoothed) {
        c.saturation = saturationSmoothed;
        v.driveNow = driveFromSaturation(saturationSmoothed);
        c.driveInverse = 1.0 / v.driveNow;
        const MakeupGains m = makeupGains(v.driveNow);
        v.makeup1Now = m.makeup1;
        v.makeup2Now = m.makeup2;
        v.makeup3Now = m.makeup3;
        v.makeup4Now = m.makeup4;
        v.makeup5Now = m.makeup5;
        v.makeup6Now = m.makeup6;
    }
    if (c.highSoftness != highSoftnessSmoothed || c.highLevel != highLevelSmoothed) {
        if (c.highSoftness != highSoftnessSmoothed) {
            c.highSoftness = highSoftnessSmoothed;
            v.softnessGainNow = std::pow(10.0, (highSoftnessSmoothed - 0.1) * 8.0);
        }
        if (c.highLevel != highLevelSmoothed) {
            c.highLevel = highLevelSmoothed;
            c.highLevelGain = levelGain(highLevelSmoothed);
        }
        v.highMakeupNow = (1.0 / v.softnessGainNow) * c.highLevelGain * 15.0;
    }
    if (c.lowLevel != lowLevelSmoothed || c.lowWarmth != lowWarmthSmoothed) {
        if (c.lowLevel != lowLevelSmoothed) {
            c.lowLevel = lowLevelSmoothed;
            c.lowLevelGain = levelGain(lowLevelSmoothed);
        }
        if (c.lowWarmth != lowWarmthSmoothed) {
            c.lowWarmth = lowWarmthSmoothed;
            const double w = lowWarmthSmoothed * lowWarmthSmoothed * 36.9 + 0.1;
            c.warmthScale = 10.0 / (std::pow(10.0, 0.65) * std::pow(w, 0.65));
            v.warmthDriveNow = 6.0 * w;
        }
        v.lowMakeupNow = c.warmthScale * c.lowLevelGain;
    }
    if (c.input != inputSmoothed) {
        c.input = inputSmoothed;
        v.inputGainNow = levelGain(inputSmoothed);
    }
    if (c.output != outputSmoothed) {
        c.output = outputSmoothed;
        v.outputGainNow = levelGain(outputSmoothed);
    }
    const double mix = now.mixNow;
    now = v;
    now.mixNow = mix;
}

void Glowmere2::writeBackDerivedValues()
{
    const ChainRunningValues& v = tickCache.values;
    // The derived values follow the smoothing, so that the bypass path and the
    // read-outs see the gains in force.
    drive.store(v.driveNow, kRelaxed);
    driveInverse.store(tickCache.driveInverse, kRelaxed);
    makeup1.store(v.makeup1Now, kRelaxed);
    makeup2.store(v.makeup2Now, kRelaxed);
    makeup3.store(v.makeup3Now, kRelaxed);
    makeup4.store(v.makeup4Now, kRelaxed);
    makeup5.store(v.makeup5Now, kRelaxed);
    makeup6.store(v.makeup6Now, kRelaxed);
    inputGain.store(v.inputGainNow, kRelaxed);
    outputGain.store(v.outputGainNow, kRelaxed);
}

template <typename Sample>
void Glowmere2::runBypass(const Sample* inL, const Sample* inR, Sample* outL, Sample* outR, int32_t frames)
{
    const Lanes gain = lanes::both(inputGain.load(kRelaxed));
    MeterBlock::Running meter = meters.block.running();
    for (int32_t i = 0; i < frames; ++i) {
        const Lanes y = lanes::load(inL, inR, i) * gain;
        meter.step(y);
        lanes::store(y, outL, outR, i);
    }
    meters.block.put(meter);
}

template <typename Sample>
void Glowmere2::runChain(const Sample* inL, const Sample* inR, Sample* outL, Sample* outR, int32_t frames)
{
    // Envelope and follower rates, the tap, and the settings latched for the block.
    const double hf = highFreqNorm.load(kRelaxed);
    const double warmthFall = 1.0 - lowWarmthNorm.load(kRelaxed);
    BlockSettings set;
    set.rise = lanes::both(0.1 * hf * hf + 0.015);
    set.fall = lanes::both(hf * hf * 0.03 + 0.005);
    set.lowFall = lanes::both(warmthFall * warmthFall * 0.43 + 0.07);
    const int tap = static_cast<int>(2.0 * prePostActive.load(kRelaxed) + 0.5);
    set.lowOn = lowOnActive.load(kRelaxed) >= 0.5;
    set.highOn = highOnActive.load(kRelaxed) >= 0.5;
    set.curve = static_cast<int>(shapeIndex.load(kRelaxed));
    const double mixTarget = mixSquared.load(kRelaxed);
    for (int i = 0; i < kNumBandFilters; i += 2) {
        set.a[i / 2] = lanes::pair(bandFilter[i].a.load(kRelaxed), bandFilter[i + 1].a.load(kRelaxed));
        set.b[i / 2] = lanes::pair(bandFilter[i].b.load(kRelaxed), bandFilter[i + 1].b.load(kRelaxed));
    }

    auto load = [this](int left) {
        return BandStateOf<Lanes>{lanes::pair(bandFilter[left].x1, bandFilter[left + 1].x1),
                                  lanes::pair(bandFilter[left].y1, bandFilter[left + 1].y1)};
    };
    BandLanes bands{load(kLowPass1L), load(kLowSatL), load(kLowPass2L), load(kHighPass1L), load(kHighPass2L),
                    lanes::pair(followers.lowFollowerL, followers.lowFollowerR),
                    lanes::pair(followers.highEnvelopeL, followers.highEnvelopeR)};
    Filter12 highPass[2] = {*driveHighPassL, *driveHighPassR};

    ChainRunningValues now = running;
    MeterBlock meter = meters.block;
    uint32_t s1 = noiseState1, s2 = noiseState2, s3 = noiseState3;
    // Every block ticks at its first sample.
    const int period = controlTickPeriod(getSampleRate());
    int tick = period;

    // The block runs in chunks. The ticks depend on no sample, so a chunk's
    // ticks run first, and the samples then take the running values of each
    // tick's segment. The input gain and the bands, when on, run in passes of
    // their own over the chunk; everything from the drive to the output runs
    // in one loop with both channels as lanes, so that the recursions of the
    // high-pass and the meters overlap the rest. One loop for each curve, so
    // that the curve's arithmetic sits inline.
    auto loop = [&]<int C, bool Driven>() {
        BandLanes b = bands;
        MeterBlock::Running m = meter.running();
        uint32_t n1 = s1, n2 = s2, n3 = s3;
        int t = tick;
        const bool clip = outSaturationOn.load(kRelaxed) != 0;
        const bool passThrough = highPass[0].isPassThrough() || highPass[1].isPassThrough();
        Filter12::PairRun hp{};
        if (!passThrough)
            hp = Filter12::beginPair(highPass[0], highPass[1]);

        double noise[kChunk];
        Lanes x[kChunk], dry[kChunk], filtered[kChunk], curved[kChunk];
        ChainRunningValues values[kChunk + 1];
        int segmentStart[kChunk + 2];
        Filter12::Coefs<Lanes> hpCoefs[kChunk];

        for (int32_t start = 0; start < frames; start += kChunk) {
            const int count = frames - start < kChunk ? static_cast<int>(frames - start) : kChunk;

            fillNoise(noise, count, n1, n2, n3);

            // The ticks fall on the samples where the count since the last
            // one reaches the period; segment s runs from segmentStart[s] on
            // with values[s].
            int segments = 1;
            segmentStart[0] = 0;
            values[0] = now;
            const int firstTick = t < period ? period - 1 - t : 0;
            int lastTick = -1;
            if (firstTick < count && tickAtRest(mixTarget, parameterWrites.load(std::memory_order_acquire))) {
                // Every tick of the chunk would find the same: none runs.
                lastTick = firstTick + (count - 1 - firstTick) / period * period;
            } else {
                for (int i = firstTick; i < count; i += period) {
                    // A tick that changes nothing (the settled case) starts no
                    // segment, so settled chunks run as one stretch.
                    if (controlTick(now, mixTarget)) {
                        if (i > 0)
                            segmentStart[segments++] = i;
                        values[segments - 1] = now;
                    }
                    lastTick = i;
                }
            }
            t = lastTick < 0 ? t + count : count - 1 - lastTick;
            segmentStart[segments] = count;

            // Input gain, with the noise that keeps every recursion below off the subnormals.
            for (int s = 0; s < segments; ++s) {
                const Lanes gain = lanes::both(values[s].inputGainNow);
                for (int i = segmentStart[s]; i < segmentStart[s + 1]; ++i)
                    x[i] = dry[i] = lanes::load(inL + start, inR + start, i) * gain + lanes::both(noise[i]);
            }

            if (set.lowOn && set.highOn)
                runBands<true, true>(b, set, x, noise, values, segmentStart, segments);
            else if (set.lowOn)
                runBands<true, false>(b, set, x, noise, values, segmentStart, segments);
            else if (set.highOn)
                runBands<false, true>(b, set, x, noise, values, segmentStart, segments);

            // The high-pass's coefficients for the chunk, known before it runs.
            const int coefMask = passThrough ? 0 : hp.plan(hpCoefs, count);

            // Drive and the high-pass, then the curve, then mix, output gain,
            // clipper, meters and the output. A curve with a library call has
            // a pass of its own, so that the call does not cost the loop its
            // registers.
            const int tapHere = tap;
            auto toCurve = [&](int i, const LaneValues& g) __attribute__((always_inline)) {
                const Lanes driven = x[i] * g.drive;
                if (passThrough)
                    return Lanes{highPass[0].process1(driven[0]), highPass[1].process1(driven[1])};
                return hp.stepWith(hpCoefs[i & coefMask], driven);
            };
            auto fromCurve = [&](int i, const LaneValues& g, Lanes f, Lanes c) __attribute__((always_inline)) {
                const Lanes d = dry[i];
                Lanes out = ((c - d) * g.mix + d) * g.outputGain;
                if (clip)
                    out = outputClip(out);
                if (tapHere == kTapInput)
                    m.step(d);
                else if (tapHere == kTapDrive)
                    m.step(f);
                else if (tapHere == kTapOutput)
                    m.step(out);
                lanes::store(out, outL + start, outR + start, i);
            };
            for (int s = 0; s < segments; ++s) {
                const LaneValues g(values[s], Driven);
                const int end = segmentStart[s + 1];
                if constexpr (hasPackedCurve(C)) {
                    for (int i = segmentStart[s]; i < end; ++i) {
                        const Lanes f = toCurve(i, g);
                        fromCurve(i, g, f, saturateCurve<C>(g.makeups, f));
                    }
                } else {
                    for (int i = segmentStart[s]; i < end; ++i)
                        filtered[i] = toCurve(i, g);
                    for (int i = segmentStart[s]; i < end; ++i)
                        curved[i] = saturateCurve<C>(g.makeups, filtered[i]);
                    for (int i = segmentStart[s]; i < end; ++i)
                        fromCurve(i, g, filtered[i], curved[i]);
                }
            }
            if (!passThrough)
                hp.endPlan(hpCoefs, coefMask, count);
        }
        if (!passThrough)
            Filter12::endPair(hp, highPass[0], highPass[1]);
        bands = b;
        meter.put(m);
        s1 = n1;
        s2 = n2;
        s3 = n3;
    };
    switch (set.curve) {
    case kCurveNone: loop.template operator()<kCurveNone, false>(); break;
    case kCurveValve1: loop.template operator()<kCurveValve1, true>(); break;
    case kCurveValve2: loop.template operator()<kCurveValve2, true>(); break;
    case kCurveValve3: loop.template operator()<kCurveValve3, true>(); break;
    case kCurveTape1: loop.template operator()<kCurveTape1, true>(); break;
    case kCurveTape2: loop.template operator()<kCurveTape2, true>(); break;
    case kCurveTape3: loop.template operator()<kCurveTape3, true>(); break;
    case kCurveDigital: loop.template operator()<kCurveDigital, true>(); break;
    default: loop.template operator()<kCurveNone, true>(); break;
    }

    running = now;
    meters.block = meter;
    noiseState1 = s1;
    noiseState2 = s2;
    noiseState3 = s3;
    auto store = [this](int left, const BandStateOf<Lanes>& s) {
        bandFilter[left].x1 = s.x1[0];
        bandFilter[left + 1].x1 = s.x1[1];
        bandFilter[left].y1 = s.y1[0];
        bandFilter[left + 1].y1 = s.y1[1];
    };
    store(kLowPass1L, bands.lowPass1);
    store(kLowSatL, bands.lowSat);
    store(kLowPass2L, bands.lowPass2);
    store(kHighPass1L, bands.highPass1);
    store(kHighPass2L, bands.highPass2);
    followers.lowFollowerL = bands.follower[0];
    followers.lowFollowerR = bands.follower[1];
    followers.highEnvelopeL = bands.envelope[0];
    followers.highEnvelopeR = bands.envelope[1];
    *driveHighPassL = highPass[0];
    *driveHighPassR = highPass[1];
}

void Glowmere2::recoverRunaways()
{
    for (BF& f : bandFilter) {
        f.x1 = zeroIfRunaway(f.x1);
        f.y1 = zeroIfRunaway(f.y1);
    }
    for (double* v : {&followers.lowFollowerL, &followers.lowFollowerR, &followers.highEnvelopeL,
                      &followers.highEnvelopeR})
        *v = zeroIfRunaway(*v);
    driveHighPassL->clearIfBeyond(kRunawayLevel);
    driveHighPassR->clearIfBeyond(kRunawayLevel);
}

template <typename Sample>
void Glowmere2::process(Sample** inputs, Sample** outputs, VstInt32 sampleFrames)
{
    if (!isComplete())
        return;
    // The host is asked about its pins before the lock is taken, so that a host
    // answering under a lock of its own cannot meet ours.
    const bool rightInConnected = isInputConnected(1);
    const bool rightOutConnected = isOutputConnected(1);
    XPlatLockMutex(effectLock, 0);

    // A negative count is no block at all; the meters still see one, empty.
    int32_t frames = sampleFrames > 0 ? sampleFrames : 0;
    const Sample* inL = inputs ? inputs[0] : nullptr;
    Sample* outL = outputs ? outputs[0] : nullptr;
    if (!inL || !outL)
        frames = 0;
    // The right channel falls back to the left one unless its pin is connected,
    // the layout is stereo and the host gave a buffer.
    const Sample* inR = inL;
    if (rightInConnected && inputStereo.load(kRelaxed) && inputs && inputs[1])
        inR = inputs[1];
    Sample* outR = outL;
    if (rightOutConnected && outputStereo.load(kRelaxed) && outputs && outputs[1])
        outR = outputs[1];

    meters.beginBlock(getSampleRate(), frames);
    if (static_cast<int>(processNorm.load(kRelaxed) + 0.5) == 0)
        runBypass(inL, inR, outL, outR, frames);
    else
        runChain(inL, inR, outL, outR, frames);
    meters.endBlock(getSampleRate(), frames);
    recoverRunaways();
    XPlatUnlockMutex(effectLock);
}

void Glowmere2::processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames)
{
    process(inputs, outputs, sampleFrames);
}

void Glowmere2::processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames)
{
    process(inputs, outputs, sampleFrames);
}

// --- parameters -------------------------------------------------------------------

namespace {

template <typename T>
T get(const std::atomic<T>& field)
{
    return field.load(std::memory_order_relaxed);
}

template <typename T>
void put(std::atomic<T>& field, T value)
{
    field.store(value, std::memory_order_relaxed);
}

// The host shows the parameters under these names and unit labels; a label's
// spaces are part of it and keep the host's columns apart.
struct ParameterText
{
    const char* name;
    const char* label;
};
constexpr ParameterText kParameterTexts[] = {
    {"process", "         "},
    {"input", " dB   "},
    {"mix", "         "},
    {"output", " dB   "},
    {"saturation", " %     "},
    {"shape", "       "},
    {"lowOn", "         "},
    {"lowFreq", " Hz   "},
    {"lowWarmth", " %    "},
    {"lowLevel", " dB   "},
    {"highOn", "         "},
    {"highFreq", " Hz    "},
    {"highSoftness", " %    "},
    {"highLevel", " dB   "},
    {"outSaturation", " "},
    {"pre/post", "         "},
};
constexpr int kNumNamedParams = static_cast<int>(std::size(kParameterTexts));
constexpr ParameterText kBiasText = {"bias", " "};
constexpr ParameterText kParam32Text = {"", "         "};
constexpr ParameterText kNoParameterText = {"", ""};

const ParameterText& parameterText(VstInt32 index)
{
    if (index >= 0 && index < kNumNamedParams)
        return kParameterTexts[index];
    if (index == kBiasParam)
        return kBiasText;
    if (index == kParam32)
        return kParam32Text;
    return kNoParameterText;
}

// Every text the effect gives its host is at most as long as the longest name;
// hosts give at least that room, more than the 8 bytes the format once promised.
constexpr VstInt32 kHostTextLen = 13;
static_assert(sizeof "outSaturation" == kHostTextLen + 1);

// Index of each parameter, as the host and the editor count them.
enum ParameterIndex : VstInt32
{
    kProcess, kInput, kMix, kOutput, kSaturation, kShape, kLowOn, kLowFreq,
    kLowWarmth, kLowLevel, kHighOn, kHighFreq, kHighSoftness, kHighLevel, kOutSaturation, kPrePost,
};

// The level parameters span -12 to +12 in the host's 6 dB per doubling.
double levelGain(double norm)
{
    return std::pow(10.0, (norm - 0.5) * 1.2);
}

double lowCornerHz(double norm)
{
    return norm * norm * 450.0 + 50.0;
}

double highCornerHz(double norm)
{
    return norm * norm * 10000.0 + 2000.0;
}

// The low band's saturator is followed by a low-pass this far above the corner.
constexpr double kPostSaturatorCornerRatio = 1.9;

// The shape's range spans the curves from "none" to "digital".
constexpr double kShapeSteps = kCurveDigital;

// Switches read on from the middle of their range.
int roundedHalfUp(double value)
{
    return static_cast<int>(value + 0.5);
}

// Where the host's text of the selector changes; the meters and the plain value
// change at other points in between (0.25 and 0.75), agreeing at 0, 0.5 and 1.
constexpr double kPrePostDriveText = 0.3333;
constexpr double kPrePostOutText = 0.667;

const char* onOff(bool on)
{
    return on ? "on" : "off";
}

} // namespace

void Glowmere2::setParameter(VstInt32 index, float value)
{
    // A NaN would pass both comparisons of the clamp and reach the targets, the
    // bank and the integer conversions; it counts as 0.
    if (std::isnan(value))
        value = 0.0f;
    value = std::clamp(value, 0.0f, 1.0f);
    const float sampleRate = static_cast<float>(effectSampleRate.load(kRelaxed));
    const double v = value;

    switch (index) {
    case kProcess:
        put(processNorm, v);
        put(processActive, v);
        break;
    case kInput:
        put(inputNorm, v);
        put(inputGain, levelGain(v));
        break;
    case kMix:
        put(mixNorm, v);
        put(mixSquared, v * v);
        break;
    case kOutput:
        put(outputNorm, v);
        put(outputGain, levelGain(v));
        break;
    case kSaturation: {
        put(saturationNorm, v);
        const double d = driveFromSaturation(v);
        put(drive, d);
        put(driveInverse, 1.0 / d);
        const MakeupGains gains = makeupGainsOnParameterChange(d);
        put(makeup1, gains.makeup1);
        put(makeup2, gains.makeup2);
        put(makeup3, gains.makeup3);
        put(makeup4, gains.makeup4);
        put(makeup5, gains.makeup5);
        put(makeup6, gains.makeup6);
        put(makeup7, 1.0);
        break;
    }
    case kShape:
        put(shapeNorm, v);
        put(shapeIndex, static_cast<double>(roundedHalfUp(v * kShapeSteps)));
        break;
    case kLowOn:
        put(lowOnNorm, v);
        put(lowOnActive, v);
        break;
    case kLowFreq: {
        put(lowFreqNorm, v);
        const double hz = lowCornerHz(v);
        put(lowFreqHz, hz);
        setLowBandCoefficients(hz, sampleRate);
        break;
    }
    case kLowWarmth:
        put(lowWarmthNorm, v);
        break;
    case kLowLevel:
        put(lowLevelNorm, v);
        break;
    case kHighOn:
        put(highOnNorm, v);
        put(highOnActive, v);
        break;
    case kHighFreq: {
        put(highFreqNorm, v);
        const double hz = highCornerHz(v);
        put(highFreqHz, hz);
        setHighBandCoefficients(hz, sampleRate);
        put(highFreqInverse, 1.0 / hz);
        break;
    }
    case kHighSoftness:
        put(highSoftnessNorm, v);
        break;
    case kHighLevel:
        put(highLevelNorm, v);
        break;
    case kOutSaturation:
        put(outSaturationNorm, v);
        put(outSaturationActive, v);
        put(outSaturationOn, static_cast<int32_t>(roundedHalfUp(v)));
        break;
    case kPrePost:
        put(prePostNorm, v);
        put(prePostActive, v);
        break;
    case kBiasParam:
        put(biasNorm, v);
        put(biasValue, v + v - 1.0);
        break;
    case kParam32:
        put(param32Norm, v);
        put(param32Active, v);
        break;
    default:
        if (index >= kFirstReservedParam && index < kFirstReservedParam + kNumReservedParams)
            put(reservedValues[index - kFirstReservedParam], value);
        break;
    }

    parameterWrites.fetch_add(1, std::memory_order_release);
    CPresetSystemEffect::setParameter(index, value);
    if (CEditorHooks* hooks = editorHooks())
        hooks->setParameter(index, value);
}

void Glowmere2::setLowBandCoefficients(double cornerHz, float sampleRate)
{
    const float corner = cornerBelowNyquist(static_cast<float>(cornerHz), sampleRate);
    const float postSaturatorCorner =
        cornerBelowNyquist(static_cast<float>(kPostSaturatorCornerRatio * cornerHz), sampleRate);
    for (int i : {0, 1, 4, 5})
        LPFInit(&bandFilter[i], corner, sampleRate);
    for (int i : {2, 3})
        LPFInit(&bandFilter[i], postSaturatorCorner, sampleRate);
}

void Glowmere2::setHighBandCoefficients(double cornerHz, float sampleRate)
{
    const float corner = cornerBelowNyquist(static_cast<float>(cornerHz), sampleRate);
    for (int i : {6, 7, 8, 9})
        HPFInit(&bandFilter[i], corner, sampleRate);
}

float Glowmere2::getParameter(VstInt32 index)
{
    double value = 0.0;
    switch (index) {
    case kProcess: value = get(processNorm); break;
    case kInput: value = get(inputNorm); break;
    case kMix: value = get(mixNorm); break;
    case kOutput: value = get(outputNorm); break;
    case kSaturation: value = get(saturationNorm); break;
    case kShape: value = get(shapeNorm); break;
    case kLowOn: value = get(lowOnNorm); break;
    case kLowFreq: value = get(lowFreqNorm); break;
    case kLowWarmth: value = get(lowWarmthNorm); break;
    case kLowLevel: value = get(lowLevelNorm); break;
    case kHighOn: value = get(highOnNorm); break;
    case kHighFreq: value = get(highFreqNorm); break;
    case kHighSoftness: value = get(highSoftnessNorm); break;
    case kHighLevel: value = get(highLevelNorm); break;
    case kOutSaturation: value = get(outSaturationNorm); break;
    case kPrePost: value = get(prePostNorm); break;
    case kBiasParam: value = get(biasNorm); break;
    case kParam32: value = get(param32Norm); break;
    default:
        if (index >= kFirstReservedParam && index < kFirstReservedParam + kNumReservedParams)
            value = get(reservedValues[index - kFirstReservedParam]);
        break;
    }
    return std::clamp(static_cast<float>(value), 0.0f, 1.0f);
}

float Glowmere2::getParameterValue(long index)
{
    double value = 0.0;
    switch (index) {
    case kProcess: value = roundedHalfUp(get(processNorm)); break;
    case kLowOn: value = roundedHalfUp(get(lowOnNorm)); break;
    case kHighOn: value = roundedHalfUp(get(highOnNorm)); break;
    case kInput: value = levelGain(get(inputNorm)); break;
    case kOutput: value = levelGain(get(outputNorm)); break;
    case kLowLevel: value = levelGain(get(lowLevelNorm)); break;
    case kHighLevel: value = levelGain(get(highLevelNorm)); break;
    case kMix: {
        const double mix = get(mixNorm);
        value = mix * mix;
        break;
    }
    case kSaturation: value = driveFromSaturation(get(saturationNorm)); break;
    case kShape: value = get(shapeIndex); break;
    case kLowFreq: value = get(lowFreqHz); break;
    case kLowWarmth: {
        const double warmth = get(lowWarmthNorm);
        value = warmth * warmth * 36.9 + 0.1;
        break;
    }
    case kHighFreq: value = get(highFreqHz); break;
    case kHighSoftness: value = std::pow(10.0, (get(highSoftnessNorm) - 0.1) * 8.0); break;
    case kOutSaturation: value = get(outSaturationOn); break;
    case kPrePost: value = roundedHalfUp(2.0 * get(prePostNorm)) * 0.5; break;
    case kBiasParam: value = get(biasValue); break;
    case kParam32: value = get(param32Active); break;
    default: break;
    }
    return static_cast<float>(value);
}

void Glowmere2::getParameterLabel(VstInt32 index, char* label)
{
    vstCopyString(label, parameterText(index).label, kHostTextLen);
}

void Glowmere2::getParameterName(VstInt32 index, char* text)
{
    vstCopyString(text, parameterText(index).name, kHostTextLen);
}

void Glowmere2::getParameterDisplay(VstInt32 index, char* text)
{
    char display[kValueTextSize] = {};
    const auto percent = [&display](const std::atomic<double>& norm) {
        float2string2(static_cast<float>(100.0 * get(norm)), 0, display, sizeof display);
    };
    const auto level = [&display](double gain) {
        dB2string2(static_cast<float>(gain), 1, display, sizeof display);
    };
    const auto hertz = [&display](const std::atomic<double>& hz) {
        float2string2(static_cast<float>(get(hz)), 0, display, sizeof display);
    };
    const auto show = [&display](const char* s) { vstCopyString(display, s, kHostTextLen); };

    switch (index) {
    case kProcess: show(onOff(get(processActive) >= 0.5)); break;
    case kLowOn: show(onOff(get(lowOnActive) >= 0.5)); break;
    case kHighOn: show(onOff(get(highOnActive) >= 0.5)); break;
    case kOutSaturation: show(onOff(get(outSaturationOn) != 0)); break;
    case kInput: level(levelGain(get(inputNorm))); break;
    case kLowLevel: level(levelGain(get(lowLevelNorm))); break;
    case kHighLevel: level(levelGain(get(highLevelNorm))); break;
    // The gain in force, which follows the smoothing while audio runs.
    case kOutput: level(get(outputGain)); break;
    case kMix: percent(mixNorm); break;
    case kSaturation: percent(saturationNorm); break;
    case kLowWarmth: percent(lowWarmthNorm); break;
    case kHighSoftness: percent(highSoftnessNorm); break;
    case kShape: shapeStringConvert(static_cast<float>(get(shapeIndex)), display, sizeof display); break;
    case kLowFreq: hertz(lowFreqHz); break;
    case kHighFreq: hertz(highFreqHz); break;
    case kPrePost: {
        const double prePost = get(prePostActive);
        show(prePost < kPrePostDriveText ? "in" : prePost < kPrePostOutText ? "drv" : "out");
        break;
    }
    case kBiasParam:
        float2string2(static_cast<float>(get(biasValue)), 2, display, sizeof display);
        break;
    default: break;
    }
    vstCopyString(text, display, kHostTextLen);
}

bool Glowmere2::getParameterProperties(VstInt32 index, VstParameterProperties* properties)
{
    if (!properties)
        return false;
    VstInt32 flags = 0;
    float step = 0.0f;
    switch (index) {
    case kProcess:
    case kLowOn:
    case kHighOn:
    case kOutSaturation:
        flags = kVstParameterIsSwitch | kVstParameterUsesFloatStep;
        step = 1.0f;
        break;
    case kPrePost:
        flags = kVstParameterUsesFloatStep;
        step = 0.5f;
        break;
    default:
        return false;
    }
    properties->flags = flags;
    properties->stepFloat = step;
    properties->smallStepFloat = step;
    properties->largeStepFloat = step;
    char name[kVstMaxLabelLen] = {};
    getParameterName(index, name);
    name[kVstMaxLabelLen - 1] = 0;
    vstCopyString(properties->label, name, kVstMaxLabelLen - 1);
    vstCopyString(properties->shortLabel, name, kVstMaxShortLabelLen - 1);
    return true;
}

// --- presets ----------------------------------------------------------------------

static_assert(kNumPresets == kFactoryPresetCount);

void Glowmere2::initPresets()
{
    presetstruct* bank = getPresetBank();
    if (!bank)
        return;
    for (int slot = 0; slot < kNumPresets; ++slot)
        fillFactoryPreset(slot, bank[slot].name, bank[slot].values);
}

// --- pins and channel layouts -------------------------------------------------------

bool Glowmere2::getInputProperties(VstInt32 index, VstPinProperties* properties)
{
    return fillPin(index, properties, "Qeb Glowmere %1d In");
}

bool Glowmere2::getOutputProperties(VstInt32 index, VstPinProperties* properties)
{
    return fillPin(index, properties, "Qeb Glowmere %1d Out");
}

bool Glowmere2::setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output)
{
    const VstInt32 ins = input ? input->numChannels : 0;
    const VstInt32 outs = output ? output->numChannels : 0;
    const bool supported = (ins == 1 && outs == 1) || (ins == 1 && outs == 2) || (ins == 2 && outs == 2);
    inputStereo.store(!supported || ins == 2, std::memory_order_relaxed);
    outputStereo.store(!supported || outs == 2, std::memory_order_relaxed);
    return supported;
}

// --- identity -----------------------------------------------------------------------

bool Glowmere2::getEffectName(char* name)
{
    vstCopyString(name, kEffectName, kVstMaxEffectNameLen);
    return true;
}

bool Glowmere2::getVendorString(char* text)
{
    vstCopyString(text, kVendorString, kVstMaxVendorStrLen);
    return true;
}

bool Glowmere2::getProductString(char* text)
{
    vstCopyString(text, kProductString, kVstMaxProductStrLen);
    return true;
}

VstInt32 Glowmere2::canDo(char* text)
{
    if (!text)
        return 0;
    for (const char* capability : kCanDo)
        if (std::strcmp(text, capability) == 0)
            return 1;
    return 0;
}

// --- own additions --------------------------------------------------------------------

double Glowmere2::getLatencyms()
{
    const double rate = getSampleRate();
    if (!trustedRate(rate))
        return 0.0;
    return getLatency() / rate;
}

float Glowmere2::getVu()
{
    const float value = static_cast<float>(vuValue);
    vuValue = 0.0;
    return value;
}

double Glowmere2::getVURefSetup() { return readMeterSetting(kVuReference); }
double Glowmere2::getVUTimeConstSetup() { return readMeterSetting(kVuTimeConst); }
double Glowmere2::getPPMReleaseSetup() { return readMeterSetting(kPpmRelease); }
double Glowmere2::getPPMHoldSetup() { return readMeterSetting(kPpmHold); }
void Glowmere2::setVURefSetup(double value) { writeMeterSetting(kVuReference, value); }
void Glowmere2::setVUTimeConstSetup(double value) { writeMeterSetting(kVuTimeConst, value); }
void Glowmere2::setPPMReleaseSetup(double value) { writeMeterSetting(kPpmRelease, value); }
void Glowmere2::setPPMHoldSetup(double value) { writeMeterSetting(kPpmHold, value); }

// --- entry ----------------------------------------------------------------------------

AudioEffect* createEffectInstance(audioMasterCallback host, const Glowmere2Parts& parts)
{
    if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    // Nothing may escape towards a host written in C: no memory is no effect.
    try {
        auto* effect = new Glowmere2(host, parts);
        if (!effect->isComplete()) {
            delete effect;
            return nullptr;
        }
        return effect;
    } catch (...) {
        return nullptr;
    }
}
