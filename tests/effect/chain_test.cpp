#include "chain_helpers.h"
#include "chain_steps.h"
#include "saturate.h"

#include <gtest/gtest.h>

#include <cstdio>

#include <vector>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <thread>

using namespace chain_test;

namespace {

constexpr double kTwoPow12 = 4096.0;

class ChainTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeEditor::clear();
        host.record = false;
    }
    ScopedFakeHost host;
};

bool isSubnormal(double v)
{
    return std::fpclassify(v) == FP_SUBNORMAL;
}

} // namespace

// --- the small steps --------------------------------------------------------------

TEST(ChainSteps, NoiseWordsFromTheSeeds)
{
    uint32_t s1 = kNoiseSeed1, s2 = kNoiseSeed2, s3 = kNoiseSeed3;
    EXPECT_EQ(nextNoiseWord(s1, s2, s3), 2166752657u);
    EXPECT_EQ(s1, 4849673u);
    EXPECT_EQ(s2, 2323645853u);
    EXPECT_EQ(s3, 200015877u);
    EXPECT_EQ(nextNoiseWord(s1, s2, s3), 433761069u);
    EXPECT_EQ(nextNoiseWord(s1, s2, s3), 2733492204u);

    s1 = kNoiseSeed1, s2 = kNoiseSeed2, s3 = kNoiseSeed3;
    EXPECT_DOUBLE_EQ(nextNoise(s1, s2, s3), 8.972831519315383e-20);
    // Never more than the noise level, whatever the word.
    for (int i = 0; i < 100000; ++i)
        ASSERT_LE(std::fabs(nextNoise(s1, s2, s3)), 1e-17);
}

TEST(ChainSteps, EveryNoiseFormGivesTheScalarStepsBitForBit)
{
    // Runs of both parities, and words on both sides of 2^31, from the seeds
    // and from states far into the sequence.
    for (NoiseKernel kernel : {NoiseKernel::kScalar, NoiseKernel::kAvx2}) {
        if (!noiseKernelAvailable(kernel)) {
            std::printf("this processor has no AVX2: that form is not checked here\n");
            continue;
        }
        uint32_t e1 = kNoiseSeed1, e2 = kNoiseSeed2, e3 = kNoiseSeed3;
        uint32_t s1 = e1, s2 = e2, s3 = e3;
        std::vector<double> got(64), expected(64);
        for (int run : {1, 2, 3, 64, 63, 0, 17, 64, 64}) {
            for (int r = 0; r < 300; ++r) {
                fillNoiseWith(kernel, got.data(), run, s1, s2, s3);
                for (int i = 0; i < run; ++i)
                    expected[i] = nextNoise(e1, e2, e3);
                ASSERT_EQ(0, std::memcmp(got.data(), expected.data(), sizeof(double) * run)) << run;
                ASSERT_EQ(s1, e1);
                ASSERT_EQ(s2, e2);
                ASSERT_EQ(s3, e3);
            }
        }
    }
    // The form the chain takes is one of them.
    uint32_t s1 = kNoiseSeed1, s2 = kNoiseSeed2, s3 = kNoiseSeed3;
    double first[2];
    fillNoise(first, 2, s1, s2, s3);
    EXPECT_EQ(first[0], 8.972831519315383e-20);
}

TEST(ChainSteps, OutputClipperPoints)
{
    struct Case { double in, out; };
    const Case cases[] = {
        {1.0, 0.85}, {1.490526, 0.993807}, {5.0, 0.993807}, {-1.0, -0.85}, {-1.490526, -0.993807},
        {-5.0, -0.993807}, {0.0, 0.0}, {0.5, 0.5 - 0.15 * 0.125},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(outputClip(c.in), c.out) << c.in;
    EXPECT_TRUE(std::isnan(outputClip(std::nan(""))));
}

TEST(ChainSteps, SmoothingStepsAndDeadBand)
{
    struct Case { double from, to, after; };
    const Case cases[] = {
        {0.0, 1.0, 1.0 / kTwoPow12},
        {1.0, 0.0, 1.0 - 1.0 / kTwoPow12},
        {0.5, 0.5001, 0.5001},                 // within one step: lands on the target
        {0.5, 0.5 + 5e-8, 0.5},                // within 2^-24: stays
        {0.5, 0.5 - 5.960464477539063e-08, 0.5 - 5.960464477539063e-08},  // at 2^-24: moves
    };
    for (const Case& c : cases) {
        double v = c.from;
        smoothTowards(v, c.to);
        EXPECT_EQ(v, c.after) << c.from << " -> " << c.to;
    }
}

TEST(ChainSteps, TickPeriodAtTheCommonRates)
{
    struct Case { double rate; int period; };
    const Case cases[] = {{44100, 4}, {48000, 4}, {88200, 8}, {96000, 8}, {192000, 17},
                          // Rates no resume has settled: every sample ticks.
                          {0, 1}, {-44100, 1}, {std::nan(""), 1}, {1e30, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(controlTickPeriod(c.rate), c.period) << c.rate;
}

TEST(ChainSteps, BandFiltersCarryTheirNoiseInTheRecursion)
{
    BandState s{0.25, 0.5};
    EXPECT_EQ(bandLowPass(s, 1.0, 0.1, 0.8, 1e-17), (1.0 + 0.25) * 0.1 - 0.8 * 0.5 + 1e-17);
    EXPECT_EQ(s.x1, 1.0);
    EXPECT_EQ(s.y1, (1.0 + 0.25) * 0.1 - 0.8 * 0.5 + 1e-17);
    BandState h{0.25, 0.5};
    EXPECT_EQ(bandHighPass(h, 1.0, 0.9, 0.8), (1.0 - 0.25) * 0.9 + 0.8 * 0.5);
    BandState n{0.0, 1.0};
    EXPECT_EQ(dropNaN(n, std::nan("")), 0.0);
    EXPECT_EQ(n.y1, 0.0);
}

// --- the chain through the effect ----------------------------------------------------------

TEST_F(ChainTest, CurveNoneIsUnityWhateverTheSaturation)
{
    EXPECT_NEAR(kDriveScale * kNoCurveGain, 0.99999999435, 2e-16);
    EXPECT_NEAR(saturate(kCurveNone, MakeupGains{}, kDriveScale), 0.99999999435, 2e-16);

    // The drive stage ignores "saturation" under curve 0, so two effects that
    // differ only there sound the same, bit for bit.
    auto soft = makeEffect({{kShapeParam, 0.0f}, {kSaturationParam, 0.0f}});
    auto hard = makeEffect({{kShapeParam, 0.0f}, {kSaturationParam, 1.0f}});
    StereoBlock<double> a(512), b(512);
    for (int block = 0; block < 4; ++block) {
        for (int i = 0; i < 512; ++i) {
            a.inL[i] = b.inL[i] = testSignal(block * 512 + i, 0);
            a.inR[i] = b.inR[i] = testSignal(block * 512 + i, 1);
        }
        a.run(*soft);
        b.run(*hard);
        ASSERT_EQ(a.outL, b.outL);
        ASSERT_EQ(a.outR, b.outR);
    }
}

TEST_F(ChainTest, BypassIsTheInputTimesTheInputGainExactly)
{
    auto effect = makeEffect({{kInputParam, 0.75f}});
    StereoBlock<float> block(64);
    for (int i = 0; i < 64; ++i) {
        block.inL[i] = static_cast<float>(testSignal(i, 0));
        block.inR[i] = static_cast<float>(testSignal(i, 1));
    }
    block.run(*effect);  // one chain block: its tick leaves the smoothed gain in force
    const ChainFollowers followers = effect->getFollowers();
    const double history = effect->getDriveHighPass(0)->getHistory(Filter12::kY1);

    effect->setParameter(kProcessParam, 0.0f);
    const double gain = effect->inputGain.load();
    EXPECT_EQ(gain, std::pow(10.0, (0.75 - 0.5) * 1.2));
    double loudest = 0.0;
    for (int repeat = 0; repeat < 3; ++repeat) {
        block.run(*effect);
        for (int i = 0; i < 64; ++i) {
            loudest = std::max(loudest, std::fabs(block.inL[i] * gain));
            ASSERT_EQ(block.outL[i], static_cast<float>(block.inL[i] * gain)) << i;
            ASSERT_EQ(block.outR[i], static_cast<float>(block.inR[i] * gain)) << i;
        }
    }
    // Nothing of the chain moved.
    EXPECT_EQ(effect->getFollowers().lowFollowerL, followers.lowFollowerL);
    EXPECT_EQ(effect->getFollowers().highEnvelopeR, followers.highEnvelopeR);
    EXPECT_EQ(effect->getDriveHighPass(0)->getHistory(Filter12::kY1), history);
    // The meters heard the bypassed signal.
    EXPECT_GE(effect->getMeterHistory().peakMax2sLeft.load(), loudest);
}

// A switched-off stage stands still; back on after 5 ms or more (220 frames at
// 44.1 kHz, however the host cut them into blocks) it starts from the state a
// newly made effect gives it, after less it goes on from where it stopped.
TEST_F(ChainTest, AStageBackFromABreakOfFiveMillisecondsStartsAfresh)
{
    struct Case {
        VstInt32 stageSwitch;
        std::vector<int> breakBlocks;
        bool fresh;
    };
    const Case cases[] = {
        {kLowOnParam, {219}, false}, {kLowOnParam, {220}, true},    {kLowOnParam, {110, 110}, true},
        {kHighOnParam, {5}, false},  {kHighOnParam, {4096}, true},  {kProcessParam, {100, 119}, false},
        {kProcessParam, {220}, true}, {kProcessParam, {0, 512}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "switch " << c.stageSwitch << ", break of " << c.breakBlocks.size()
                                        << " blocks, first " << c.breakBlocks[0]);
        auto effect = makeEffect(worstCase());
        StereoBlock<double> block(4096);
        long n = 0;
        auto play = [&](int frames) {
            for (int i = 0; i < frames; ++i, ++n) {
                block.inL[i] = testSignal(n, 0);
                block.inR[i] = testSignal(n, 1);
            }
            block.run(*effect, frames);
        };
        for (int b = 0; b < 4; ++b)
            play(512);
        effect->setParameter(c.stageSwitch, 0.0f);
        for (int frames : c.breakBlocks)
            play(frames);
        const ChainFollowers followers = effect->getFollowers();
        const double lowState = effect->bandFilter[bandRecord(kLowSat, kLeft)].y1;
        const double highState = effect->bandFilter[bandRecord(kHighPass2, kRight)].x1;
        const double history = effect->getDriveHighPass(kLeft)->getHistory(Filter12::kY1);
        ASSERT_NE(lowState, kBandFilterRestState);
        ASSERT_NE(highState, kBandFilterRestState);
        ASSERT_NE(history, 0.0);
        effect->setParameter(kSaturationParam, 0.1f);  // meanwhile, from 0.7

        effect->setParameter(c.stageSwitch, 1.0f);
        play(0);  // the state a block starts from, before any sample moves it
        const bool low = c.stageSwitch == kLowOnParam || c.stageSwitch == kProcessParam;
        const bool high = c.stageSwitch == kHighOnParam || c.stageSwitch == kProcessParam;
        const bool chain = c.stageSwitch == kProcessParam;
        EXPECT_EQ(effect->bandFilter[bandRecord(kLowSat, kLeft)].y1,
                  c.fresh && low ? kBandFilterRestState : lowState);
        EXPECT_EQ(effect->getFollowers().lowFollowerR, c.fresh && low ? 0.0 : followers.lowFollowerR);
        EXPECT_EQ(effect->bandFilter[bandRecord(kHighPass2, kRight)].x1,
                  c.fresh && high ? kBandFilterRestState : highState);
        EXPECT_EQ(effect->getFollowers().highEnvelopeL, c.fresh && high ? 0.0 : followers.highEnvelopeL);
        EXPECT_EQ(effect->getDriveHighPass(kLeft)->getHistory(Filter12::kY1), c.fresh && chain ? 0.0 : history);
        // A chain back from its break is at its targets at once, as after resume.
        EXPECT_EQ(effect->saturationSmoothed == effect->saturationNorm.load(), c.fresh && chain);
    }
}

TEST_F(ChainTest, TickPeriodFollowsTheRate)
{
    struct Case { float rate; int ticksIn64; };
    // Ticks at samples 0, P, 2P, ... of every block.
    const Case cases[] = {{44100.0f, 16}, {96000.0f, 8}, {192000.0f, 4}};
    for (const Case& c : cases) {
        auto effect = makeEffect({{kInputParam, 0.0f}}, c.rate);
        effect->setParameter(kInputParam, 1.0f);
        StereoBlock<double> block(64);
        block.run(*effect);
        EXPECT_EQ(effect->inputSmoothed, c.ticksIn64 / kTwoPow12) << c.rate;
    }
}

TEST_F(ChainTest, AFullSaturationJumpTakes4096Ticks)
{
    auto effect = makeEffect({{kSaturationParam, 0.0f}});
    effect->setParameter(kSaturationParam, 1.0f);
    StereoBlock<float> block(4);  // one tick per block at 44.1 kHz
    for (int tick = 1; tick < 4096; ++tick)
        block.run(*effect);
    EXPECT_LT(effect->getRunningValues().driveNow, 32.0);
    EXPECT_EQ(effect->saturationSmoothed, 4095 / kTwoPow12);
    block.run(*effect);
    EXPECT_EQ(effect->getRunningValues().driveNow, 32.0);
    EXPECT_EQ(effect->drive.load(), 32.0);
    EXPECT_EQ(effect->driveInverse.load(), 1.0 / 32.0);
    const MakeupGains expected = makeupGains(32.0);
    EXPECT_EQ(effect->getRunningValues().makeup1Now, expected.makeup1);
    EXPECT_EQ(effect->makeup3.load(), expected.makeup3);
}

TEST_F(ChainTest, ATickAtRestStillReplacesTheGainsOfAParameterWrite)
{
    // Once every smoothed value rests the ticks skip their work; a parameter
    // write, even of the value already there, must still see its
    // single-precision gains replaced by the tick's own at the next tick.
    auto effect = makeEffect({{kSaturationParam, 0.3f}, {kInputParam, 0.3f}});
    StereoBlock<float> block(512);
    for (int b = 0; b < 200; ++b)
        block.run(*effect);
    const double drive = effect->getRunningValues().driveNow;
    auto stored = [&] {
        return std::vector<double>{effect->makeup1.load(), effect->makeup2.load(), effect->makeup3.load(),
                                   effect->makeup4.load(), effect->makeup5.load(), effect->makeup6.load()};
    };
    auto gains = [](const MakeupGains& m) {
        return std::vector<double>{m.makeup1, m.makeup2, m.makeup3, m.makeup4, m.makeup5, m.makeup6};
    };
    const std::vector<double> tick = gains(makeupGains(drive));
    const std::vector<double> change = gains(makeupGainsOnParameterChange(drive));
    ASSERT_NE(tick, change);
    ASSERT_EQ(stored(), tick);
    const double inputGain = effect->inputGain.load();

    effect->setParameter(kSaturationParam, 0.3f);
    effect->setParameter(kInputParam, 0.3f);
    EXPECT_EQ(stored(), change);
    StereoBlock<float> one(1);
    one.run(*effect);
    EXPECT_EQ(stored(), tick);
    EXPECT_EQ(effect->inputGain.load(), inputGain);
    EXPECT_EQ(effect->getRunningValues().driveNow, drive);
}

TEST_F(ChainTest, DriveHighPassTargetsAt26Hz)
{
    auto effect = makeEffect();
    for (int channel = 0; channel < 2; ++channel) {
        const Filter12* f = effect->getDriveHighPass(channel);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->getType(), Filter12::kHighPass);
        EXPECT_EQ(f->getFreq(), 26.0);
        EXPECT_NEAR(f->getTargetCoef(Filter12::kA0), 1.002608706914, 1e-12);
        EXPECT_NEAR(f->getTargetCoef(Filter12::kA1), -1.994782474808, 1e-12);
        EXPECT_NEAR(f->getTargetCoef(Filter12::kA2), 0.994796161462, 1e-12);
        EXPECT_NEAR(f->getTargetCoef(Filter12::kB0), 0.997394659067, 1e-12);
        EXPECT_NEAR(f->getTargetCoef(Filter12::kB1), -1.994789318135, 1e-12);
        EXPECT_NEAR(f->getTargetCoef(Filter12::kB2), 0.997394659067, 1e-12);
    }
}

// The same settings and input through both entries, in place and not.
TEST_F(ChainTest, FloatAndDoubleAgreeOnceNarrowedAndInPlaceMatchesSeparate)
{
    const std::initializer_list<std::pair<VstInt32, float>> settings[] = {
        {}, worstCase(), {{kShapeParam, 1.0f / 7.0f}, {kMixParam, 0.5f}, {kPrePostParam, 1.0f}},
        {{kShapeParam, 5.0f / 7.0f}, {kLowOnParam, 0.0f}, {kOutSaturationParam, 1.0f}},
        {{kShapeParam, 6.0f / 7.0f}, {kHighOnParam, 0.0f}, {kInputParam, 1.0f}},
        {{kShapeParam, 1.0f}, {kSaturationParam, 1.0f}},
    };
    for (const auto& params : settings) {
        auto f = makeEffect(params);
        auto d = makeEffect(params);
        auto inPlace = makeEffect(params);
        StereoBlock<float> fb(300);
        StereoBlock<double> db(300);
        std::vector<float> shared[2] = {std::vector<float>(300), std::vector<float>(300)};
        for (int block = 0; block < 20; ++block) {
            for (int i = 0; i < 300; ++i) {
                fb.inL[i] = static_cast<float>(testSignal(block * 300 + i, 0));
                fb.inR[i] = static_cast<float>(testSignal(block * 300 + i, 1));
                db.inL[i] = fb.inL[i];
                db.inR[i] = fb.inR[i];
                shared[0][i] = fb.inL[i];
                shared[1][i] = fb.inR[i];
            }
            fb.run(*f);
            db.run(*d);
            float* both[2] = {shared[0].data(), shared[1].data()};
            StereoBlock<float>::process(*inPlace, both, both, 300);
            for (int i = 0; i < 300; ++i) {
                ASSERT_EQ(fb.outL[i], static_cast<float>(db.outL[i])) << block << " " << i;
                ASSERT_EQ(fb.outR[i], static_cast<float>(db.outR[i])) << block << " " << i;
                ASSERT_EQ(shared[0][i], fb.outL[i]) << block << " " << i;
                ASSERT_EQ(shared[1][i], fb.outR[i]) << block << " " << i;
                ASSERT_TRUE(std::isfinite(db.outL[i]));
            }
        }
    }
}

TEST_F(ChainTest, MonoOutputWritesOnlyTheLeftResult)
{
    auto stereo = makeEffect(worstCase());
    StereoBlock<double> reference(256);
    for (int i = 0; i < 256; ++i) {
        reference.inL[i] = testSignal(i, 0);
        reference.inR[i] = testSignal(i, 1);
    }
    reference.run(*stereo);

    struct Case { bool pinConnected; int outputs; };
    const Case cases[] = {{false, 2}, {true, 1}};
    for (const Case& c : cases) {
        host.rightOutputConnected = c.pinConnected;
        auto effect = makeEffect(worstCase());
        if (c.outputs == 1) {
            VstSpeakerArrangement in{}, out{};
            in.numChannels = 1;
            out.numChannels = 1;
            ASSERT_TRUE(effect->setSpeakerArrangement(&in, &out));
        }
        StereoBlock<double> block(256);
        block.inL = reference.inL;
        block.inR = c.outputs == 1 ? reference.inL : reference.inR;
        std::fill(block.outR.begin(), block.outR.end(), 7.0);
        block.run(*effect);
        EXPECT_EQ(block.outL, reference.outL);
        EXPECT_EQ(block.outR, std::vector<double>(256, 7.0));
        host.rightOutputConnected = true;
    }
}

TEST_F(ChainTest, AMissingRightInputFeedsTheLeftIntoBothChannels)
{
    enum How { kPinOff, kNullBuffer, kMonoLayout };
    for (How how : {kPinOff, kNullBuffer, kMonoLayout}) {
        host.rightInputConnected = how != kPinOff;
        auto effect = makeEffect(worstCase());
        if (how == kMonoLayout) {
            VstSpeakerArrangement in{}, out{};
            in.numChannels = 1;
            out.numChannels = 2;
            ASSERT_TRUE(effect->setSpeakerArrangement(&in, &out));
        }
        std::vector<double> left(256), right(256, 3.0), outL(256), outR(256);
        for (int i = 0; i < 256; ++i)
            left[i] = testSignal(i, 0);
        double* ins[2] = {left.data(), how == kNullBuffer ? nullptr : right.data()};
        double* outs[2] = {outL.data(), outR.data()};
        effect->processDoubleReplacing(ins, outs, 256);
        // Both channels start from the same state, so the same input gives the same output.
        EXPECT_EQ(outR, outL) << how;
        EXPECT_NE(outL, std::vector<double>(256, 0.0)) << how;
        host.rightInputConnected = true;
    }
}

TEST_F(ChainTest, ANegativeOrZeroFrameCountProcessesNothingButAdvancesTheMeters)
{
    auto effect = makeEffect();
    const int32_t write = effect->getMeterHistory().writeIndex.load();
    StereoBlock<float> block(8);
    std::fill(block.outL.begin(), block.outL.end(), 2.0f);
    std::fill(block.inL.begin(), block.inL.end(), 0.5f);
    block.run(*effect, -5);
    block.run(*effect, 0);
    EXPECT_EQ(block.outL, std::vector<float>(8, 2.0f));
    EXPECT_EQ(effect->getMeterHistory().writeIndex.load(), (write + 2) & kMeterHistoryMask);
    EXPECT_EQ(effect->getMeterBallistics().ppmHoldCountL(), 0.0);
    // Null buffers are no block either.
    effect->processReplacing(nullptr, nullptr, 8);
    float* none[2] = {nullptr, nullptr};
    effect->processReplacing(none, none, 8);
    EXPECT_EQ(effect->getMeterHistory().writeIndex.load(), (write + 4) & kMeterHistoryMask);
}

TEST_F(ChainTest, RecoversFromNonFiniteInputAtTheNextBlock)
{
    const double poison[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity()};
    for (double bad : poison) {
        for (bool bothChannels : {false, true}) {
            auto effect = makeEffect(worstCase());
            StereoBlock<double> block(128);
            for (int i = 0; i < 128; ++i) {
                block.inL[i] = testSignal(i, 0);
                block.inR[i] = testSignal(i, 1);
            }
            block.inR[10] = bad;
            if (bothChannels)
                block.inL[100] = bad;
            block.run(*effect);
            for (int i = 0; i < 128; ++i) {
                block.inL[i] = testSignal(i + 128, 0);
                block.inR[i] = testSignal(i + 128, 1);
            }
            for (int next = 0; next < 4; ++next) {
                block.run(*effect);
                for (int i = 0; i < 128; ++i) {
                    ASSERT_TRUE(std::isfinite(block.outL[i])) << bad << " " << next << " " << i;
                    ASSERT_TRUE(std::isfinite(block.outR[i])) << bad << " " << next << " " << i;
                }
            }
            const meterhistorystruct& h = effect->getMeterHistory();
            EXPECT_TRUE(std::isfinite(h.peakMax2sRight.load()));
            EXPECT_TRUE(std::isfinite(h.vuMax2sRight.load()));
            EXPECT_TRUE(std::isfinite(effect->getMeterBallistics().vuLevelR()));
        }
    }
}

TEST_F(ChainTest, NoSubnormalsAfterABurstAndThirtySecondsOfSilence)
{
    const std::initializer_list<std::pair<VstInt32, float>> settings[] = {
        {}, worstCase(), {{kLowOnParam, 0.0f}, {kHighOnParam, 0.0f}, {kShapeParam, 0.0f}}};
    for (const auto& params : settings) {
        auto effect = makeEffect(params);
        StereoBlock<double> block(512);
        for (int i = 0; i < 512; ++i) {
            block.inL[i] = i % 2 ? 1.0 : -1.0;
            block.inR[i] = testSignal(i, 1) * 4.0;
        }
        for (int b = 0; b < 20; ++b)
            block.run(*effect);
        std::fill(block.inL.begin(), block.inL.end(), 0.0);
        std::fill(block.inR.begin(), block.inR.end(), 0.0);
        const int blocks = 30 * 44100 / 512;
        for (int b = 0; b < blocks; ++b) {
            block.run(*effect);
            for (int i = 0; i < 512; ++i)
                ASSERT_FALSE(isSubnormal(block.outL[i]) || isSubnormal(block.outR[i])) << b << " " << i;
        }
        for (const BF& f : effect->bandFilter) {
            EXPECT_FALSE(isSubnormal(f.x1));
            EXPECT_FALSE(isSubnormal(f.y1));
        }
        const ChainFollowers& fo = effect->getFollowers();
        for (double v : {fo.lowFollowerL, fo.lowFollowerR, fo.highEnvelopeL, fo.highEnvelopeR})
            EXPECT_FALSE(isSubnormal(v));
        for (int channel = 0; channel < 2; ++channel)
            for (int h = 0; h < Filter12::kHistoryCount; ++h)
                EXPECT_FALSE(isSubnormal(effect->getDriveHighPass(channel)->getHistory(h)));
        const MeterBallistics& m = effect->getMeterBallistics();
        for (double v : {m.vuLevelL(), m.vuLevelR(), m.ppmLevelL(), m.ppmLevelR()})
            EXPECT_FALSE(isSubnormal(v));
    }
}

// --- meters through the effect ----------------------------------------------------------------

TEST_F(ChainTest, MeterLeadFromTheHost)
{
    host.outputLatency = 8192;
    host.blockSize = 64;
    auto effect = makeEffect();
    EXPECT_EQ(effect->getMeterLead(), 106);
    StereoBlock<float> block(64);
    for (int b = 0; b < 2000; ++b)
        block.run(*effect);
    const meterhistorystruct& h = effect->getMeterHistory();
    EXPECT_EQ((h.writeIndex.load() - h.readIndex.load()) & kMeterHistoryMask, 106);
}

TEST_F(ChainTest, PpmHoldsForWholeBlocksThenFalls)
{
    // Bypassed at unity gain, the meters see the input itself.
    auto effect = makeEffect({{kProcessParam, 0.0f}, {kInputParam, 0.5f}});
    StereoBlock<float> block(512);
    std::fill(block.inL.begin(), block.inL.end(), 0.5f);
    block.run(*effect);
    const meterhistorystruct& h = effect->getMeterHistory();
    auto lastPpm = [&] { return h.ppmLeft[(h.writeIndex.load() - 1) & kMeterHistoryMask].load(); };
    EXPECT_EQ(lastPpm(), 0.5);
    std::fill(block.inL.begin(), block.inL.end(), 0.0f);
    for (int b = 1; b <= 87; ++b) {
        block.run(*effect);
        ASSERT_EQ(lastPpm(), 0.5) << b;
    }
    block.run(*effect);
    EXPECT_LT(lastPpm(), 0.5);
}

TEST_F(ChainTest, TwoSecondMaximaResetAfterTwoSecondsOfWholeBlocks)
{
    auto effect = makeEffect({{kProcessParam, 0.0f}, {kInputParam, 0.5f}});
    StereoBlock<float> block(512);
    block.inR[3] = -0.75f;
    block.run(*effect);
    const meterhistorystruct& h = effect->getMeterHistory();
    EXPECT_EQ(h.peakMax2sRight.load(), 0.75);
    block.inR[3] = 0.0f;
    // 172 blocks of 512 are 88064 samples, short of two seconds (88200).
    for (int b = 1; b < 172; ++b)
        block.run(*effect);
    EXPECT_EQ(h.peakMax2sRight.load(), 0.75);
    block.run(*effect);
    EXPECT_EQ(h.peakMax2sRight.load(), 0.0);
}

// A steady tone on each side at 44.1 kHz, block after block: 1 kHz on the
// left, 440 Hz on the right, both well above -100 dB at every meter point.
// Each repeats sample for sample (441 and 2205 samples hold whole periods),
// so that the VU comes to rest and its maxima, too, run out.
struct SteadyTone {
    long n = 0;
    void fill(StereoBlock<float>& block)
    {
        constexpr double kTwoPi = 6.283185307179586;
        for (std::size_t i = 0; i < block.inL.size(); ++i, ++n) {
            block.inL[i] = static_cast<float>(0.3 * std::sin(kTwoPi * 1000.0 * static_cast<double>(n % 441) / 44100.0));
            block.inR[i] = static_cast<float>(0.2 * std::sin(kTwoPi * 440.0 * static_cast<double>(n % 2205) / 44100.0 + 1.0));
        }
    }
};

// The four maxima as the editor reads them: left peak, left VU, right peak,
// right VU.
std::array<double, 4> readMaxima(const Glowmere2& effect)
{
    const MeterReading r = readMeterHistory(effect.getMeterHistory());
    return {r.peakMax2sLeft, r.vuMax2sLeft, r.peakMax2sRight, r.vuMax2sRight};
}

// Which maxima ran out of their two seconds at the last block end: a count
// stands at 0 after a block end only there, as one that rose has already
// counted the block.
std::array<bool, 4> restarted(const Glowmere2& effect)
{
    const MeterBallistics& m = effect.getMeterBallistics();
    return {m.peakMax2sCountL() == 0, m.vuMax2sCountL() == 0, m.peakMax2sCountR() == 0, m.vuMax2sCountR() == 0};
}

// Blocks of 1024 frames of the tone, checking after each that no maximum the
// editor reads is 0 (a read-out of "-oo"); returns how often each maximum
// started again from its block's own value.
template <typename Label>
std::array<int, 4> expectNoMaximumAtZero(Glowmere2& effect, SteadyTone& tone, int blocks, Label&& label)
{
    StereoBlock<float> block(1024);
    std::array<int, 4> restarts{};
    for (int b = 0; b < blocks; ++b) {
        tone.fill(block);
        block.run(effect);
        const std::array<double, 4> maxima = readMaxima(effect);
        const std::array<bool, 4> ran = restarted(effect);
        for (int k = 0; k < 4; ++k) {
            if (!(maxima[k] > 0.0)) {
                ADD_FAILURE() << "maximum " << k << " reads " << maxima[k] << " after " << label(b);
                return restarts;
            }
            restarts[k] += ran[k];
        }
    }
    return restarts;
}

TEST_F(ChainTest, UnderASteadyToneNoMaximumReadsZeroAcrossItsTwoSecondRestarts)
{
    struct Case { const char* point; float prePost; };
    for (const Case c : {Case{"in", 0.0f}, Case{"drv", 0.5f}, Case{"out", 1.0f}}) {
        SCOPED_TRACE(c.point);
        auto effect = makeEffect({{kPrePostParam, c.prePost}});
        SteadyTone tone;
        // Twenty seconds in blocks of 1024, as a host plays it: the VU creeps
        // up to its level for about ten, and its maxima rise with it.
        const std::array<int, 4> restarts =
            expectNoMaximumAtZero(*effect, tone, 862, [](int b) { return "block " + std::to_string(b); });
        for (int k = 0; k < 4; ++k)
            EXPECT_GE(restarts[k], 2) << "maximum " << k;
    }
}

TEST_F(ChainTest, SwitchingTheMeterPointLeavesNoMaximumAtZero)
{
    // A quiet input driven hard: the drive point is far louder than the
    // others, so its maxima outlast a switch away from it by two seconds and
    // then fall to the new point's level.
    auto effect = makeEffect({{kSaturationParam, 1.0f}, {kInputParam, 0.3f}, {kPrePostParam, 0.5f}});
    SteadyTone tone;
    // The meter point and how many blocks it stays: shorter and longer than
    // the two seconds (86 blocks) a maximum lasts.
    const std::pair<float, int> points[] = {{0.5f, 100}, {0.0f, 130}, {1.0f, 40},  {0.5f, 20},
                                            {1.0f, 95},  {0.0f, 60},  {0.5f, 110}, {1.0f, 120}};
    std::array<int, 4> restarts{};
    int index = 0;
    for (const auto& [prePost, blocks] : points) {
        effect->setParameter(kPrePostParam, prePost);
        const std::array<int, 4> here = expectNoMaximumAtZero(*effect, tone, blocks, [&](int b) {
            return "block " + std::to_string(b) + " after switch " + std::to_string(index);
        });
        for (int k = 0; k < 4; ++k)
            restarts[k] += here[k];
        ++index;
    }
    for (int k = 0; k < 4; ++k)
        EXPECT_GE(restarts[k], 2) << "maximum " << k;
}

// --- threads ---------------------------------------------------------------------------------------

TEST_F(ChainTest, ThreadsAutomationWhileProcessing)
{
    auto effect = makeEffect(worstCase());
    std::atomic<bool> stop{false};
    std::atomic<long> blocksDone{0};
    long nonFiniteSamples = 0; // the audio thread's, read after it ended
    std::thread audio([&] {
        StereoBlock<float> f(128);
        StereoBlock<double> d(128);
        for (int i = 0; i < 128; ++i) {
            f.inL[i] = f.inR[i] = static_cast<float>(testSignal(i, 0));
            d.inL[i] = d.inR[i] = testSignal(i, 1);
        }
        auto countNonFinite = [&](const auto& block) {
            for (size_t i = 0; i < block.outL.size(); ++i)
                nonFiniteSamples += !std::isfinite(block.outL[i]) + !std::isfinite(block.outR[i]);
        };
        long blocks = 0;
        while (!stop.load() || blocks < 50) {
            if (blocks++ % 2) {
                f.run(*effect);
                countNonFinite(f);
            } else {
                d.run(*effect);
                countNonFinite(d);
            }
            blocksDone.store(blocks, std::memory_order_relaxed);
        }
    });
    // Automation starts once audio runs, so that the two meet.
    while (blocksDone.load(std::memory_order_relaxed) == 0)
        std::this_thread::yield();
    std::mt19937 random(7);
    std::uniform_int_distribution<int> index(0, 32);
    std::uniform_real_distribution<float> value(0.0f, 1.0f);
    // The last value each index was given (NaN: never set).
    std::vector<float> lastSet(33, std::numeric_limits<float>::quiet_NaN());
    // The editor's own reads of the meters and the parameter texts, too.
    char text[64];
    for (int i = 0; i < 3000; ++i) {
        const int k = index(random);
        lastSet[k] = value(random);
        effect->setParameter(k, lastSet[k]);
        effect->getParameterDisplay(i % 16, text);
        readMeterHistory(effect->getMeterHistory());
    }
    stop = true;
    audio.join();
    EXPECT_TRUE(effect->isComplete());
    EXPECT_EQ(nonFiniteSamples, 0);
    // Each value arrived whole: the last one set is the one kept (28 to 30
    // keep nothing), in the effect and in the current preset.
    for (int k = 0; k < 33; ++k) {
        const float v = effect->getParameter(k);
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << k;
        if (std::isnan(lastSet[k]))
            continue;
        const bool noParameter = k >= kNumPresetValues && k <= 30;
        EXPECT_EQ(v, noParameter ? 0.0f : lastSet[k]) << k;
        if (k < kNumPresetValues) {
            EXPECT_EQ(effect->presetValue(0, k), lastSet[k]) << k;
        }
    }
}
