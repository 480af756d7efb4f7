#include "meters.h"

#include <cmath>
#include <initializer_list>

namespace {

constexpr auto kRelaxed = std::memory_order_relaxed;

// A step reaches 1 - kSettle of its value after one time constant.
constexpr double kSettle = 0.1091012;
// About +12 dB: where the rings and the PPM stop.
constexpr double kMeterCeiling = 4.0;
constexpr double kClipLevel = 1.0;

constexpr std::int32_t kMaxBlockSize = 1048576;
constexpr std::int32_t kFallbackBlockSize = 1024;

double zeroIfNotFinite(double v) { return std::isfinite(v) ? v : 0.0; }

}  // namespace

MeterReading readMeterHistory(const meterhistorystruct& h)
{
    const std::int32_t r = h.readIndex.load(kRelaxed) & kMeterHistoryMask;
    return {h.vuLeft[r].load(kRelaxed),        h.vuRight[r].load(kRelaxed),
            h.ppmLeft[r].load(kRelaxed),       h.ppmRight[r].load(kRelaxed),
            h.clipLeft[r].load(kRelaxed),      h.clipRight[r].load(kRelaxed),
            h.peakMax2sLeft.load(kRelaxed),    h.vuMax2sLeft.load(kRelaxed),
            h.peakMax2sRight.load(kRelaxed),   h.vuMax2sRight.load(kRelaxed)};
}

std::int32_t meterLead(std::int32_t outputLatency, std::int32_t blockSize, double effectSampleRate)
{
    std::int64_t latency = outputLatency;
    if (latency > effectSampleRate || latency < 0)
        latency = 0;
    std::int64_t block = blockSize;
    if (block > kMaxBlockSize || block <= 0)
        block = kFallbackBlockSize;
    if (latency < 2 || block < 2)
        return 1;
    const std::int64_t lead = (latency * 10) / (block * 12);
    return static_cast<std::int32_t>(lead < 1 ? 1 : lead > kMeterHistoryMask ? kMeterHistoryMask : lead);
}

MeterBallistics::MeterBallistics(const MeterSettings& settings_) : settings(settings_)
{
    setLead(1);
    reset();
}

void MeterBallistics::setLead(std::int32_t lead)
{
    history.writeIndex.store(lead & kMeterHistoryMask, kRelaxed);
    history.readIndex.store(0, kRelaxed);
}

void MeterBallistics::beginBlock(double sampleRate, std::int32_t frames)
{
    // The rate is taken in whole hertz.
    const double sr = std::trunc(sampleRate);
    const double n = frames > 0 ? frames : 0.0;
    // The powers are pure functions of the rate, the settings and the block
    // length, which hosts rarely change: they are computed again only then.
    const double vuExponent = 1.0 / (sr * settings.vuTimeConst);
    // Per block; an empty block gives 1 / infinity = 0, so no release.
    const double ppmExponent = 1.0 / (sr * settings.ppmRelease / n);
    if (!(vuExponent == powers.vuExponent)) {
        powers.vuExponent = vuExponent;
        powers.cVU = 1.0 - std::pow(kSettle, vuExponent);
    }
    if (!(ppmExponent == powers.ppmExponent)) {
        powers.ppmExponent = ppmExponent;
        powers.cPPM = 1.0 - std::pow(kSettle, ppmExponent);
    }
    block.cVU = powers.cVU;
    cPPM = powers.cPPM;
    block.peakL = block.peakR = 0.0;
    block.vuL = left.vuLevel;
    block.vuR = right.vuLevel;
    block.vuHighL = block.vuHighR = 0.0;
}

double MeterBallistics::endChannel(Channel& c, double& vu, double peak, double cPPMBlock, double sampleRate,
                                   std::int32_t frames)
{
    // A non-finite sample would otherwise leave the follower non-finite for good.
    vu = zeroIfNotFinite(vu);
    c.vuLevel = vu > kMeterCeiling ? kMeterCeiling : vu;
    const double p = peak > kMeterCeiling ? kMeterCeiling : peak;
    if (p > c.ppmLevel) {
        c.ppmLevel = p;
        c.ppmHoldCount = 0.0;
    } else if (c.ppmHoldCount >= sampleRate * settings.ppmHold) {
        c.ppmLevel = c.ppmLevel + (p - c.ppmLevel) * cPPMBlock;
    } else {
        c.ppmHoldCount = c.ppmHoldCount + frames;
    }
    c.ppmLevel = zeroIfNotFinite(c.ppmLevel);
    return p;
}

// A maximum rises to the block's highest value (a sample-by-sample update would
// end the block with the same maximum and count). Two seconds after it last
// rose it starts afresh from the block's own value, not from 0: under a steady
// signal the read-out goes from the old maximum straight to the present level,
// and it reads 0 only when the block's own level is 0. The editor's thread may
// read the maximum at any moment, so it is stored once, already finite.
void MeterBallistics::updateMaximum(std::int32_t& count, std::atomic<double>& max, double blockValue,
                                    std::int32_t frames, double twoSeconds)
{
    double value = max.load(kRelaxed);
    if (blockValue > value) {
        value = blockValue;
        count = 0;
    }
    count += frames;
    if (count >= twoSeconds) {
        count = 0;
        value = blockValue;
    }
    max.store(zeroIfNotFinite(value), kRelaxed);
}

void MeterBallistics::endBlock(double sampleRate, std::int32_t frames)
{
    if (frames < 0)
        frames = 0;
    const double pL = endChannel(left, block.vuL, block.peakL, cPPM, sampleRate, frames);
    const double pR = endChannel(right, block.vuR, block.peakR, cPPM, sampleRate, frames);

    const std::int32_t w = history.writeIndex.load(kRelaxed) & kMeterHistoryMask;
    history.vuLeft[w].store(left.vuLevel / settings.vuReferenceGain, kRelaxed);
    history.vuRight[w].store(right.vuLevel / settings.vuReferenceGain, kRelaxed);
    history.ppmLeft[w].store(left.ppmLevel, kRelaxed);
    history.ppmRight[w].store(right.ppmLevel, kRelaxed);
    history.clipLeft[w].store(pL >= kClipLevel ? 1.0 : 0.0, kRelaxed);
    history.clipRight[w].store(pR >= kClipLevel ? 1.0 : 0.0, kRelaxed);
    history.writeIndex.store((w + 1) & kMeterHistoryMask, kRelaxed);
    history.readIndex.store((history.readIndex.load(kRelaxed) + 1) & kMeterHistoryMask, kRelaxed);

    const double twoSeconds = 2.0 * sampleRate;
    updateMaximum(left.peakMax2sCount, history.peakMax2sLeft, block.peakL, frames, twoSeconds);
    updateMaximum(left.vuMax2sCount, history.vuMax2sLeft, block.vuHighL, frames, twoSeconds);
    updateMaximum(right.peakMax2sCount, history.peakMax2sRight, block.peakR, frames, twoSeconds);
    updateMaximum(right.vuMax2sCount, history.vuMax2sRight, block.vuHighR, frames, twoSeconds);
}

void MeterBallistics::reset()
{
    for (Channel* c : {&left, &right})
        *c = Channel{};
    block = MeterBlock{};
    for (std::atomic<double>* max : {&history.peakMax2sLeft, &history.vuMax2sLeft,
                                     &history.peakMax2sRight, &history.vuMax2sRight})
        max->store(0.0, kRelaxed);
    for (std::atomic<double>* ring : {history.vuLeft, history.vuRight, history.ppmLeft,
                                      history.ppmRight, history.clipLeft, history.clipRight})
        for (int i = 0; i < kMeterHistorySize; ++i)
            ring[i].store(0.0, kRelaxed);
}
