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

// The nearest whole step, halves up: the "process" switch, the clipper, the
// shape's curve and the selector's positions.
int roundedHalfUp(double value)
{
    return static_cast<int>(value + 0.5);
}

// The band switches and their texts read on from the middle of the range.
bool switchedOn(double value)
{
    return value >= 0.5;
}

// The selector's position 0, 1 or 2 (the meter tap: input, drive, output).
int prePostPosition(double value)
{
    return roundedHalfUp(2.0 * value);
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

    settleSampleRate();
    const double rate = effectSampleRate.load(kRelaxed);

    // Unusable answers (a latency above the rate, a block size of none or above
    // 2^20) are weeded out by the lead rule.
    const VstInt32 latency = getOutputLatency();
    const VstInt32 block = updateBlockSize();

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
    snapToTargets(mixSquared.load(kRelaxed));
    XPlatUnlockMutex(effectLock);
}

void Glowmere2::snapToTargets(double mixTarget)
{
    smoothing().snap();
    running.mixNow = mixTarget;
    running.inputGainNow = inputGain.load(kRelaxed);
    running.driveNow = drive.load(kRelaxed);
    running.makeup1Now = makeup1.load(kRelaxed);
    running.makeup2Now = makeup2.load(kRelaxed);
    running.makeup3Now = makeup3.load(kRelaxed);
    running.makeup4Now = makeup4.load(kRelaxed);
    running.makeup5Now = makeup5.load(kRelaxed);
    running.makeup6Now = makeup6.load(kRelaxed);
    running.outputGainNow = outputGain.load(kRelaxed);
    ticker.reset();
}

// --- processing -----------------------------------------------------------------

ChainSmoothing Glowmere2::smoothing()
{
    return {{saturationSmoothed, saturationNorm}, {highSoftnessSmoothed, highSoftnessNorm},
            {highLevelSmoothed, highLevelNorm},   {lowLevelSmoothed, lowLevelNorm},
            {lowWarmthSmoothed, lowWarmthNorm},   {inputSmoothed, inputNorm},
            {outputSmoothed, outputNorm}};
}

TickWriteBack Glowmere2::tickWriteBack()
{
    return {drive, driveInverse, makeup1, makeup2, makeup3, makeup4, makeup5, makeup6, inputGain, outputGain};
}

ChainSettings Glowmere2::latchChainSettings()
{
    ChainSettings set;
    // Envelope and follower rates from the targets.
    const double hf = highFreqNorm.load(kRelaxed);
    const double warmthFall = 1.0 - lowWarmthNorm.load(kRelaxed);
    set.rise = lanes::both(0.1 * hf * hf + 0.015);
    set.fall = lanes::both(hf * hf * 0.03 + 0.005);
    set.lowFall = lanes::both(warmthFall * warmthFall * 0.43 + 0.07);
    set.tap = prePostPosition(prePostActive.load(kRelaxed));
    set.lowOn = switchedOn(lowOnActive.load(kRelaxed));
    set.highOn = switchedOn(highOnActive.load(kRelaxed));
    set.curve = static_cast<int>(shapeIndex.load(kRelaxed));
    set.clip = outSaturationOn.load(kRelaxed) != 0;
    set.tickPeriod = controlTickPeriod(getSampleRate());
    for (int stage = 0; stage < kNumBandStages; ++stage) {
        const BF& left = bandFilter[bandRecord(stage, kLeft)];
        const BF& right = bandFilter[bandRecord(stage, kRight)];
        set.a[stage] = lanes::pair(left.a.load(kRelaxed), right.a.load(kRelaxed));
        set.b[stage] = lanes::pair(left.b.load(kRelaxed), right.b.load(kRelaxed));
    }
    return set;
}

// The kernel keeps its state in registers and locals for the block and never
// has to reload it past a store to an output buffer that might alias it.
ChainState Glowmere2::loadChainState() const
{
    ChainState state{{},
                     lanes::pair(followers.lowFollowerL, followers.lowFollowerR),
                     lanes::pair(followers.highEnvelopeL, followers.highEnvelopeR),
                     {*driveHighPassL, *driveHighPassR},
                     running,
                     meters.block,
                     noiseState1,
                     noiseState2,
                     noiseState3};
    for (int stage = 0; stage < kNumBandStages; ++stage) {
        const BF& left = bandFilter[bandRecord(stage, kLeft)];
        const BF& right = bandFilter[bandRecord(stage, kRight)];
        state.band[stage] = {lanes::pair(left.x1, right.x1), lanes::pair(left.y1, right.y1)};
    }
    return state;
}

void Glowmere2::storeChainState(const ChainState& state)
{
    for (int stage = 0; stage < kNumBandStages; ++stage) {
        for (int channel : {kLeft, kRight}) {
            BF& record = bandFilter[bandRecord(stage, channel)];
            record.x1 = state.band[stage].x1[channel];
            record.y1 = state.band[stage].y1[channel];
        }
    }
    followers.lowFollowerL = state.lowFollower[kLeft];
    followers.lowFollowerR = state.lowFollower[kRight];
    followers.highEnvelopeL = state.highEnvelope[kLeft];
    followers.highEnvelopeR = state.highEnvelope[kRight];
    *driveHighPassL = state.highPass[kLeft];
    *driveHighPassR = state.highPass[kRight];
    running = state.running;
    meters.block = state.meter;
    noiseState1 = state.noise1;
    noiseState2 = state.noise2;
    noiseState3 = state.noise3;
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
    const ChainSettings settings = latchChainSettings();
    const double mixTarget = mixSquared.load(kRelaxed);
    const FreshStages fresh = stageBreaks.running(settings.lowOn, settings.highOn, frames,
                                                  stageFreshAfterFrames(effectSampleRate.load(kRelaxed)));
    // What was set while the chain stood still is in force at once, as after
    // resume: a glide from the stale values would be the stale past again.
    if (fresh.chain)
        snapToTargets(mixTarget);
    const ChainSmoothing smoothed = smoothing();
    const TickWriteBack writeBack = tickWriteBack();
    ChainTicks ticks{ticker, smoothed, writeBack, parameterWrites, mixTarget};
    ChainState state = loadChainState();
    startFresh(state, fresh);
    runChainBlock(state, settings, ticks, ChainBuffers<Sample>{inL, inR, outL, outR, frames});
    storeChainState(state);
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
    if (roundedHalfUp(processNorm.load(kRelaxed)) == 0) {
        runBypass(inL, inR, outL, outR, frames);
        stageBreaks.bypassed(frames);
    } else {
        runChain(inL, inR, outL, outR, frames);
    }
    meters.endBlock(getSampleRate(), frames);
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

// Every text the effect gives its host is at most as long as the longest name;
// hosts give at least that room, more than the 8 bytes the format once promised.
constexpr VstInt32 kHostTextLen = 13;
static_assert(sizeof "outSaturation" == kHostTextLen + 1);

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

// Where the host's text of the selector changes; the meters and the plain value
// change at other points in between (0.25 and 0.75), agreeing at 0, 0.5 and 1.
constexpr double kPrePostDriveText = 0.3333;
constexpr double kPrePostOutText = 0.667;

const char* onOff(bool on)
{
    return on ? "on" : "off";
}

using Field = std::atomic<double> Glowmere2::*;

// The host's value text of a parameter, from its display field.
enum class Display {
    kNone,     // ""
    kOnOff,    // "on" from 0.5 on
    kClipper,  // "on" when the output clipper is on
    kLevel,    // the gain of a normalised level, in dB
    kGain,     // a gain in force, in dB
    kPercent,  // 0 to 100
    kShape,    // the curve's name
    kHertz,    // whole hertz
    kPrePost,  // "in", "drv" or "out"
    kBias,     // -1.00 to 1.00
};

// The editor's plain value of a parameter, from its plain field.
enum class Plain {
    kNone,      // 0
    kSwitch,    // 0 or 1
    kLevel,     // the linear gain of a normalised level
    kSquare,    // the mix's wet share
    kDrive,     // 1..32
    kWarmth,    // 0.1..37
    kSoftness,  // the high band's detector gain
    kClipper,   // 0 or 1, as the clipper runs
    kSelector,  // 0, 0.5 or 1
    kField,     // the field as it stands
};

// What the host and the editor read of each parameter: name and unit label
// (a label's spaces are part of it and keep the host's columns apart), the
// normalised value, the value text, the plain value and the switch and step
// properties (flags 0: none).
struct ParameterFacts
{
    const char* name;
    const char* label;
    Field norm;
    Display display;
    Field displayField;
    Plain plain;
    Field plainField;
    VstInt32 flags;
    float step;
};

constexpr VstInt32 kSwitch = kVstParameterIsSwitch | kVstParameterUsesFloatStep;
constexpr VstInt32 kStepped = kVstParameterUsesFloatStep;

using G = Glowmere2;
constexpr ParameterFacts kParameterFacts[kNumNamedParams] = {
    {"process", "         ", &G::processNorm, Display::kOnOff, &G::processActive, Plain::kSwitch, &G::processNorm, kSwitch, 1.0f},
    {"input", " dB   ", &G::inputNorm, Display::kLevel, &G::inputNorm, Plain::kLevel, &G::inputNorm, 0, 0.0f},
    {"mix", "         ", &G::mixNorm, Display::kPercent, &G::mixNorm, Plain::kSquare, &G::mixNorm, 0, 0.0f},
    // The gain in force, which follows the smoothing while audio runs.
    {"output", " dB   ", &G::outputNorm, Display::kGain, &G::outputGain, Plain::kLevel, &G::outputNorm, 0, 0.0f},
    {"saturation", " %     ", &G::saturationNorm, Display::kPercent, &G::saturationNorm, Plain::kDrive, &G::saturationNorm, 0, 0.0f},
    {"shape", "       ", &G::shapeNorm, Display::kShape, &G::shapeIndex, Plain::kField, &G::shapeIndex, 0, 0.0f},
    {"lowOn", "         ", &G::lowOnNorm, Display::kOnOff, &G::lowOnActive, Plain::kSwitch, &G::lowOnNorm, kSwitch, 1.0f},
    {"lowFreq", " Hz   ", &G::lowFreqNorm, Display::kHertz, &G::lowFreqHz, Plain::kField, &G::lowFreqHz, 0, 0.0f},
    {"lowWarmth", " %    ", &G::lowWarmthNorm, Display::kPercent, &G::lowWarmthNorm, Plain::kWarmth, &G::lowWarmthNorm, 0, 0.0f},
    {"lowLevel", " dB   ", &G::lowLevelNorm, Display::kLevel, &G::lowLevelNorm, Plain::kLevel, &G::lowLevelNorm, 0, 0.0f},
    {"highOn", "         ", &G::highOnNorm, Display::kOnOff, &G::highOnActive, Plain::kSwitch, &G::highOnNorm, kSwitch, 1.0f},
    {"highFreq", " Hz    ", &G::highFreqNorm, Display::kHertz, &G::highFreqHz, Plain::kField, &G::highFreqHz, 0, 0.0f},
    {"highSoftness", " %    ", &G::highSoftnessNorm, Display::kPercent, &G::highSoftnessNorm, Plain::kSoftness, &G::highSoftnessNorm, 0, 0.0f},
    {"highLevel", " dB   ", &G::highLevelNorm, Display::kLevel, &G::highLevelNorm, Plain::kLevel, &G::highLevelNorm, 0, 0.0f},
    {"outSaturation", " ", &G::outSaturationNorm, Display::kClipper, nullptr, Plain::kClipper, nullptr, kSwitch, 1.0f},
    {"pre/post", "         ", &G::prePostNorm, Display::kPrePost, &G::prePostActive, Plain::kSelector, &G::prePostNorm, kStepped, 0.5f},
};
constexpr ParameterFacts kBiasFacts = {"bias", " ", &G::biasNorm, Display::kBias, &G::biasValue, Plain::kField, &G::biasValue, 0, 0.0f};
constexpr ParameterFacts kParam32Facts = {"", "         ", &G::param32Norm, Display::kNone, nullptr, Plain::kField, &G::param32Active, 0, 0.0f};
// The reserved parameters and every index that is no parameter; the reserved
// ones have their values apart.
constexpr ParameterFacts kNoFacts = {"", "", nullptr, Display::kNone, nullptr, Plain::kNone, nullptr, 0, 0.0f};

const ParameterFacts& parameterFacts(VstInt32 index)
{
    if (index >= 0 && index < kNumNamedParams)
        return kParameterFacts[index];
    if (index == kBiasParam)
        return kBiasFacts;
    if (index == kParam32)
        return kParam32Facts;
    return kNoFacts;
}

bool isReserved(VstInt32 index)
{
    return index >= kFirstReservedParam && index < kFirstReservedParam + kNumReservedParams;
}

} // namespace

void Glowmere2::setParameter(VstInt32 index, float value)
{
    // A NaN would otherwise reach the targets, the bank and the integer
    // conversions.
    value = storedParameterValue(value);
    const float sampleRate = static_cast<float>(effectSampleRate.load(kRelaxed));
    const double v = value;

    switch (index) {
    case kProcessParam:
        put(processNorm, v);
        put(processActive, v);
        break;
    case kInputParam:
        put(inputNorm, v);
        put(inputGain, levelGain(v));
        break;
    case kMixParam:
        put(mixNorm, v);
        put(mixSquared, wetShare(v));
        break;
    case kOutputParam:
        put(outputNorm, v);
        put(outputGain, levelGain(v));
        break;
    case kSaturationParam: {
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
    case kShapeParam:
        put(shapeNorm, v);
        put(shapeIndex, static_cast<double>(roundedHalfUp(v * kShapeSteps)));
        break;
    case kLowOnParam:
        put(lowOnNorm, v);
        put(lowOnActive, v);
        break;
    case kLowFreqParam: {
        put(lowFreqNorm, v);
        const double hz = lowCornerHz(v);
        put(lowFreqHz, hz);
        setLowBandCoefficients(hz, sampleRate);
        break;
    }
    case kLowWarmthParam:
        put(lowWarmthNorm, v);
        break;
    case kLowLevelParam:
        put(lowLevelNorm, v);
        break;
    case kHighOnParam:
        put(highOnNorm, v);
        put(highOnActive, v);
        break;
    case kHighFreqParam: {
        put(highFreqNorm, v);
        const double hz = highCornerHz(v);
        put(highFreqHz, hz);
        setHighBandCoefficients(hz, sampleRate);
        put(highFreqInverse, 1.0 / hz);
        break;
    }
    case kHighSoftnessParam:
        put(highSoftnessNorm, v);
        break;
    case kHighLevelParam:
        put(highLevelNorm, v);
        break;
    case kOutSaturationParam:
        put(outSaturationNorm, v);
        put(outSaturationActive, v);
        put(outSaturationOn, static_cast<int32_t>(roundedHalfUp(v)));
        break;
    case kPrePostParam:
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
        if (isReserved(index))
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
    for (int channel : {kLeft, kRight}) {
        LPFInit(&bandFilter[bandRecord(kLowPass1, channel)], corner, sampleRate);
        LPFInit(&bandFilter[bandRecord(kLowPass2, channel)], corner, sampleRate);
        LPFInit(&bandFilter[bandRecord(kLowSat, channel)], postSaturatorCorner, sampleRate);
    }
}

void Glowmere2::setHighBandCoefficients(double cornerHz, float sampleRate)
{
    const float corner = cornerBelowNyquist(static_cast<float>(cornerHz), sampleRate);
    for (int channel : {kLeft, kRight}) {
        HPFInit(&bandFilter[bandRecord(kHighPass1, channel)], corner, sampleRate);
        HPFInit(&bandFilter[bandRecord(kHighPass2, channel)], corner, sampleRate);
    }
}

float Glowmere2::getParameter(VstInt32 index)
{
    const ParameterFacts& facts = parameterFacts(index);
    double value = 0.0;
    if (facts.norm)
        value = get(this->*facts.norm);
    else if (isReserved(index))
        value = get(reservedValues[index - kFirstReservedParam]);
    return std::clamp(static_cast<float>(value), 0.0f, 1.0f);
}

float Glowmere2::getParameterValue(long index)
{
    const bool inRange = index >= 0 && index <= kParam32;
    const ParameterFacts& facts = inRange ? parameterFacts(static_cast<VstInt32>(index)) : kNoFacts;
    const double field = facts.plainField ? get(this->*facts.plainField) : 0.0;
    double value = 0.0;
    switch (facts.plain) {
    case Plain::kNone: break;
    case Plain::kSwitch: value = roundedHalfUp(field); break;
    case Plain::kLevel: value = levelGain(field); break;
    case Plain::kSquare: value = wetShare(field); break;
    case Plain::kDrive: value = driveFromSaturation(field); break;
    case Plain::kWarmth: value = warmthFromNorm(field); break;
    case Plain::kSoftness: value = softnessGain(field); break;
    case Plain::kClipper: value = get(outSaturationOn); break;
    case Plain::kSelector: value = prePostPosition(field) * 0.5; break;
    case Plain::kField: value = field; break;
    }
    return static_cast<float>(value);
}

void Glowmere2::getParameterLabel(VstInt32 index, char* label)
{
    vstCopyString(label, parameterFacts(index).label, kHostTextLen);
}

void Glowmere2::getParameterName(VstInt32 index, char* text)
{
    vstCopyString(text, parameterFacts(index).name, kHostTextLen);
}

void Glowmere2::getParameterDisplay(VstInt32 index, char* text)
{
    const ParameterFacts& facts = parameterFacts(index);
    const double field = facts.displayField ? get(this->*facts.displayField) : 0.0;
    char display[kValueTextSize] = {};
    const auto show = [&display](const char* s) { vstCopyString(display, s, kHostTextLen); };
    switch (facts.display) {
    case Display::kNone: break;
    case Display::kOnOff: show(onOff(switchedOn(field))); break;
    case Display::kClipper: show(onOff(get(outSaturationOn) != 0)); break;
    case Display::kLevel: dB2string2(static_cast<float>(levelGain(field)), 1, display, sizeof display); break;
    case Display::kGain: dB2string2(static_cast<float>(field), 1, display, sizeof display); break;
    case Display::kPercent: float2string2(static_cast<float>(100.0 * field), 0, display, sizeof display); break;
    case Display::kShape: shapeStringConvert(static_cast<float>(field), display, sizeof display); break;
    case Display::kHertz: float2string2(static_cast<float>(field), 0, display, sizeof display); break;
    case Display::kPrePost:
        show(field < kPrePostDriveText ? "in" : field < kPrePostOutText ? "drv" : "out");
        break;
    case Display::kBias: float2string2(static_cast<float>(field), 2, display, sizeof display); break;
    }
    vstCopyString(text, display, kHostTextLen);
}

bool Glowmere2::getParameterProperties(VstInt32 index, VstParameterProperties* properties)
{
    const ParameterFacts& facts = parameterFacts(index);
    if (!properties || facts.flags == 0)
        return false;
    properties->flags = facts.flags;
    properties->stepFloat = facts.step;
    properties->smallStepFloat = facts.step;
    properties->largeStepFloat = facts.step;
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
