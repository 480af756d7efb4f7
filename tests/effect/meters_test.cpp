#include "meters.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <random>
#include <thread>
#include <vector>

namespace {

constexpr double kSettle = 0.1091012;
constexpr double kReference = 0.19952623149688792;

// One block of a constant amplitude on each side.
void runBlock(MeterBallistics& m, double sr, int frames, double left, double right)
{
    m.beginBlock(sr, frames);
    for (int i = 0; i < frames; ++i)
        m.update(i % 2 ? left : -left, right);
    m.endBlock(sr, frames);
}

// The ring entry the last block end wrote.
double lastEntry(const meterhistorystruct& h, const std::atomic<double>* ring)
{
    const int w = (h.writeIndex.load() - 1) & kMeterHistoryMask;
    return ring[w].load();
}

TEST(MeterLead, FromLatencyAndBlockSize)
{
    struct Case { int latency, block; double sr; int lead; };
    const Case cases[] = {
        {1024, 512, 44100.0, 1},
        {8192, 64, 44100.0, 106},
        {0, 512, 44100.0, 1},
        {1, 512, 44100.0, 1},
        {8192, 0, 44100.0, 6},        // block size taken as 1024
        {8192, -64, 44100.0, 6},
        {8192, 2000000, 44100.0, 6},
        {2, 2, 44100.0, 1},           // 20 / 24 is 0, raised to 1
        {44100, 2, 44100.0, 1023},    // 18375 blocks, limited
        {50000, 64, 44100.0, 1},      // latency above the rate counts as 0
        {-3, 64, 44100.0, 1},
        {200000, 64, 200000.0, 1023},
        {4096, 1, 44100.0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(meterLead(c.latency, c.block, c.sr), c.lead) << c.latency << " / " << c.block;
}

TEST(MeterBallistics, IndicesKeepTheirLead)
{
    MeterBallistics m;
    m.setLead(106);
    EXPECT_EQ(m.history.writeIndex.load(), 106);
    EXPECT_EQ(m.history.readIndex.load(), 0);
    for (int block = 0; block < 3000; ++block) {
        runBlock(m, 44100.0, block % 5 == 0 ? 0 : 64, 0.1, 0.1);
        ASSERT_EQ((m.history.writeIndex.load() - m.history.readIndex.load()) & kMeterHistoryMask, 106);
    }
    EXPECT_EQ(m.history.readIndex.load(), 3000 & kMeterHistoryMask);
    m.reset();
    EXPECT_EQ(m.history.readIndex.load(), 3000 & kMeterHistoryMask);
    EXPECT_EQ(m.history.writeIndex.load(), (3000 + 106) & kMeterHistoryMask);
}

TEST(MeterBallistics, VuReachesItsSettleShareAfterTheTimeConstant)
{
    MeterBallistics m;
    EXPECT_EQ(m.getSettings().vuReferenceGain, kReference);
    // 0.6 s at 44100 Hz is 26460 samples: 60 blocks of 441.
    for (int block = 0; block < 60; ++block)
        runBlock(m, 44100.0, 441, 0.5, 0.25);
    EXPECT_NEAR(m.vuLevelL(), (1.0 - kSettle) * 0.5, 1e-9);
    EXPECT_NEAR(m.vuLevelR(), (1.0 - kSettle) * 0.25, 1e-9);
    EXPECT_EQ(lastEntry(m.history, m.history.vuLeft), m.vuLevelL() / kReference);
    EXPECT_EQ(lastEntry(m.history, m.history.vuRight), m.vuLevelR() / kReference);
    EXPECT_EQ(m.history.vuMax2sLeft.load(), m.vuLevelL());
}

TEST(MeterBallistics, LoudBlockIsLimitedInTheRingsOnly)
{
    MeterBallistics m;
    m.beginBlock(44100.0, 512);
    for (int i = 0; i < 512; ++i)
        m.update(i == 100 ? 5.0 : 0.5, 0.0);
    m.endBlock(44100.0, 512);
    EXPECT_EQ(lastEntry(m.history, m.history.ppmLeft), 4.0);
    EXPECT_EQ(lastEntry(m.history, m.history.clipLeft), 1.0);
    EXPECT_EQ(lastEntry(m.history, m.history.clipRight), 0.0);
    EXPECT_EQ(m.history.peakMax2sLeft.load(), 5.0);

    // A VU driven far beyond the ceiling stops at 4.0 in the rings, 20.047
    // times the reference, while its two-second maximum is not limited.
    for (int block = 0; block < 300; ++block)
        runBlock(m, 44100.0, 512, 4.5, 0.0);
    EXPECT_EQ(m.vuLevelL(), 4.0);
    EXPECT_EQ(lastEntry(m.history, m.history.vuLeft), 4.0 / kReference);
    EXPECT_NEAR(4.0 / kReference, 20.047, 5e-4);
    EXPECT_GT(m.history.vuMax2sLeft.load(), 4.0);
}

TEST(MeterBallistics, ClipEntries)
{
    struct Case { double peak, clip; };
    const Case cases[] = {{1.0, 1.0}, {0.9999, 0.0}, {-1.0, 1.0}, {0.0, 0.0}, {12.0, 1.0}};
    for (const auto& c : cases) {
        MeterBallistics m;
        runBlock(m, 44100.0, 64, c.peak, 0.0);
        EXPECT_EQ(lastEntry(m.history, m.history.clipLeft), c.clip) << c.peak;
        runBlock(m, 44100.0, 64, 0.0, c.peak);
        EXPECT_EQ(lastEntry(m.history, m.history.clipRight), c.clip) << c.peak;
        EXPECT_EQ(lastEntry(m.history, m.history.clipLeft), 0.0);
    }
}

TEST(MeterBallistics, PpmHoldsForWholeBlocksThenReleases)
{
    MeterBallistics m;
    runBlock(m, 44100.0, 512, 0.8, 0.0);
    EXPECT_EQ(m.ppmLevelL(), 0.8);
    for (int block = 1; block <= 87; ++block) {
        runBlock(m, 44100.0, 512, 0.1, 0.0);
        ASSERT_EQ(lastEntry(m.history, m.history.ppmLeft), 0.8) << "block " << block;
    }
    runBlock(m, 44100.0, 512, 0.1, 0.0);
    const double cPPM = 1.0 - std::pow(kSettle, 1.0 / (44100.0 * 0.6 / 512.0));
    EXPECT_DOUBLE_EQ(m.ppmLevelL(), 0.8 + (0.1 - 0.8) * cPPM);
    EXPECT_EQ(m.ppmHoldCountL(), 87 * 512.0);
    // A new peak takes hold again at once.
    runBlock(m, 44100.0, 512, 0.9, 0.0);
    EXPECT_EQ(m.ppmLevelL(), 0.9);
    EXPECT_EQ(m.ppmHoldCountL(), 0.0);
}

// The VU follower over one block of a constant amplitude, from `start`: its
// highest value.
double highestVu(double start, double amplitude, int frames)
{
    const double cVU = 1.0 - std::pow(kSettle, 1.0 / (44100.0 * 0.6));
    double vu = start, highest = 0.0;
    for (int i = 0; i < frames; ++i) {
        vu = vu + (amplitude - vu) * cVU;
        highest = std::max(highest, vu);
    }
    return highest;
}

TEST(MeterBallistics, MaximaTwoSecondsOldStartAgainFromTheBlocksOwnValue)
{
    // A loud first block sets the four maxima; quieter blocks follow, and the
    // block at which two seconds have passed has its own levels.
    struct Case { const char* what; double left, right, lastLeft, lastRight; };
    const Case cases[] = {
        {"a steady quieter tone", 0.01, 0.02, 0.01, 0.02},
        {"silence: the peaks read 0, the VU its fading level", 0.0, 0.0, 0.0, 0.0},
        {"tone on the left, silence on the right", 0.01, 0.0, 0.01, 0.0},
        {"the VU rising again in the last block, below the old maximum", 0.01, 0.01, 0.02, 0.03},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MeterBallistics m;
        runBlock(m, 44100.0, 512, 0.9, 0.7);
        const double vuMaxL = m.history.vuMax2sLeft.load(), vuMaxR = m.history.vuMax2sRight.load();
        // 88200 samples are reached at the end of the 173rd block (88576).
        for (int block = 1; block < 172; ++block) {
            runBlock(m, 44100.0, 512, c.left, c.right);
            ASSERT_EQ(m.history.peakMax2sLeft.load(), 0.9) << "block " << block;
            ASSERT_EQ(m.history.vuMax2sLeft.load(), vuMaxL) << "block " << block;
            ASSERT_EQ(m.history.peakMax2sRight.load(), 0.7) << "block " << block;
            ASSERT_EQ(m.history.vuMax2sRight.load(), vuMaxR) << "block " << block;
        }
        const double vuBeforeL = m.vuLevelL(), vuBeforeR = m.vuLevelR();
        runBlock(m, 44100.0, 512, c.lastLeft, c.lastRight);
        EXPECT_EQ(m.history.peakMax2sLeft.load(), c.lastLeft);
        EXPECT_EQ(m.history.vuMax2sLeft.load(), highestVu(vuBeforeL, c.lastLeft, 512));
        EXPECT_EQ(m.history.peakMax2sRight.load(), c.lastRight);
        EXPECT_EQ(m.history.vuMax2sRight.load(), highestVu(vuBeforeR, c.lastRight, 512));
        EXPECT_GT(m.history.vuMax2sLeft.load(), 0.0) << "a VU that still fades is no silence";
        EXPECT_EQ(m.peakMax2sCountL(), 0);
        EXPECT_EQ(m.vuMax2sCountL(), 0);
        EXPECT_EQ(m.peakMax2sCountR(), 0);
        EXPECT_EQ(m.vuMax2sCountR(), 0);

        // From the next block the maxima rise with the block's values again,
        // and take them at the block end.
        m.beginBlock(44100.0, 512);
        m.update(0.05, 0.02);
        m.update(0.3, 0.0);
        m.endBlock(44100.0, 512);
        EXPECT_EQ(m.history.peakMax2sLeft.load(), 0.3);
        EXPECT_EQ(m.history.peakMax2sRight.load(), std::max(0.02, c.lastRight));
        EXPECT_EQ(m.peakMax2sCountL(), 512);
    }
}

TEST(MeterBallistics, NothingButSilenceKeepsTheMaximaAtZero)
{
    MeterBallistics m;
    for (int block = 0; block < 200; ++block) {
        runBlock(m, 44100.0, 512, 0.0, 0.0);
        const MeterReading r = readMeterHistory(m.history);
        for (double max : {r.peakMax2sLeft, r.vuMax2sLeft, r.peakMax2sRight, r.vuMax2sRight})
            ASSERT_EQ(max, 0.0) << "block " << block;
    }
}

TEST(MeterBallistics, EmptyAndNegativeBlocksStillAdvance)
{
    for (int frames : {0, -7}) {
        MeterBallistics m;
        runBlock(m, 44100.0, 512, 0.5, 0.5);
        for (int block = 0; block < 100; ++block) {
            m.beginBlock(44100.0, frames);
            m.endBlock(44100.0, frames);
        }
        EXPECT_EQ(m.history.readIndex.load(), 101);
        // No release without samples, and the hold does not count on.
        EXPECT_EQ(m.ppmLevelL(), 0.5);
        EXPECT_EQ(m.ppmHoldCountL(), 0.0);
        EXPECT_EQ(m.peakMax2sCountL(), 512);
    }
}

TEST(MeterBallistics, ResetClearsEverythingButTheIndices)
{
    MeterBallistics m;
    m.setLead(5);
    for (int block = 0; block < 1500; ++block)
        runBlock(m, 44100.0, 64, 1.5, 0.5);
    m.reset();
    for (const std::atomic<double>* ring : {m.history.vuLeft, m.history.vuRight, m.history.ppmLeft,
                                            m.history.ppmRight, m.history.clipLeft, m.history.clipRight})
        for (int i = 0; i < kMeterHistorySize; ++i)
            ASSERT_EQ(ring[i].load(), 0.0);
    const MeterReading r = readMeterHistory(m.history);
    for (double v : {r.vuLeft, r.vuRight, r.ppmLeft, r.ppmRight, r.clipLeft, r.clipRight,
                     r.peakMax2sLeft, r.vuMax2sLeft, r.peakMax2sRight, r.vuMax2sRight})
        EXPECT_EQ(v, 0.0);
    EXPECT_EQ(m.vuLevelL(), 0.0);
    EXPECT_EQ(m.ppmLevelR(), 0.0);
    EXPECT_EQ(m.ppmHoldCountL(), 0.0);
    EXPECT_EQ(m.vuMax2sCountL(), 0);
    EXPECT_EQ((m.history.writeIndex.load() - m.history.readIndex.load()) & kMeterHistoryMask, 5);
}

TEST(MeterBallistics, ReaderSeesTheEntryAtTheReadIndex)
{
    MeterBallistics m;
    m.setLead(3);
    for (int block = 0; block < 3; ++block)
        runBlock(m, 44100.0, 64, 0.25 * (block + 1), 0.0);
    // The reader now stands where the first block wrote.
    const MeterReading r = readMeterHistory(m.history);
    EXPECT_EQ(r.ppmLeft, 0.25);
    EXPECT_EQ(r.peakMax2sLeft, 0.75);
}

// The same maths written out plainly, to check the block end bit for bit.
struct ReferenceChannel {
    double vu = 0, ppm = 0, hold = 0;
    double vuEntry = 0, ppmEntry = 0, clipEntry = 0;
    // The two-second maxima, risen sample by sample, and how often each
    // started again from its block's own value.
    double peakMax = 0, vuMax = 0;
    int peakCount = 0, vuCount = 0;
    int peakRestarts = 0, vuRestarts = 0;
    void block(const std::vector<double>& x, double sr)
    {
        const double srInt = static_cast<int>(sr);
        const double frames = static_cast<double>(x.size());
        const double cVU = 1 - std::pow(kSettle, 1.0 / (srInt * 0.6));
        const double cPPM = 1 - std::pow(kSettle, 1.0 / (srInt * 0.6 / frames));
        double peak = 0, vuHighest = 0;
        for (double s : x) {
            peak = std::max(std::fabs(s), peak);
            vu = vu + (std::fabs(s) - vu) * cVU;
            vuHighest = std::max(vu, vuHighest);
            if (peak > peakMax) {
                peakMax = peak;
                peakCount = 0;
            }
            if (vu > vuMax) {
                vuMax = vu;
                vuCount = 0;
            }
        }
        peakCount += static_cast<int>(x.size());
        vuCount += static_cast<int>(x.size());
        if (peakCount >= 2 * sr) {
            peakCount = 0;
            peakMax = peak;
            ++peakRestarts;
        }
        if (vuCount >= 2 * sr) {
            vuCount = 0;
            vuMax = vuHighest;
            ++vuRestarts;
        }
        vu = std::min(vu, 4.0);
        const double p = std::min(peak, 4.0);
        if (p > ppm) {
            ppm = p;
            hold = 0;
        } else if (hold >= sr * 1.0) {
            ppm = ppm + (p - ppm) * cPPM;
        } else {
            hold = hold + frames;
        }
        vuEntry = vu / kReference;
        ppmEntry = ppm;
        clipEntry = p >= 1.0 ? 1.0 : 0.0;
    }
};

TEST(MeterBallistics, MatchesThePlainFormulasBitForBit)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> size(1, 700);
    std::uniform_real_distribution<double> level(-1.3, 1.3);
    MeterBallistics m;
    ReferenceChannel ref;
    // Long enough at each rate for the maxima to go two seconds without rising.
    for (int block = 0; block < 3000; ++block) {
        const double sr = block < 1500 ? 44100.0 : 96000.0;
        std::vector<double> x(size(rng));
        const double scale = block % 40 < 20 ? 1.0 : 0.05;
        for (double& s : x)
            s = level(rng) * scale;
        m.beginBlock(sr, static_cast<int>(x.size()));
        for (double s : x)
            m.update(s, 0.0);
        m.endBlock(sr, static_cast<int>(x.size()));
        ref.block(x, sr);
        ASSERT_EQ(lastEntry(m.history, m.history.vuLeft), ref.vuEntry) << "block " << block;
        ASSERT_EQ(lastEntry(m.history, m.history.ppmLeft), ref.ppmEntry) << "block " << block;
        ASSERT_EQ(lastEntry(m.history, m.history.clipLeft), ref.clipEntry) << "block " << block;
        ASSERT_EQ(m.history.peakMax2sLeft.load(), ref.peakMax) << "block " << block;
        ASSERT_EQ(m.history.vuMax2sLeft.load(), ref.vuMax) << "block " << block;
        ASSERT_EQ(m.peakMax2sCountL(), ref.peakCount) << "block " << block;
        ASSERT_EQ(m.vuMax2sCountL(), ref.vuCount) << "block " << block;
    }
    EXPECT_GE(ref.peakRestarts, 3);
    EXPECT_GE(ref.vuRestarts, 3);
}

TEST(MeterBallistics, RecoversFromNonFiniteSamplesAtTheBlockEnd)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    constexpr double kInf = std::numeric_limits<double>::infinity();
    MeterBallistics m;
    m.beginBlock(44100.0, 4);
    for (double x : {0.5, kNaN, kInf, -kInf})
        m.update(x, x);
    m.endBlock(44100.0, 4);
    for (double v : {m.vuLevelL(), m.vuLevelR(), m.ppmLevelL(), m.ppmLevelR(),
                     m.history.peakMax2sLeft.load(), m.history.vuMax2sLeft.load()})
        EXPECT_TRUE(std::isfinite(v)) << v;
    runBlock(m, 44100.0, 64, 0.25, 0.25);
    EXPECT_TRUE(std::isfinite(lastEntry(m.history, m.history.vuLeft)));
    EXPECT_GT(m.vuLevelL(), 0.0);
}

TEST(MeterBallistics, ReaderOnAnotherThreadSeesWholeEntries)
{
    MeterBallistics m;
    m.setLead(2);
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            const MeterReading r = readMeterHistory(m.history);
            ASSERT_TRUE(r.clipLeft == 0.0 || r.clipLeft == 1.0);
            ASSERT_TRUE(r.ppmLeft >= 0.0 && r.ppmLeft <= 4.0);
        }
    });
    for (int block = 0; block < 5000; ++block)
        runBlock(m, 48000.0, 32, (block % 3) * 0.6, 0.1);
    done.store(true);
    reader.join();
}

}  // namespace
