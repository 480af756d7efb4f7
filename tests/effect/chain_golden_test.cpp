// Fingerprints of the chain's output, meter history and filter state over a
// fixed set of runs. The chain's arithmetic is exact to the bit, so any change
// made for speed must leave every fingerprint as it is; a changed fingerprint
// means a changed sound, however small.
#include "chain_helpers.h"
#include "saturate.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using namespace chain_test;

namespace {

class ChainGoldenTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeEditor::clear();
        host.record = false;
    }
    ScopedFakeHost host;
};

// FNV-1a over the bytes of every value fed in.
struct Fingerprint {
    std::uint64_t h = 14695981039346656037ull;

    template <typename T>
    void add(T v)
    {
        unsigned char bytes[sizeof(T)];
        std::memcpy(bytes, &v, sizeof(T));
        for (unsigned char b : bytes) {
            h ^= b;
            h *= 1099511628211ull;
        }
    }
};

struct Change {
    int block;  // set before this block runs
    VstInt32 index;
    float value;
};

struct Run {
    std::vector<std::pair<VstInt32, float>> params;
    std::vector<int> blockSizes;
    std::vector<Change> changes;
    float sampleRate = 44100.0f;
    double level = 1.0;
    int poisonBlock = -1;  // a block with a NaN and an infinity in it
};

void addState(Fingerprint& f, const Glowmere2& effect)
{
    const meterhistorystruct& h = effect.getMeterHistory();
    for (int i = 0; i < kMeterHistorySize; ++i) {
        f.add(h.vuLeft[i].load());
        f.add(h.vuRight[i].load());
        f.add(h.ppmLeft[i].load());
        f.add(h.ppmRight[i].load());
        f.add(h.clipLeft[i].load());
        f.add(h.clipRight[i].load());
    }
    f.add(h.writeIndex.load());
    f.add(h.readIndex.load());
    f.add(h.peakMax2sLeft.load());
    f.add(h.vuMax2sLeft.load());
    f.add(h.peakMax2sRight.load());
    f.add(h.vuMax2sRight.load());
    const MeterBallistics& m = effect.getMeterBallistics();
    f.add(m.vuLevelL());
    f.add(m.vuLevelR());
    f.add(m.ppmLevelL());
    f.add(m.ppmLevelR());
    for (int c = 0; c < 2; ++c) {
        const Filter12* hp = effect.getDriveHighPass(c);
        for (int k = 0; k < Filter12::kHistoryCount; ++k)
            f.add(hp->getHistory(k));
        for (int k = 0; k < Filter12::kCoefCount; ++k)
            f.add(hp->getCurrentCoef(k));
    }
}

template <typename Sample>
std::uint64_t fingerprint(const Run& run)
{
    auto effect = makeEffect({}, run.sampleRate);
    for (const auto& [index, value] : run.params)
        effect->setParameter(index, value);
    Fingerprint f;
    long n = 0;
    for (std::size_t b = 0; b < run.blockSizes.size(); ++b) {
        for (const Change& c : run.changes)
            if (c.block == static_cast<int>(b))
                effect->setParameter(c.index, c.value);
        const int frames = run.blockSizes[b];
        StereoBlock<Sample> block(frames);
        for (int i = 0; i < frames; ++i, ++n) {
            block.inL[i] = static_cast<Sample>(run.level * testSignal(n, 0));
            block.inR[i] = static_cast<Sample>(run.level * testSignal(n, 1));
        }
        if (static_cast<int>(b) == run.poisonBlock && frames > 20) {
            block.inL[7] = std::numeric_limits<Sample>::quiet_NaN();
            block.inR[19] = std::numeric_limits<Sample>::infinity();
        }
        block.run(*effect);
        for (int i = 0; i < frames; ++i) {
            f.add(block.outL[i]);
            f.add(block.outR[i]);
        }
    }
    addState(f, *effect);
    return f.h;
}

// Every curve through every band, clipper and tap combination, with the
// smoothing moving for the first blocks and settled for the last.
Run curveRun(int curve, int bands, bool clip)
{
    Run r;
    r.params = {{kShapeParam, shapeValue(curve)}, {kLowOnParam, (bands & 1) ? 1.0f : 0.0f},
                {kHighOnParam, (bands & 2) ? 1.0f : 0.0f}, {kOutSaturationParam, clip ? 1.0f : 0.0f},
                {kPrePostParam, static_cast<float>((curve + bands) % 3) * 0.5f}, {kSaturationParam, 0.8f},
                {kLowWarmthParam, 0.7f}, {kHighSoftnessParam, 0.3f}, {kMixParam, 0.9f}};
    r.blockSizes = {512, 333, 64, 65, 1, 3, 700, 512};
    r.level = clip ? 1.6 : 1.0;
    return r;
}

// Parameters changed between blocks of odd sizes, so that the smoothing runs
// across block ends and the band coefficients change under way.
Run automationRun()
{
    Run r;
    r.params = {{kLowOnParam, 1.0f}, {kHighOnParam, 1.0f}, {kShapeParam, shapeValue(kCurveTape1)}, {kOutSaturationParam, 1.0f}};
    r.blockSizes = {100, 37, 1, 2, 128, 511, 64, 63, 65, 999, 5, 256, 4096};
    r.changes = {{1, kSaturationParam, 1.0f}, {2, kInputParam, 0.8f}, {3, kMixParam, 0.3f}, {4, kOutputParam, 0.2f},
                 {5, kLowFreqParam, 0.9f}, {5, kHighFreqParam, 0.1f}, {6, kLowLevelParam, 0.1f}, {6, kHighLevelParam, 0.95f},
                 {7, kShapeParam, shapeValue(kCurveValve2)}, {8, kOutSaturationParam, 0.0f}, {8, kLowWarmthParam, 1.0f},
                 {9, kHighSoftnessParam, 1.0f}, {10, kProcessParam, 0.0f}, {11, kProcessParam, 1.0f}, {11, kSaturationParam, 0.0f},
                 {12, kShapeParam, shapeValue(kCurveDigital)}, {12, kHighOnParam, 0.0f}};
    return r;
}

std::vector<std::pair<std::string, Run>> specialRuns()
{
    std::vector<std::pair<std::string, Run>> runs;
    Run preset0;
    preset0.blockSizes = {512, 512, 512, 77};
    runs.emplace_back("preset0", preset0);
    runs.emplace_back("automation", automationRun());
    Run poison = curveRun(kCurveTape1, 3, true);
    poison.poisonBlock = 1;
    runs.emplace_back("poison", poison);
    Run poisonPlain;
    poisonPlain.blockSizes = {256, 256, 256, 256};
    poisonPlain.poisonBlock = 2;
    runs.emplace_back("poisonPreset0", poisonPlain);
    Run fast = automationRun();
    fast.sampleRate = 96000.0f;
    runs.emplace_back("automation96k", fast);
    Run quiet = curveRun(kCurveValve1, 3, false);
    quiet.level = 1e-6;
    quiet.blockSizes.push_back(44100);
    runs.emplace_back("quiet", quiet);
    // Long enough for the 26 Hz high-pass's gliding coefficients to come to rest
    // (about 31,000 samples at 44.1 kHz, 285,000 at 96 kHz), in blocks of every parity.
    std::vector<int> longBlocks(11, 4096);
    longBlocks.insert(longBlocks.end(), {333, 1, 4095, 64, 7, 2048});
    Run settled;
    settled.blockSizes = longBlocks;
    runs.emplace_back("settled", settled);
    Run settledWorst = curveRun(kCurveTape1, 3, true);
    settledWorst.blockSizes = longBlocks;
    runs.emplace_back("settledWorst", settledWorst);
    Run settled96k;
    settled96k.sampleRate = 96000.0f;
    settled96k.blockSizes.assign(72, 4096);
    settled96k.blockSizes.insert(settled96k.blockSizes.end(), {4095, 1, 333, 4096, 4096});
    settled96k.changes = {{60, kSaturationParam, 0.9f}, {61, kShapeParam, shapeValue(kCurveValve3)}};
    runs.emplace_back("settled96k", settled96k);
    return runs;
}

template <typename Sample>
std::uint64_t curveFingerprint(int curve)
{
    Fingerprint all;
    for (int bands = 0; bands < 4; ++bands)
        for (bool clip : {false, true})
            all.add(fingerprint<Sample>(curveRun(curve, bands, clip)));
    return all.h;
}

struct Expected {
    std::uint64_t single, twice;  // float entry, double entry
};

const Expected kCurves[8] = {
    {0x8755a336c78965e6ull, 0x86148b3aecf0c5bcull},
    {0x1fc0f482653f7d1eull, 0x71a8024936637206ull},
    {0x17730801700ccda3ull, 0xe4190a24563f3356ull},
    {0x13ac97c6bd9c294bull, 0x097e0ff13fcfbef8ull},
    {0x25fa60881ec3e88full, 0xa41a0519726c3f44ull},
    {0x164ffc7e9a9e9d99ull, 0x93fb71b0589073d2ull},
    {0xb0cf6d34d22b88f6ull, 0x06208e75a7c3f7b0ull},
    {0x4cbff1ecd0f5ee59ull, 0x76d444e7c81d65baull},
};

const Expected kSpecial[] = {
    {0xb78dc9b91e738e87ull, 0xc6557374e8b3057full},  // preset0
    {0x8c9bf2e94817bfd0ull, 0x8269aebf0e998db3ull},  // automation
    {0xaf4e3d7d4bb8b639ull, 0x74a2c8a66a45d1d4ull},  // poison
    {0x579077278c4e53d3ull, 0xe08469245df3e687ull},  // poisonPreset0
    {0x71dc6a98d76c60ffull, 0xcadc7f592476acfeull},  // automation96k
    {0x1425f253227edfc2ull, 0x900f657458a0d524ull},  // quiet
    {0x835b55b6d1c6ca45ull, 0xb8c050b19870a315ull},  // settled
    {0xd50ed03bc6f9ab46ull, 0xcd77f7f1892aa04dull},  // settledWorst
    {0xf730bffe456dedfcull, 0xfc92be03644a2f3aull},  // settled96k
};

} // namespace

TEST_F(ChainGoldenTest, EveryCurveBandAndClipperCombination)
{
    for (int curve = 0; curve < 8; ++curve) {
        const std::uint64_t single = curveFingerprint<float>(curve);
        const std::uint64_t twice = curveFingerprint<double>(curve);
        EXPECT_EQ(single, kCurves[curve].single) << "curve " << curve;
        EXPECT_EQ(twice, kCurves[curve].twice) << "curve " << curve;
        if (single != kCurves[curve].single || twice != kCurves[curve].twice)
            std::printf("    {0x%016" PRIx64 "ull, 0x%016" PRIx64 "ull},\n", single, twice);
    }
}

TEST_F(ChainGoldenTest, AutomationPoisonRatesAndSilence)
{
    const auto runs = specialRuns();
    ASSERT_EQ(runs.size(), std::size(kSpecial));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const std::uint64_t single = fingerprint<float>(runs[i].second);
        const std::uint64_t twice = fingerprint<double>(runs[i].second);
        EXPECT_EQ(single, kSpecial[i].single) << runs[i].first;
        EXPECT_EQ(twice, kSpecial[i].twice) << runs[i].first;
        if (single != kSpecial[i].single || twice != kSpecial[i].twice)
            std::printf("    {0x%016" PRIx64 "ull, 0x%016" PRIx64 "ull},  // %s\n", single, twice,
                        runs[i].first.c_str());
    }
}
