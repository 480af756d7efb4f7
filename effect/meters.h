// VU, PPM and clip metering with two-second maxima, and the history rings
// that the audio thread writes once per block and the editor reads at its own
// pace without a lock.
#pragma once

#include <atomic>
#include <cmath>
#include <cstdint>

#include "lanes.h"

constexpr int kMeterHistorySize = 1024;
constexpr std::int32_t kMeterHistoryMask = kMeterHistorySize - 1;

// Written by the audio thread (and by a reset under the effect's lock), read by
// the editor with no lock: every field is one aligned word accessed relaxed, so
// the reader sees an entry either old or new, nothing in between.
struct meterhistorystruct {
    std::atomic<double> vuLeft[kMeterHistorySize];    // VU / reference: 1.0 is the reference level
    std::atomic<double> vuRight[kMeterHistorySize];
    std::atomic<double> ppmLeft[kMeterHistorySize];
    std::atomic<double> ppmRight[kMeterHistorySize];
    std::atomic<double> clipLeft[kMeterHistorySize];  // 1.0 when the block peak reached 1.0
    std::atomic<double> clipRight[kMeterHistorySize];
    std::atomic<std::int32_t> writeIndex;  // the entry the next block end writes
    std::atomic<std::int32_t> readIndex;   // the entry the editor reads
    std::atomic<double> peakMax2sLeft;     // not limited, unlike the rings
    std::atomic<double> vuMax2sLeft;       // not limited, not divided by the reference
    std::atomic<double> peakMax2sRight;
    std::atomic<double> vuMax2sRight;
};
static_assert(std::atomic<double>::is_always_lock_free);
static_assert(std::atomic<std::int32_t>::is_always_lock_free);

// What the editor takes from the history at one moment.
struct MeterReading {
    double vuLeft, vuRight, ppmLeft, ppmRight, clipLeft, clipRight;
    double peakMax2sLeft, vuMax2sLeft, peakMax2sRight, vuMax2sRight;
};

// Reads the rings at the read index and the four maxima (any thread, no lock).
MeterReading readMeterHistory(const meterhistorystruct& history);

// How many blocks the write index leads the read index: five sixths of the
// host's output latency counted in blocks, 1..1023. A latency above the rate or
// below 0 counts as 0; a block size of 0 or less or above 2^20 as 1024.
std::int32_t meterLead(std::int32_t outputLatency, std::int32_t blockSize, double effectSampleRate);

struct MeterSettings {
    double vuReferenceGain = 0.19952623149688792;  // -14 dB
    double vuTimeConst = 0.6;                      // seconds
    double ppmRelease = 0.6;                       // seconds
    double ppmHold = 1.0;                          // seconds
};

// The working values of one block for both channels. The block end folds them
// into the meter state, so the per-sample update touches nothing shared and the
// caller may keep a copy in registers for the block.
struct MeterBlock {
    double cVU = 0.0;
    double peakL = 0.0, peakR = 0.0;      // running block peaks
    double vuL = 0.0, vuR = 0.0;          // VU followers
    double vuHighL = 0.0, vuHighR = 0.0;  // the highest VU value of the block

    // The running values of both channels as lanes, for a caller's loop that
    // steps them sample by sample and puts them back.
    struct Running {
        Lanes c, peak, vu, vuHigh;

        // A NaN sample leaves the peak alone; the VU it spoils is zeroed at the block end.
        void step(Lanes x)
        {
            const Lanes a = lanes::magnitude(x);
            peak = lanes::greaterOf(a, peak);
            vu = vu + (a - vu) * c;
            vuHigh = lanes::greaterOf(vu, vuHigh);
        }
    };

    Running running() const
    {
        return {lanes::both(cVU), lanes::pair(peakL, peakR), lanes::pair(vuL, vuR), lanes::pair(vuHighL, vuHighR)};
    }

    void put(const Running& l)
    {
        peakL = l.peak[0];
        peakR = l.peak[1];
        vuL = l.vu[0];
        vuR = l.vu[1];
        vuHighL = l.vuHigh[0];
        vuHighR = l.vuHigh[1];
    }

    // One sample of each channel.
    void update(double xL, double xR)
    {
        Running r = running();
        r.step(lanes::pair(xL, xR));
        put(r);
    }
};

// The audio thread's meter state. A block runs beginBlock, update at the tap
// for each sample (also in bypass), and endBlock, all under the effect's lock.
class MeterBallistics {
public:
    explicit MeterBallistics(const MeterSettings& settings = {});

    // The settings are read once, before any block runs.
    void setSettings(const MeterSettings& s) { settings = s; }

    // Sets the read index to 0 and the write index `lead` entries ahead.
    void setLead(std::int32_t lead);

    // sampleRate is the host's rate as the effect reports it.
    void beginBlock(double sampleRate, std::int32_t frames);

    void update(double xL, double xR) { block.update(xL, xR); }

    // Updates the PPM, writes one entry of each ring, moves both indices and
    // updates the two-second maxima: each rises to the block's value, and one
    // that has not risen for two seconds becomes the block's own value.
    // Runs for every block, empty ones included.
    void endBlock(double sampleRate, std::int32_t frames);

    // Zeroes levels, holds, maxima and every ring entry; the indices keep their lead.
    void reset();

    const MeterSettings& getSettings() const { return settings; }
    double vuLevelL() const { return left.vuLevel; }
    double vuLevelR() const { return right.vuLevel; }
    double ppmLevelL() const { return left.ppmLevel; }
    double ppmLevelR() const { return right.ppmLevel; }
    double ppmHoldCountL() const { return left.ppmHoldCount; }
    double ppmHoldCountR() const { return right.ppmHoldCount; }
    std::int32_t peakMax2sCountL() const { return left.peakMax2sCount; }
    std::int32_t peakMax2sCountR() const { return right.peakMax2sCount; }
    std::int32_t vuMax2sCountL() const { return left.vuMax2sCount; }
    std::int32_t vuMax2sCountR() const { return right.vuMax2sCount; }

    meterhistorystruct history;
    // Set up by beginBlock, moved by update (or by a caller's copy of it).
    MeterBlock block;

private:
    struct Channel {
        // Carried from block to block.
        double vuLevel = 0.0;
        double ppmLevel = 0.0;
        double ppmHoldCount = 0.0;  // samples since the last new peak, in whole blocks
        std::int32_t peakMax2sCount = 0;
        std::int32_t vuMax2sCount = 0;
    };

    // Block end of one channel up to its ring entries; returns the limited peak.
    double endChannel(Channel& c, double& vu, double peak, double cPPMBlock, double sampleRate, std::int32_t frames);
    static void updateMaximum(std::int32_t& count, std::atomic<double>& max, double blockValue, std::int32_t frames,
                              double twoSeconds);

    MeterSettings settings;
    Channel left;
    Channel right;
    double cPPM = 0.0;
    // The last exponents beginBlock raised kSettle to, and the results; NaN
    // matches nothing, so the first block computes both.
    struct Powers {
        double vuExponent = std::nan(""), cVU = 0.0;
        double ppmExponent = std::nan(""), cPPM = 0.0;
    } powers;
};
