// The signal chain's kernel: input gain and noise, the low and the high band,
// drive, the 26 Hz high-pass, the curve, mix, output gain, the clipper and the
// meters' sample updates, over one block. It knows nothing of the effect
// around it: the effect latches the block's settings, loads a ChainState from
// its members, starts afresh the stages that come back from a break
// (startFresh), calls runChainBlock and stores the state back.
//
// The kernel is written for speed (chunks, lanes, caches); to learn what the
// chain does, read its plain rendition in tests/effect/reference_chain.h,
// which the golden tests hold this kernel to.
#pragma once

#include "Filter12.h"
#include "band_filter.h"
#include "chain_steps.h"
#include "control_ticker.h"
#include "lanes.h"
#include "meters.h"

#include <cmath>
#include <cstdint>

// The channels, as lane indices and as the effect's left/right record pairs.
constexpr int kLeft = 0;
constexpr int kRight = 1;
constexpr int kNumChannels = 2;

// The one-pole stages of the two bands, in the order a sample meets them
// (the low band's saturator sits between its second low-pass and kLowSat).
enum BandStage {
    kLowPass1 = 0,   // low band, first low-pass
    kLowSat = 1,     // low band, low-pass behind the saturator
    kLowPass2 = 2,   // low band, second low-pass
    kHighPass1 = 3,  // high band, first high-pass
    kHighPass2 = 4,  // high band, second high-pass
    kNumBandStages = 5,
};
constexpr int kNumBandFilters = kNumBandStages * kNumChannels;

// The effect keeps one band filter record per stage and channel, the left
// record first.
constexpr int bandRecord(int stage, int channel)
{
    return stage * kNumChannels + channel;
}

// Where the meters listen: after the input gain, after the drive stage's
// high-pass, or at the output.
enum MeterTap { kTapInput = 0, kTapDrive = 1, kTapOutput = 2 };

// The fixed part of the bands' arithmetic.
constexpr double kFollowerKnee = 5.0;    // the low band's saturator e / (|e| + 5)
constexpr double kEnvelopeFloor = 14.0;  // the high band's compressor p / (v + 14)

// No real signal drives a state of the chain this far (some 200 dB above full
// scale, whatever the gains); only a sample no converter could have made does,
// and a state it left there would take seconds to decay back.
constexpr double kRunawayLevel = 1e10;

// Not finite or beyond any real signal: back to rest, as at a fresh start.
inline double zeroIfRunaway(double v)
{
    return std::fabs(v) <= kRunawayLevel ? v : 0.0;
}

// Everything of the chain that lives from block to block, both channels side
// by side (the left channel in the low lane).
struct ChainState
{
    BandStateOf<Lanes> band[kNumBandStages];
    Lanes lowFollower;   // the low band's peak followers
    Lanes highEnvelope;  // the high band's envelopes
    Filter12 highPass[kNumChannels];  // the 26 Hz high-pass after the drive
    ChainRunningValues running;
    MeterBlock meter;
    std::uint32_t noise1, noise2, noise3;
};

// What a block latches at its start: a change made during the block takes
// effect with the next one.
struct ChainSettings
{
    bool lowOn = false, highOn = false;
    bool clip = false;  // the output clipper
    int curve = 0;
    int tap = kTapInput;
    int tickPeriod = 1;  // samples from one control tick to the next
    Lanes rise{}, fall{};  // the high band's envelope rates
    Lanes lowFall{};       // the low band's follower fall rate
    Lanes a[kNumBandStages]{}, b[kNumBandStages]{};  // each stage's coefficients, left and right
};

// A stage switched off (the chain by "process", a band by its switch) stands
// still: its filters and followers keep what the sound last left in them.
// Back on after a short break, that is still close to what the sound would
// have left there now. After a longer one it is a stale past, perhaps of
// something far louder, and the gains in force may have moved meanwhile, so
// it would come out as a spike: the stage then starts afresh instead, from
// the state a newly made effect gives it.
constexpr double kStageFreshAfterSeconds = 0.005;

// The break, in frames at the effect's rate, from which a stage starts afresh.
inline std::int64_t stageFreshAfterFrames(double sampleRate)
{
    return static_cast<std::int64_t>(sampleRate * kStageFreshAfterSeconds);
}

// The stages that start a block afresh.
struct FreshStages
{
    bool chain = false;  // the 26 Hz high-pass after the drive
    bool low = false;    // the low band's filters and followers
    bool high = false;   // the high band's filters and envelopes
};

// How long each switchable stage has stood still, counted block by block (the
// switches are latched per block).
class StageBreaks
{
public:
    // A block that bypasses the chain: every stage stands still.
    void bypassed(std::int32_t frames)
    {
        lengthen(chainOff, frames);
        lengthen(lowOff, frames);
        lengthen(highOff, frames);
    }

    // A block that runs the chain with the bands as latched: answers which
    // stages come back from a break of `freshAfter` frames or more.
    FreshStages running(bool lowOn, bool highOn, std::int32_t frames, std::int64_t freshAfter)
    {
        FreshStages fresh;
        fresh.chain = endBreak(chainOff, true, frames, freshAfter);
        fresh.low = endBreak(lowOff, lowOn, frames, freshAfter);
        fresh.high = endBreak(highOff, highOn, frames, freshAfter);
        return fresh;
    }

private:
    static constexpr std::int64_t kLongest = std::int64_t{1} << 62;

    static void lengthen(std::int64_t& off, std::int32_t frames)
    {
        if (frames > 0 && off < kLongest)
            off += frames;
    }

    static bool endBreak(std::int64_t& off, bool on, std::int32_t frames, std::int64_t freshAfter)
    {
        if (!on) {
            lengthen(off, frames);
            return false;
        }
        const bool fresh = off >= freshAfter && off > 0;
        off = 0;
        return fresh;
    }

    std::int64_t chainOff = 0, lowOff = 0, highOff = 0;
};

// Puts the stages named into the state a newly made effect gives them: band
// filters at their rest state, followers and envelopes at 0, the 26 Hz
// high-pass without history.
void startFresh(ChainState& state, const FreshStages& fresh);

template <typename Sample>
struct ChainBuffers
{
    const Sample* inL;
    const Sample* inR;
    Sample* outL;
    Sample* outR;
    std::int32_t frames;
};

// Runs one block through the chain: the first sample ticks, then every
// settings.tickPeriod-th. Ends by zeroing whatever recursive state a
// non-finite or absurd sample has spoilt.
template <typename Sample>
void runChainBlock(ChainState& state, const ChainSettings& settings, ChainTicks& ticks,
                   const ChainBuffers<Sample>& io);

extern template void runChainBlock<float>(ChainState&, const ChainSettings&, ChainTicks&, const ChainBuffers<float>&);
extern template void runChainBlock<double>(ChainState&, const ChainSettings&, ChainTicks&,
                                           const ChainBuffers<double>&);

void recoverRunaways(ChainState& state);

// The kernel's forms: one for every x86_64 processor, one for those with
// AVX2, chosen when the module loads; both give the same results to the bit.
// For tests that hold the forms to each other.
enum class ChainKernel { kBaseline, kAvx2 };
bool chainKernelAvailable(ChainKernel which);
template <typename Sample>
void runChainBlockWith(ChainKernel which, ChainState& state, const ChainSettings& settings, ChainTicks& ticks,
                       const ChainBuffers<Sample>& io);
extern template void runChainBlockWith<float>(ChainKernel, ChainState&, const ChainSettings&, ChainTicks&,
                                              const ChainBuffers<float>&);
extern template void runChainBlockWith<double>(ChainKernel, ChainState&, const ChainSettings&, ChainTicks&,
                                               const ChainBuffers<double>&);
