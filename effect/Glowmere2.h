// Qeb Glowmere2, the stereo saturation effect, as the host sees it: identity,
// pins, channel layouts, parameters, the processing entries and the meter
// set-up. The bank and chunk come from CPresetSystemEffect.
#pragma once

#include "CPresetSystemEffect.h"
#include "Filter12.h"
#include "Glowmere2Parameters.h"
#include "XPlat.h"
#include "band_filter.h"
#include "chain.h"
#include "control_ticker.h"
#include "meters.h"
#include "saturate.h"

#include <atomic>
#include <cstdint>
#include <memory>

class Glowmere2;

static_assert(std::atomic<float>::is_always_lock_free && std::atomic<int32_t>::is_always_lock_free);

constexpr VstInt32 kGlowmere2UniqueID = vstFourCC('R', 'N', 'V', 'T');
constexpr VstInt32 kGlowmere2NumParams = 28;

constexpr int kNumNamedParams = 16;
constexpr int kNumReservedParams = 12;

// The followers of the two bands, carried from block to block; resume and
// suspend leave them alone.
struct ChainFollowers
{
    double lowFollowerL = 0.0;
    double lowFollowerR = 0.0;
    double highEnvelopeL = 0.0;
    double highEnvelopeR = 0.0;
};

// What the constructor builds beside the effect itself. The plug-in's entry
// gives the real editor; tests give stand-ins.
struct Glowmere2Parts
{
    // Makes the editor, which hands itself over with attachEditor.
    void (*makeEditor)(Glowmere2& effect) = nullptr;
    XPlatMutex (*makeLock)() = XPlatCreateMutex;
};

class Glowmere2 : public CPresetSystemEffect
{
public:
    explicit Glowmere2(audioMasterCallback host, const Glowmere2Parts& parts = {});
    ~Glowmere2() override;

    // False when the lock could not be made: the object is then incomplete and
    // must never reach a host.
    bool isComplete() const { return effectLock != nullptr; }

    // --- resume and suspend -----------------------------------------------------
    void suspend() override;
    void resume() override;

    // --- processing ---------------------------------------------------------------
    void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames) override;
    void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames) override;

    // --- parameters -----------------------------------------------------------------
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    void getParameterLabel(VstInt32 index, char* label) override;
    void getParameterDisplay(VstInt32 index, char* text) override;
    void getParameterName(VstInt32 index, char* text) override;
    bool getParameterProperties(VstInt32 index, VstParameterProperties* properties) override;
    // The value in the units the editor's read-outs show (gain, Hz, drive, ...).
    float getParameterValue(long index);

    // --- pins and channel layouts ---------------------------------------------------
    bool getInputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool getOutputProperties(VstInt32 index, VstPinProperties* properties) override;
    bool setSpeakerArrangement(VstSpeakerArrangement* input, VstSpeakerArrangement* output) override;
    bool isInputStereo() const { return inputStereo.load(std::memory_order_relaxed); }
    bool isOutputStereo() const { return outputStereo.load(std::memory_order_relaxed); }

    // --- identity ---------------------------------------------------------------------
    bool getEffectName(char* name) override;
    bool getVendorString(char* text) override;
    bool getProductString(char* text) override;
    VstInt32 getVendorVersion() override { return 2100; }
    VstInt32 canDo(char* text) override;
    VstPlugCategory getPlugCategory() override { return kPlugCategMastering; }

    // --- presets ---------------------------------------------------------------------------
    void initPresets() override;

    // --- own additions ------------------------------------------------------------------
    virtual double getLatency() { return 0.0; }
    virtual double getLatencyms();
    virtual float getVu();
    virtual VstInt32 getNumCategories() { return 1; }

    // Meter set-up, kept in the preference store.
    virtual double getVURefSetup();
    virtual double getVUTimeConstSetup();
    virtual double getPPMReleaseSetup();
    virtual double getPPMHoldSetup();
    virtual void setVURefSetup(double value);
    virtual void setVUTimeConstSetup(double value);
    virtual void setPPMReleaseSetup(double value);
    virtual void setPPMHoldSetup(double value);

    // --- read by tests (the meter history also by the editor) ------------------------------
    double getEffectSampleRate() const { return effectSampleRate.load(std::memory_order_relaxed); }
    double getVuReferenceGain() const { return vuReferenceGain; }
    double getVuTimeConst() const { return vuTimeConst; }
    double getPpmRelease() const { return ppmRelease; }
    double getPpmHold() const { return ppmHold; }
    // Blocks by which the meter history's write position leads its read position.
    int32_t getMeterLead() const { return meterLead; }
    // Written once per block by the audio thread; the editor reads it at any time
    // without the lock (every field is a relaxed atomic).
    const meterhistorystruct& getMeterHistory() const { return meters.history; }
    // The audio thread's meter state, for tests: read it only where no block runs.
    const MeterBallistics& getMeterBallistics() const { return meters; }
    // The chain's running values and followers, for tests: read them only where
    // no block runs.
    const ChainRunningValues& getRunningValues() const { return running; }
    const ChainFollowers& getFollowers() const { return followers; }
    // The 26 Hz high-pass of the left (0) or right (1) channel; null on an
    // incomplete object.
    const Filter12* getDriveHighPass(int channel) const
    {
        return (channel ? driveHighPassR : driveHighPassL).get();
    }

    // --- parameter fields ------------------------------------------------------------
    // Written by setParameter on whatever thread the host uses, read by the audio
    // thread at its control ticks and by the parameter getters (the host's texts,
    // the editor's plain values), none of them under the lock: each is one aligned
    // word, loaded and stored whole (relaxed). They are public for the tests,
    // which read them; only setParameter, the chain and resume write them.

    // Normalised values 0..1, the index each belongs to in parentheses; the
    // smoothing targets among them are approached by the audio thread.
    std::atomic<double> inputNorm{0.5};          // (1)
    std::atomic<double> saturationNorm{0.3};     // (4)
    std::atomic<double> shapeNorm{0.2};          // (5)
    std::atomic<double> highFreqNorm{0.5};       // (11)
    std::atomic<double> highSoftnessNorm{0.0};   // (12)
    std::atomic<double> highLevelNorm{0.5};      // (13)
    std::atomic<double> lowFreqNorm{0.5};        // (7)
    std::atomic<double> lowWarmthNorm{0.0};      // (8)
    std::atomic<double> lowLevelNorm{0.5};       // (9)
    std::atomic<double> outputNorm{0.5};         // (3)
    std::atomic<double> biasNorm{0.5};           // (31)
    std::atomic<double> prePostNorm{0.0};        // (15)
    std::atomic<double> processNorm{1.0};        // (0)
    std::atomic<double> lowOnNorm{1.0};          // (6)
    std::atomic<double> highOnNorm{1.0};         // (10)
    std::atomic<double> param32Norm{0.0};        // (32)
    std::atomic<double> mixNorm{1.0};            // (2)
    std::atomic<double> outSaturationNorm{0.0};  // (14)

    // Smoothed copies of seven targets. Only the audio thread and resume write
    // them, both under the lock; they start at the targets.
    double saturationSmoothed = 0.3;
    double inputSmoothed = 0.5;
    double outputSmoothed = 0.5;
    double lowLevelSmoothed = 0.5;
    double lowWarmthSmoothed = 0.0;
    double highLevelSmoothed = 0.5;
    double highSoftnessSmoothed = 0.0;

    // Parameters 16 to 27 as the clamped floats they were set to.
    std::atomic<float> reservedValues[kNumReservedParams] = {};

    // Derived values in the units the chain works in. The placeholders hold only
    // until the constructor applies preset 0; the gains, drive and make-up gains
    // are also written back by the audio thread's control tick.
    std::atomic<double> inputGain{0.5};
    std::atomic<double> drive{0.3};
    std::atomic<double> driveInverse{1.0};
    std::atomic<double> makeup1{1.0};
    std::atomic<double> makeup2{1.0};
    std::atomic<double> makeup3{1.0};
    std::atomic<double> makeup4{1.0};
    std::atomic<double> makeup5{1.0};
    std::atomic<double> makeup6{1.0};
    std::atomic<double> makeup7{1.0};
    std::atomic<double> shapeIndex{0.2};  // a curve index 0..7 once a shape is set
    std::atomic<double> biasValue{0.0};   // -1..1
    std::atomic<double> highFreqHz{0.5};
    std::atomic<double> highFreqInverse{1.0};
    std::atomic<double> lowFreqHz{0.5};
    std::atomic<double> outputGain{0.5};
    // The switches and the selector as in force.
    std::atomic<double> prePostActive{0.0};
    std::atomic<double> processActive{1.0};
    std::atomic<double> lowOnActive{1.0};
    std::atomic<double> highOnActive{1.0};
    std::atomic<double> param32Active{0.0};
    std::atomic<double> mixSquared{1.0};
    std::atomic<double> outSaturationActive{0.0};
    std::atomic<int32_t> outSaturationOn{0};

    // The one-pole filters of the bands, left and right of each stage: 0/1 the
    // first low-pass, 2/3 the low-pass after the low band's saturator, 4/5 the
    // second low-pass, 6/7 the first high-pass, 8/9 the second.
    BF bandFilter[kNumBandFilters];

private:
    template <typename Sample>
    void process(Sample** inputs, Sample** outputs, VstInt32 sampleFrames);
    template <typename Sample>
    void runChain(const Sample* inL, const Sample* inR, Sample* outL, Sample* outR, int32_t frames);
    template <typename Sample>
    void runBypass(const Sample* inL, const Sample* inR, Sample* outL, Sample* outR, int32_t frames);
    // The block's settings, the state the kernel works on, and where the
    // control tick reads and writes.
    ChainSettings latchChainSettings();
    ChainState loadChainState() const;
    void storeChainState(const ChainState& state);
    ChainSmoothing smoothing();
    TickWriteBack tickWriteBack();
    // Before the lock: the host's latency and block size, asked and not used.
    void askHostLatencyAndBlockSize();
    // Both under the lock: the host's rate, kept in range, becomes the effect's,
    // and the band filters get their coefficients for it.
    void settleSampleRate();
    void rebuildBandFilters();
    // Under the lock: every smoothed value takes its target and the mix its
    // latched target, so that the next block starts without glides.
    void snapToTargets(double mixTarget);

    // The band filters' coefficients for the low band's corner (its three
    // low-pass stages) and the high band's corner (its two high-pass stages).
    void setLowBandCoefficients(double cornerHz, float sampleRate);
    void setHighBandCoefficients(double cornerHz, float sampleRate);

    // --- channel layout ---------------------------------------------------------------------
    std::atomic<bool> inputStereo{true};
    std::atomic<bool> outputStereo{true};

    // --- meters -------------------------------------------------------------------------------
    double vuValue = 0.0;
    int32_t meterLead = 1;
    MeterBallistics meters;

    // --- filters ------------------------------------------------------------------------------
    // The rate the effect trusts: written under the lock by the settling, read
    // without it by parameter changes, whose coefficients must never follow a
    // rate the host set but no resume or suspend has settled yet.
    std::atomic<double> effectSampleRate{44100.0};
    std::unique_ptr<Filter12> driveHighPassL;
    std::unique_ptr<Filter12> driveHighPassR;
    // Kept at the current rate by resume; nothing runs them.
    std::unique_ptr<Filter12> spareShelfL;
    std::unique_ptr<Filter12> spareShelfR;

    // --- signal chain ----------------------------------------------------------------------------
    ChainRunningValues running;
    ChainFollowers followers;
    ControlTicker ticker;
    StageBreaks stageBreaks;
    // Counts setParameter's writes, each published after the values it wrote.
    std::atomic<std::uint32_t> parameterWrites{0};

    // --- anti-denormal noise ------------------------------------------------------------------
    uint32_t noiseState1 = 0;
    uint32_t noiseState2 = 0;
    uint32_t noiseState3 = 0;

    // --- meter settings -------------------------------------------------------------------------
    double vuReferenceGain = 0.0;
    double vuTimeConst = 0.0;
    double ppmRelease = 0.0;
    double ppmHold = 0.0;

    XPlatMutex effectLock = nullptr;
};

// Asks the host for its VST version (no answer: no effect) and builds the
// effect; an effect that could not be completed is not handed out.
AudioEffect* createEffectInstance(audioMasterCallback host, const Glowmere2Parts& parts = {});
