#include "Glowmere2.h"

#include "chain_steps.h"
#include "pref_store.h"
#include "saturate.h"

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
constexpr VstInt32 kMaxBlockSize = 1048576;
constexpr VstInt32 kFallbackBlockSize = 1024;
constexpr int32_t kMeterRingSize = 1024;

bool trustedRate(double rate)
{
    return rate >= kMinSampleRate && rate <= kMaxSampleRate;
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

    effectSampleRate = getSampleRate();
    if (!trustedRate(effectSampleRate))
        effectSampleRate = kFallbackSampleRate;

    int64_t latency = getOutputLatency();
    if (latency > effectSampleRate || latency < 0)
        latency = 0;
    int64_t block = updateBlockSize();
    if (block > kMaxBlockSize || block < 1)
        block = kFallbackBlockSize;

    setSampleRate(static_cast<float>(effectSampleRate));
    meterLead = meterLeadFor(latency, block);
    meters.setLead(meterLead);

    driveHighPassL = std::make_unique<Filter12>(effectSampleRate, Filter12::kHighPass, 26.0, 0.71, 0.0);
    driveHighPassR = std::make_unique<Filter12>(effectSampleRate, Filter12::kHighPass, 26.0, 0.71, 0.0);
    spareShelfL = std::make_unique<Filter12>(effectSampleRate, Filter12::kHighShelf, 16.0, 0.7, 6.0);
    spareShelfR = std::make_unique<Filter12>(effectSampleRate, Filter12::kHighShelf, 16.0, 0.7, 6.0);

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

int32_t Glowmere2::meterLeadFor(int64_t latency, int64_t blockSize)
{
    if (latency < 2 || blockSize < 2)
        return 1;
    const int64_t lead = (latency * 10) / (blockSize * 12);
    return static_cast<int32_t>(std::clamp<int64_t>(lead, 1, kMeterRingSize - 1));
}

// --- resume and suspend ---------------------------------------------------------

void Glowmere2::suspend()
{
    XPlatLockMutex(effectLock, 0);
    XPlatUnlockMutex(effectLock);
    // Outside the lock: the editor never waits for the audio thread.
    if (CEditorHooks* hooks = editorHooks())
        hooks->suspend();
}

void Glowmere2::resume()
{
    XPlatLockMutex(effectLock, 0);
    CPresetSystemEffect::resume();
    XPlatUnlockMutex(effectLock);
}

// --- processing -----------------------------------------------------------------
// The signal chain is not in yet: the effect passes its input through unchanged,
// holding its lock for the block as the chain will.

template <typename Sample>
void Glowmere2::process(Sample** inputs, Sample** outputs, VstInt32 sampleFrames)
{
    if (!effectLock || !inputs || !outputs || sampleFrames <= 0)
        return;
    XPlatLockMutex(effectLock, 0);
    const bool stereoIn = inputStereo.load(std::memory_order_relaxed);
    const bool stereoOut = outputStereo.load(std::memory_order_relaxed);
    const size_t bytes = static_cast<size_t>(sampleFrames) * sizeof(Sample);
    Sample* left = inputs[0];
    Sample* right = stereoIn ? inputs[1] : inputs[0];
    // The right output is written before the left one so that a mono input
    // shared in place with output 0 is read before it is overwritten.
    if (stereoOut && outputs[1] && right)
        std::memmove(outputs[1], right, bytes);
    if (outputs[0] && left)
        std::memmove(outputs[0], left, bytes);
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
// The parameter model is not in yet: a value reaches the current preset and the
// editor, and the host sees neither names nor texts.

void Glowmere2::setParameter(VstInt32 index, float value)
{
    value = std::clamp(value, 0.0f, 1.0f);
    CPresetSystemEffect::setParameter(index, value);
    if (CEditorHooks* hooks = editorHooks())
        hooks->setParameter(index, value);
}

float Glowmere2::getParameter(VstInt32)
{
    return 0.0f;
}

void Glowmere2::getParameterLabel(VstInt32, char* label)
{
    vstCopyString(label, "", 0);
}

void Glowmere2::getParameterDisplay(VstInt32, char* text)
{
    vstCopyString(text, "", 0);
}

void Glowmere2::getParameterName(VstInt32, char* text)
{
    vstCopyString(text, "", 0);
}

bool Glowmere2::getParameterProperties(VstInt32, VstParameterProperties*)
{
    return false;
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
