// The signal chain written plainly: one sample at a time, each channel in
// turn, every step in the order the chain runs it, from the same step
// functions the effect uses (noise, band filters, NaN guard, smoothing,
// curves, clipper, meters, Filter12). It has no chunks, no lanes, no caches
// and no shortcuts, so it is the place to learn what the chain does; the
// golden tests hold the shipping chain to it sample by sample.
//
// It reads the effect's parameter fields as the chain does (the targets at
// each tick, the switches, curve and coefficients once a block) and keeps
// every state of its own, starting from the state the effect stands in when
// it is made (after its resume, before any block).
#pragma once

#include "Glowmere2.h"

#include <cmath>
#include <cstdint>

class ReferenceChain
{
public:
    explicit ReferenceChain(const Glowmere2& effect)
        : highPass{*effect.getDriveHighPass(kLeft), *effect.getDriveHighPass(kRight)}
    {
        for (int stage = 0; stage < kNumBandStages; ++stage)
            for (int ch : {kLeft, kRight})
                band[stage][ch] = {effect.bandFilter[bandRecord(stage, ch)].x1,
                                   effect.bandFilter[bandRecord(stage, ch)].y1};
        const ChainFollowers& f = effect.getFollowers();
        lowFollower[kLeft] = f.lowFollowerL, lowFollower[kRight] = f.lowFollowerR;
        highEnvelope[kLeft] = f.highEnvelopeL, highEnvelope[kRight] = f.highEnvelopeR;
        smoothed = {effect.saturationSmoothed, effect.highSoftnessSmoothed, effect.highLevelSmoothed,
                    effect.lowLevelSmoothed,   effect.lowWarmthSmoothed,    effect.inputSmoothed,
                    effect.outputSmoothed};
        now.mixNow = effect.getRunningValues().mixNow;
        meters.setSettings(effect.getMeterBallistics().getSettings());
        meters.setLead(effect.getMeterLead());
        meters.reset();
    }

    template <typename Sample>
    void process(const Glowmere2& effect, const Sample* inL, const Sample* inR, Sample* outL, Sample* outR,
                 int frames)
    {
        const Sample* in[kNumChannels] = {inL, inR};
        const double rate = effect.getSampleRate();
        auto load = [](const std::atomic<double>& v) { return v.load(std::memory_order_relaxed); };
        meters.beginBlock(rate, frames);
        if (static_cast<int>(load(effect.processNorm) + 0.5) == 0) {
            // Bypass: the input gain alone; nothing of the chain moves.
            const double gain = load(effect.inputGain);
            for (int i = 0; i < frames; ++i) {
                const double yL = inL[i] * gain, yR = inR[i] * gain;
                meters.update(yL, yR);
                outR[i] = static_cast<Sample>(yR);
                outL[i] = static_cast<Sample>(yL);
            }
            meters.endBlock(rate, frames);
            // Every stage stands still.
            chainOff += frames;
            lowOff += frames;
            highOff += frames;
            return;
        }
        // Latched for the block.
        const double hf = load(effect.highFreqNorm), warmthFall = 1.0 - load(effect.lowWarmthNorm);
        const double rise = 0.1 * hf * hf + 0.015, fall = hf * hf * 0.03 + 0.005;
        const double lowFall = warmthFall * warmthFall * 0.43 + 0.07;
        const int tap = static_cast<int>(2.0 * load(effect.prePostActive) + 0.5);
        const bool lowOn = load(effect.lowOnActive) >= 0.5, highOn = load(effect.highOnActive) >= 0.5;
        const int curve = static_cast<int>(load(effect.shapeIndex));
        const double mixTarget = load(effect.mixSquared);
        const bool clip = effect.outSaturationOn.load() != 0;
        double a[kNumBandStages][kNumChannels], b[kNumBandStages][kNumChannels];
        for (int stage = 0; stage < kNumBandStages; ++stage)
            for (int ch : {kLeft, kRight}) {
                a[stage][ch] = load(effect.bandFilter[bandRecord(stage, ch)].a);
                b[stage][ch] = load(effect.bandFilter[bandRecord(stage, ch)].b);
            }
        // A stage back on after a break of 5 ms or more starts afresh, as in
        // a newly made effect; after a shorter one it goes on from where it
        // stopped.
        const double breakFrames = effect.getEffectSampleRate() * kStageFreshAfterSeconds;
        if (chainOff > 0 && chainOff >= static_cast<std::int64_t>(breakFrames)) {
            // The chain: its high-pass without history, and what was set
            // meanwhile in force at once, as after resume.
            for (int ch : {kLeft, kRight})
                highPass[ch].clear();
            smoothed = {load(effect.saturationNorm), load(effect.highSoftnessNorm), load(effect.highLevelNorm),
                        load(effect.lowLevelNorm),   load(effect.lowWarmthNorm),    load(effect.inputNorm),
                        load(effect.outputNorm)};
            now.mixNow = mixTarget;
        }
        chainOff = 0;
        if (!lowOn) {
            lowOff += frames;
        } else {
            if (lowOff > 0 && lowOff >= static_cast<std::int64_t>(breakFrames)) {
                for (int ch : {kLeft, kRight}) {
                    for (int stage : {kLowPass1, kLowSat, kLowPass2})
                        band[stage][ch] = {kBandFilterRestState, kBandFilterRestState};
                    lowFollower[ch] = 0.0;
                }
            }
            lowOff = 0;
        }
        if (!highOn) {
            highOff += frames;
        } else {
            if (highOff > 0 && highOff >= static_cast<std::int64_t>(breakFrames)) {
                for (int ch : {kLeft, kRight}) {
                    for (int stage : {kHighPass1, kHighPass2})
                        band[stage][ch] = {kBandFilterRestState, kBandFilterRestState};
                    highEnvelope[ch] = 0.0;
                }
            }
            highOff = 0;
        }

        const int period = controlTickPeriod(rate);
        int sinceTick = period;  // every block ticks at its first sample

        for (int i = 0; i < frames; ++i) {
            const double noise = nextNoise(noise1, noise2, noise3);
            if (++sinceTick >= period) {
                controlTick(effect, mixTarget);
                sinceTick = 0;
            }
            double tapValue[kNumChannels], y[kNumChannels];
            for (int ch : {kLeft, kRight}) {
                double x = in[ch][i] * now.inputGainNow + noise;
                const double dry = x;
                if (lowOn) {
                    const double lo1 = bandLowPass(band[kLowPass1][ch], x, a[kLowPass1][ch], b[kLowPass1][ch], noise);
                    const double lo2 =
                        dropNaN(band[kLowPass2][ch], bandLowPass(band[kLowPass2][ch], lo1, a[kLowPass2][ch], b[kLowPass2][ch]));
                    double& e = lowFollower[ch];
                    e = lo2 > e ? e + (lo2 - e) : e + (lo2 - e) * lowFall;
                    const double s = e * now.warmthDriveNow / (std::fabs(e) + kFollowerKnee);
                    const double z =
                        dropNaN(band[kLowSat][ch], bandLowPass(band[kLowSat][ch], s, a[kLowSat][ch], b[kLowSat][ch], noise));
                    x = now.lowMakeupNow * z + (x - lo2);
                }
                if (highOn) {
                    const double h1 = bandHighPass(band[kHighPass1][ch], x, a[kHighPass1][ch], b[kHighPass1][ch], noise);
                    const double h2 = dropNaN(band[kHighPass2][ch],
                                              bandHighPass(band[kHighPass2][ch], h1, a[kHighPass2][ch], b[kHighPass2][ch]));
                    const double p = now.softnessGainNow * h2;
                    double& v = highEnvelope[ch];
                    v = std::fabs(p) > v ? v + (std::fabs(p) - v) * rise : v + (std::fabs(p) - v) * fall;
                    x = p / (v + kEnvelopeFloor) * now.highMakeupNow + (x - h2);
                }
                x = x * (curve != kCurveNone ? kDriveScale * now.driveNow : kDriveScale);
                x = highPass[ch].process1(x);
                const double filtered = x;
                x = saturate(curve, now.makeup1Now, now.makeup2Now, now.makeup3Now, now.makeup4Now,
                             now.makeup5Now, now.makeup6Now, x);
                y[ch] = ((x - dry) * now.mixNow + dry) * now.outputGainNow;
                if (clip)
                    y[ch] = outputClip(y[ch]);
                tapValue[ch] = tap == kTapInput ? dry : tap == kTapDrive ? filtered : y[ch];
            }
            if (tap >= kTapInput && tap <= kTapOutput)
                meters.update(tapValue[kLeft], tapValue[kRight]);
            outR[i] = static_cast<Sample>(y[kRight]);
            outL[i] = static_cast<Sample>(y[kLeft]);
        }
        meters.endBlock(rate, frames);
        // A non-finite or absurd sample leaves no recursion spoilt.
        for (auto& stage : band)
            for (BandState& s : stage)
                s = {zeroIfRunaway(s.x1), zeroIfRunaway(s.y1)};
        for (int ch : {kLeft, kRight}) {
            lowFollower[ch] = zeroIfRunaway(lowFollower[ch]);
            highEnvelope[ch] = zeroIfRunaway(highEnvelope[ch]);
            highPass[ch].clearIfBeyond(kRunawayLevel);
        }
    }

    // Every smoothed value moves a step towards its target, and the running
    // values follow from them.
    void controlTick(const Glowmere2& e, double mixTarget)
    {
        auto target = [](const std::atomic<double>& v) { return v.load(std::memory_order_relaxed); };
        smoothTowards(smoothed.saturation, target(e.saturationNorm));
        smoothTowards(smoothed.highSoftness, target(e.highSoftnessNorm));
        smoothTowards(smoothed.highLevel, target(e.highLevelNorm));
        smoothTowards(smoothed.lowLevel, target(e.lowLevelNorm));
        smoothTowards(smoothed.lowWarmth, target(e.lowWarmthNorm));
        smoothTowards(smoothed.input, target(e.inputNorm));
        smoothTowards(smoothed.output, target(e.outputNorm));
        smoothTowards(now.mixNow, mixTarget);
        now.driveNow = driveFromSaturation(smoothed.saturation);
        const MakeupGains m = makeupGains(now.driveNow);
        now.makeup1Now = m.makeup1, now.makeup2Now = m.makeup2, now.makeup3Now = m.makeup3;
        now.makeup4Now = m.makeup4, now.makeup5Now = m.makeup5, now.makeup6Now = m.makeup6;
        now.softnessGainNow = softnessGain(smoothed.highSoftness);
        now.highMakeupNow = (1.0 / now.softnessGainNow) * levelGain(smoothed.highLevel) * kHighMakeupScale;
        const double w = warmthFromNorm(smoothed.lowWarmth);
        now.lowMakeupNow = 10.0 / (std::pow(10.0, 0.65) * std::pow(w, 0.65)) * levelGain(smoothed.lowLevel);
        now.warmthDriveNow = kWarmthDriveScale * w;
        now.inputGainNow = levelGain(smoothed.input);
        now.outputGainNow = levelGain(smoothed.output);
    }

    BandState band[kNumBandStages][kNumChannels];
    double lowFollower[kNumChannels], highEnvelope[kNumChannels];
    Filter12 highPass[kNumChannels];
    struct Smoothed { double saturation, highSoftness, highLevel, lowLevel, lowWarmth, input, output; } smoothed;
    ChainRunningValues now;
    MeterBallistics meters;
    std::uint32_t noise1 = kNoiseSeed1, noise2 = kNoiseSeed2, noise3 = kNoiseSeed3;
    // Frames each switchable stage has stood still since it last ran.
    std::int64_t chainOff = 0, lowOff = 0, highOff = 0;
};
