// The control tick: every few samples the seven smoothed parameters move a
// small step towards their targets, and the values the per-sample chain reads
// (gains, drive, make-up gains, the bands' factors) are computed from them.
#pragma once

#include "chain_steps.h"
#include "saturate.h"

#include <atomic>
#include <cmath>
#include <cstdint>
#include <limits>

// --- parameter laws ------------------------------------------------------------------

// The level parameters span -12 to +12 in the host's 6 dB per doubling.
inline double levelGain(double norm)
{
    return std::pow(10.0, (norm - 0.5) * 1.2);
}

// The high band's detector gain of a normalised "highSoftness".
inline double softnessGain(double norm)
{
    return std::pow(10.0, (norm - 0.1) * 8.0);
}

// The low band's warmth 0.1..37 of a normalised "lowWarmth".
inline double warmthFromNorm(double norm)
{
    return norm * norm * 36.9 + 0.1;
}

// The mix's wet share 0..1 of a normalised "mix".
inline double wetShare(double norm)
{
    return norm * norm;
}

// The high band's make-up undoes the detector gain and carries the level.
constexpr double kHighMakeupScale = 15.0;
// The low band's saturator factor per unit of warmth.
constexpr double kWarmthDriveScale = 6.0;

// --- running values ------------------------------------------------------------------

// The values the chain reads at every sample, recomputed by each control tick
// from the smoothed parameters.
struct ChainRunningValues
{
    double inputGainNow = 1.0;
    double driveNow = 1.0;
    double makeup1Now = 1.0;
    double makeup2Now = 1.0;
    double makeup3Now = 1.0;
    double makeup4Now = 1.0;
    double makeup5Now = 1.0;
    double makeup6Now = 1.0;
    double softnessGainNow = 1.0;  // high-band detector gain
    double highMakeupNow = 1.0;
    double lowMakeupNow = 1.0;
    double warmthDriveNow = 1.0;   // low-band saturator factor
    double outputGainNow = 1.0;
    double mixNow = 1.0;           // wet share
};

// One smoothed value and the target it moves towards. The target is written
// by parameter changes on any thread; the smoothed value belongs to the
// audio thread (and to resume, under the same lock).
struct SmoothedParameter
{
    double& smoothed;
    const std::atomic<double>& target;

    // Answers whether the value moved.
    bool step() const { return smoothTowards(smoothed, target.load(std::memory_order_relaxed)); }

    // Straight to the target, without a glide.
    void snap() const { smoothed = target.load(std::memory_order_relaxed); }
};

// The seven smoothed parameters, in the order a tick moves them.
struct ChainSmoothing
{
    SmoothedParameter saturation, highSoftness, highLevel, lowLevel, lowWarmth, input, output;

    void snap() const
    {
        saturation.snap();
        highSoftness.snap();
        highLevel.snap();
        lowLevel.snap();
        lowWarmth.snap();
        input.snap();
        output.snap();
    }
};

// The derived values a tick writes back, so that the bypass path and the
// read-outs see the gains in force.
struct TickWriteBack
{
    std::atomic<double>& drive;
    std::atomic<double>& driveInverse;
    std::atomic<double>& makeup1;
    std::atomic<double>& makeup2;
    std::atomic<double>& makeup3;
    std::atomic<double>& makeup4;
    std::atomic<double>& makeup5;
    std::atomic<double>& makeup6;
    std::atomic<double>& inputGain;
    std::atomic<double>& outputGain;
};

// --- the tick ----------------------------------------------------------------------

class ControlTicker
{
public:
    // The running values were written from elsewhere (by a snap to the targets,
    // in resume or when the chain comes back from a break): the next tick
    // writes them all again, even if nothing moved.
    void reset() { stale = true; }

    // Whether the last tick found everything at rest and would find it so again:
    // `writes`, the parameter-write count read before any target, unchanged
    // since, and the same mix target.
    bool atRest(double mixTarget, std::uint32_t writes) const
    {
        return resting && !stale && writes == seenWrites && mixTarget == seenMixTarget;
    }

    // Moves every smoothed value and the mix a step and recomputes what moved
    // into `now`; answers whether the running values changed.
    bool tick(const ChainSmoothing& s, double mixTarget, std::uint32_t writes, ChainRunningValues& now)
    {
        bool moved = s.saturation.step();
        moved |= s.highSoftness.step();
        moved |= s.highLevel.step();
        moved |= s.lowLevel.step();
        moved |= s.lowWarmth.step();
        moved |= s.input.step();
        moved |= s.output.step();
        moved |= smoothTowards(now.mixNow, mixTarget);
        // Settled values need none of the powers and divisions again.
        const bool changed = moved || stale;
        if (changed)
            update(s, now);
        stale = false;
        resting = !changed;
        seenWrites = writes;
        seenMixTarget = mixTarget;
        return changed;
    }

    // What the last tick computed (all but the mix).
    const ChainRunningValues& values() const { return cache.values; }
    double driveInverse() const { return cache.driveInverse; }

    void writeBack(const TickWriteBack& to) const
    {
        constexpr auto relaxed = std::memory_order_relaxed;
        const ChainRunningValues& v = cache.values;
        to.drive.store(v.driveNow, relaxed);
        to.driveInverse.store(cache.driveInverse, relaxed);
        to.makeup1.store(v.makeup1Now, relaxed);
        to.makeup2.store(v.makeup2Now, relaxed);
        to.makeup3.store(v.makeup3Now, relaxed);
        to.makeup4.store(v.makeup4Now, relaxed);
        to.makeup5.store(v.makeup5Now, relaxed);
        to.makeup6.store(v.makeup6Now, relaxed);
        to.inputGain.store(v.inputGainNow, relaxed);
        to.outputGain.store(v.outputGainNow, relaxed);
    }

private:
    // The powers, the sine and the divisions are pure functions of their input,
    // so a smoothed value that has not moved since the last tick needs none of
    // them again.
    void update(const ChainSmoothing& s, ChainRunningValues& now)
    {
        Cache& c = cache;
        ChainRunningValues& v = c.values;
        const double saturation = s.saturation.smoothed, highSoftness = s.highSoftness.smoothed;
        const double highLevel = s.highLevel.smoothed, lowLevel = s.lowLevel.smoothed;
        const double lowWarmth = s.lowWarmth.smoothed;
        if (c.saturation != saturation) {
            c.saturation = saturation;
            v.driveNow = driveFromSaturation(saturation);
            c.driveInverse = 1.0 / v.driveNow;
            const MakeupGains m = makeupGains(v.driveNow);
            v.makeup1Now = m.makeup1;
            v.makeup2Now = m.makeup2;
            v.makeup3Now = m.makeup3;
            v.makeup4Now = m.makeup4;
            v.makeup5Now = m.makeup5;
            v.makeup6Now = m.makeup6;
        }
        if (c.highSoftness != highSoftness || c.highLevel != highLevel) {
            if (c.highSoftness != highSoftness) {
                c.highSoftness = highSoftness;
                v.softnessGainNow = softnessGain(highSoftness);
            }
            if (c.highLevel != highLevel) {
                c.highLevel = highLevel;
                c.highLevelGain = levelGain(highLevel);
            }
            v.highMakeupNow = (1.0 / v.softnessGainNow) * c.highLevelGain * kHighMakeupScale;
        }
        if (c.lowLevel != lowLevel || c.lowWarmth != lowWarmth) {
            if (c.lowLevel != lowLevel) {
                c.lowLevel = lowLevel;
                c.lowLevelGain = levelGain(lowLevel);
            }
            if (c.lowWarmth != lowWarmth) {
                c.lowWarmth = lowWarmth;
                const double w = warmthFromNorm(lowWarmth);
                c.warmthScale = 10.0 / (std::pow(10.0, 0.65) * std::pow(w, 0.65));
                v.warmthDriveNow = kWarmthDriveScale * w;
            }
            v.lowMakeupNow = c.warmthScale * c.lowLevelGain;
        }
        if (c.input != s.input.smoothed) {
            c.input = s.input.smoothed;
            v.inputGainNow = levelGain(c.input);
        }
        if (c.output != s.output.smoothed) {
            c.output = s.output.smoothed;
            v.outputGainNow = levelGain(c.output);
        }
        const double mix = now.mixNow;
        now = v;
        now.mixNow = mix;
    }

    // What the tick last computed from each smoothed value. The keys start as
    // NaN, which equals nothing, so the first tick computes all.
    struct Cache
    {
        static constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
        double saturation = kNone, highSoftness = kNone, highLevel = kNone, lowLevel = kNone;
        double lowWarmth = kNone, input = kNone, output = kNone;
        double highLevelGain = 1.0, lowLevelGain = 1.0, warmthScale = 1.0, driveInverse = 1.0;
        ChainRunningValues values;  // all but mixNow, which the tick moves itself
    };
    Cache cache;
    bool stale = true;
    // Set by a tick that found every smoothed value on its target, with the
    // parameter writes and the mix target it saw: until one of them changes, a
    // tick has nothing to do.
    bool resting = false;
    std::uint32_t seenWrites = 0;
    double seenMixTarget = 0.0;
};

// What the chain's kernel calls at its ticks: the ticker with the effect's
// smoothed parameters, its write count and the block's mix target.
struct ChainTicks
{
    ControlTicker& ticker;
    const ChainSmoothing& smoothing;
    const TickWriteBack& writeBack;
    const std::atomic<std::uint32_t>& writes;
    double mixTarget;

    bool atRest() const { return ticker.atRest(mixTarget, writes.load(std::memory_order_acquire)); }

    // A tick at rest has nothing to move, and what it would write back is what
    // it wrote then. The writes are read first, so a write that comes after is
    // seen by the next tick. Answers whether the running values changed.
    bool tick(ChainRunningValues& now)
    {
        const std::uint32_t seen = writes.load(std::memory_order_acquire);
        if (ticker.atRest(mixTarget, seen))
            return false;
        const bool changed = ticker.tick(smoothing, mixTarget, seen, now);
        ticker.writeBack(writeBack);
        return changed;
    }
};
