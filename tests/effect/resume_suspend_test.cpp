#include "chain_helpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>

using namespace chain_test;

namespace {

class ResumeSuspendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeEditor::clear();
        host.record = false;
    }

    // A few loud blocks, so that every state and meter holds something.
    static void play(Glowmere2& effect, int blocks = 8)
    {
        StereoBlock<double> block(256);
        for (int b = 0; b < blocks; ++b) {
            for (int i = 0; i < 256; ++i) {
                block.inL[i] = 2.0 * testSignal(b * 256 + i, 0);
                block.inR[i] = 2.0 * testSignal(b * 256 + i, 1);
            }
            block.run(effect);
        }
    }

    ScopedFakeHost host;
};

// An editor whose suspend hook checks that the effect's lock is free: a block
// on another thread must get through while the hook runs.
class LockCheckingEditor : public FakeEditor
{
public:
    explicit LockCheckingEditor(Glowmere2& e) : FakeEditor(e), effect(e) {}
    void suspend() override
    {
        std::thread other([this] {
            float* none[2] = {nullptr, nullptr};
            effect.processReplacing(none, none, 0);
        });
        other.join();
        FakeEditor::suspend();
    }
    static void make(Glowmere2& e) { new LockCheckingEditor(e); }

private:
    Glowmere2& effect;
};

} // namespace

TEST_F(ResumeSuspendTest, RatesSettleAndTheFiltersFollow)
{
    struct Case { float hostRate; double rate; double smoothing; int ticksIn64; };
    const Case cases[] = {
        {96000.0f, 96000.0, 0.00035, 8},
        {44100.0f, 44100.0, 0.001, 16},
        {8000.0f, 44100.0, 0.001, 16},      // untrusted: runs as 44.1 kHz
        {0.0f, 44100.0, 0.001, 16},
        {250000.0f, 44100.0, 0.001, 16},
    };
    for (const Case& c : cases) {
        auto effect = makeEffect({{kInputParam, 0.0f}}, c.hostRate);
        EXPECT_EQ(effect->getEffectSampleRate(), c.rate) << c.hostRate;
        EXPECT_EQ(effect->getSampleRate(), static_cast<float>(c.rate)) << c.hostRate;
        for (int channel = 0; channel < 2; ++channel) {
            EXPECT_EQ(effect->getDriveHighPass(channel)->getSampleRate(), c.rate);
            EXPECT_EQ(effect->getDriveHighPass(channel)->getSmoothingRate(), c.smoothing);
        }
        // The band filters are rebuilt for the settled rate.
        BF expected;
        HPFInit(&expected, static_cast<float>(effect->highFreqHz.load()), static_cast<float>(c.rate));
        EXPECT_EQ(effect->bandFilter[6].a.load(), expected.a.load());
        EXPECT_EQ(effect->bandFilter[9].b.load(), expected.b.load());
        LPFInit(&expected, static_cast<float>(1.9 * effect->lowFreqHz.load()), static_cast<float>(c.rate));
        EXPECT_EQ(effect->bandFilter[3].a.load(), expected.a.load());

        effect->setParameter(kInputParam, 1.0f);
        StereoBlock<float> block(64);
        block.run(*effect);
        EXPECT_EQ(effect->inputSmoothed, c.ticksIn64 / 4096.0) << c.hostRate;
    }
}

TEST_F(ResumeSuspendTest, SuspendRestsTheMetersAndTheBandStates)
{
    host.outputLatency = 8192;
    host.blockSize = 64;
    auto effect = makeEffect(worstCase());
    play(*effect);
    const ChainFollowers followers = effect->getFollowers();
    const double smoothed = effect->saturationSmoothed;
    FakeEditor::clear();

    effect->suspend();
    const meterhistorystruct& h = effect->getMeterHistory();
    for (int i = 0; i < kMeterHistorySize; ++i) {
        for (const std::atomic<double>* ring : {h.vuLeft, h.vuRight, h.ppmLeft, h.ppmRight, h.clipLeft, h.clipRight})
            ASSERT_EQ(ring[i].load(), 0.0) << i;
    }
    for (const std::atomic<double>* max : {&h.peakMax2sLeft, &h.vuMax2sLeft, &h.peakMax2sRight, &h.vuMax2sRight})
        EXPECT_EQ(max->load(), 0.0);
    EXPECT_EQ((h.writeIndex.load() - h.readIndex.load()) & kMeterHistoryMask, 106);
    const MeterBallistics& m = effect->getMeterBallistics();
    EXPECT_EQ(m.vuLevelL(), 0.0);
    EXPECT_EQ(m.ppmLevelR(), 0.0);
    EXPECT_EQ(m.ppmHoldCountL(), 0.0);
    for (const BF& f : effect->bandFilter) {
        EXPECT_EQ(f.x1, 1e-6);
        EXPECT_EQ(f.y1, 1e-6);
    }
    // Followers, envelopes and the smoothing stay where they were.
    EXPECT_EQ(effect->getFollowers().lowFollowerL, followers.lowFollowerL);
    EXPECT_EQ(effect->getFollowers().highEnvelopeR, followers.highEnvelopeR);
    EXPECT_EQ(effect->saturationSmoothed, smoothed);

    // Twice is the same as once, and the editor hears each.
    effect->suspend();
    EXPECT_EQ(effect->bandFilter[4].y1, 1e-6);
    EXPECT_EQ(FakeEditor::events(), (std::vector<std::string>{"suspend", "suspend"}));
}

TEST_F(ResumeSuspendTest, TheEditorHookRunsOutsideTheLock)
{
    auto effect = makeEffect({}, 44100.0f, {LockCheckingEditor::make});
    FakeEditor::clear();
    effect->suspend();
    EXPECT_EQ(FakeEditor::events(), (std::vector<std::string>{"suspend"}));
}

TEST_F(ResumeSuspendTest, ResumeStartsAtTheTargetsWithoutGlides)
{
    auto effect = makeEffect({{kSaturationParam, 0.2f}, {kMixParam, 0.5f}});
    play(*effect);
    effect->suspend();
    effect->setParameter(kSaturationParam, 0.9f);
    effect->setParameter(kMixParam, 0.8f);
    effect->setParameter(kOutputParam, 0.75f);
    const ChainFollowers followers = effect->getFollowers();
    const double bandState = effect->bandFilter[7].x1;
    effect->resume();
    EXPECT_EQ(effect->saturationSmoothed, static_cast<double>(0.9f));
    EXPECT_EQ(effect->outputSmoothed, static_cast<double>(0.75f));
    EXPECT_EQ(effect->getRunningValues().mixNow, static_cast<double>(0.8f) * static_cast<double>(0.8f));
    EXPECT_EQ(effect->getRunningValues().driveNow, effect->drive.load());
    // Followers and band states are not resume's business.
    EXPECT_EQ(effect->getFollowers().lowFollowerR, followers.lowFollowerR);
    EXPECT_EQ(effect->bandFilter[7].x1, bandState);
    // Fresh 26 Hz histories.
    for (int h = 0; h < Filter12::kHistoryCount; ++h)
        EXPECT_EQ(effect->getDriveHighPass(0)->getHistory(h), 0.0);

    // The first sample of the next block already runs at drive 26.11.
    StereoBlock<float> one(1);
    one.run(*effect);
    EXPECT_EQ(effect->getRunningValues().driveNow, driveFromSaturation(static_cast<double>(0.9f)));
    EXPECT_NEAR(effect->getRunningValues().driveNow, 26.11, 1e-5);
}
