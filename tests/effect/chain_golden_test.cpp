// The shipping chain against the reference chain (reference_chain.h), sample
// by sample, over every curve, band and clipper combination at three rates,
// automation across odd block sizes, NaN and infinite samples and
// near-silence. The shipping chain may differ from the reference by at most
// 1e-12 of full scale in the double entry and one unit in the last place of a
// float sample, the meters by as little; the first sample beyond that is named
// with the first state of the chain that differs at the end of its block.
//
// Fingerprints of the reference's own output, meter history and high-pass
// state guard the reference itself: a changed fingerprint means a changed
// sound, however small.
#include "chain_helpers.h"
#include "reference_chain.h"
#include "saturate.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <optional>
#include <sstream>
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

// How far the shipping chain may stray from the reference: -240 dB of full
// scale in double, one unit in the last place of a float.
constexpr double kDoubleBound = 1e-12;

bool within(double shipping, double reference, double bound = kDoubleBound)
{
    if (shipping == reference || (std::isnan(shipping) && std::isnan(reference)))
        return true;
    return std::fabs(shipping - reference) <= bound * std::max(1.0, std::fabs(reference));
}

bool within(float shipping, float reference)
{
    if (shipping == reference || (std::isnan(shipping) && std::isnan(reference)))
        return true;
    if (!std::isfinite(shipping) || !std::isfinite(reference))
        return false;
    return std::nextafter(reference, shipping) == shipping;
}

void addMeters(Fingerprint& f, const meterhistorystruct& h)
{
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
}

void addState(Fingerprint& f, const meterhistorystruct& history, const MeterBallistics& m, const Filter12* highPass[2])
{
    addMeters(f, history);
    f.add(m.vuLevelL());
    f.add(m.vuLevelR());
    f.add(m.ppmLevelL());
    f.add(m.ppmLevelR());
    for (int c = 0; c < 2; ++c) {
        for (int k = 0; k < Filter12::kHistoryCount; ++k)
            f.add(highPass[c]->getHistory(k));
        for (int k = 0; k < Filter12::kCoefCount; ++k)
            f.add(highPass[c]->getCurrentCoef(k));
    }
}

void addState(Fingerprint& f, const Glowmere2& effect)
{
    const Filter12* highPass[2] = {effect.getDriveHighPass(0), effect.getDriveHighPass(1)};
    addState(f, effect.getMeterHistory(), effect.getMeterBallistics(), highPass);
}

void addState(Fingerprint& f, const ReferenceChain& reference)
{
    const Filter12* highPass[2] = {&reference.highPass[0], &reference.highPass[1]};
    addState(f, reference.meters.history, reference.meters, highPass);
}

// The first state of the chain, in the order a sample meets it, where the
// shipping chain and the reference differ at all at the end of a block.
std::string firstStateDifference(const Glowmere2& effect, const ReferenceChain& reference)
{
    auto within = [](double a, double b) { return a == b || (std::isnan(a) && std::isnan(b)); };
    const char* channel[2] = {"left", "right"};
    auto band = [&](int stage, const char* name) -> std::optional<std::string> {
        for (int ch : {kLeft, kRight}) {
            const BF& f = effect.bandFilter[bandRecord(stage, ch)];
            if (!within(f.x1, reference.band[stage][ch].x1) || !within(f.y1, reference.band[stage][ch].y1))
                return std::string(name) + " (" + channel[ch] + ")";
        }
        return std::nullopt;
    };
    const ChainFollowers& fol = effect.getFollowers();
    auto pair = [&](double l, double r, const double* ref, const char* name) -> std::optional<std::string> {
        if (!within(l, ref[kLeft]))
            return std::string(name) + " (left)";
        if (!within(r, ref[kRight]))
            return std::string(name) + " (right)";
        return std::nullopt;
    };
    for (auto found : {band(kLowPass1, "low band, first low-pass"), band(kLowPass2, "low band, second low-pass"),
                       pair(fol.lowFollowerL, fol.lowFollowerR, reference.lowFollower, "low band, follower"),
                       band(kLowSat, "low band, low-pass behind the saturator"),
                       band(kHighPass1, "high band, first high-pass"), band(kHighPass2, "high band, second high-pass"),
                       pair(fol.highEnvelopeL, fol.highEnvelopeR, reference.highEnvelope, "high band, envelope")})
        if (found)
            return *found;
    for (int ch : {kLeft, kRight})
        for (int k = 0; k < Filter12::kHistoryCount; ++k)
            if (!within(effect.getDriveHighPass(ch)->getHistory(k), reference.highPass[ch].getHistory(k)))
                return std::string("26 Hz high-pass (") + channel[ch] + ")";
    const ChainRunningValues& v = effect.getRunningValues();
    const ChainRunningValues& r = reference.now;
    if (!within(v.inputGainNow, r.inputGainNow) || !within(v.driveNow, r.driveNow) ||
        !within(v.mixNow, r.mixNow) || !within(v.outputGainNow, r.outputGainNow) ||
        !within(v.makeup4Now, r.makeup4Now) || !within(v.lowMakeupNow, r.lowMakeupNow) ||
        !within(v.highMakeupNow, r.highMakeupNow))
        return "control tick (running values)";
    const MeterBallistics& m = effect.getMeterBallistics();
    if (!within(m.vuLevelL(), reference.meters.vuLevelL()) || !within(m.vuLevelR(), reference.meters.vuLevelR()) ||
        !within(m.ppmLevelL(), reference.meters.ppmLevelL()) || !within(m.ppmLevelR(), reference.meters.ppmLevelR()))
        return "meters";
    return "curve, mix, output gain or clipper (no state differs)";
}

// The meter entries the block end just wrote, and the maxima.
std::optional<std::string> meterDifference(const Glowmere2& effect, const ReferenceChain& reference)
{
    const meterhistorystruct& a = effect.getMeterHistory();
    const meterhistorystruct& b = reference.meters.history;
    const int w = (a.writeIndex.load() - 1) & kMeterHistoryMask;
    const std::pair<const char*, std::pair<double, double>> entries[] = {
        {"VU left", {a.vuLeft[w].load(), b.vuLeft[w].load()}},
        {"VU right", {a.vuRight[w].load(), b.vuRight[w].load()}},
        {"PPM left", {a.ppmLeft[w].load(), b.ppmLeft[w].load()}},
        {"PPM right", {a.ppmRight[w].load(), b.ppmRight[w].load()}},
        {"clip left", {a.clipLeft[w].load(), b.clipLeft[w].load()}},
        {"clip right", {a.clipRight[w].load(), b.clipRight[w].load()}},
        {"peak maximum left", {a.peakMax2sLeft.load(), b.peakMax2sLeft.load()}},
        {"VU maximum left", {a.vuMax2sLeft.load(), b.vuMax2sLeft.load()}},
        {"peak maximum right", {a.peakMax2sRight.load(), b.peakMax2sRight.load()}},
        {"VU maximum right", {a.vuMax2sRight.load(), b.vuMax2sRight.load()}},
    };
    if (a.writeIndex.load() != b.writeIndex.load())
        return std::string("meter write index");
    for (const auto& [name, values] : entries)
        if (!within(values.first, values.second))
            return std::string("meter ") + name;
    return std::nullopt;
}

struct Outcome {
    std::uint64_t shipping = 0;   // fingerprint of the effect's output and state
    std::uint64_t reference = 0;  // the same of the reference's
    std::string firstDifference;  // empty while the two agree within the bounds
    double largestDeviation = 0.0;  // the largest difference of an output sample
};

// One run through the effect and the reference side by side.
template <typename Sample>
Outcome compare(const Run& run)
{
    auto effect = makeEffect({}, run.sampleRate);
    ReferenceChain reference(*effect);
    for (const auto& [index, value] : run.params)
        effect->setParameter(index, value);
    Fingerprint shipping, own;
    Outcome outcome;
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
        std::vector<Sample> refL(frames), refR(frames);
        reference.process(*effect, block.inL.data(), block.inR.data(), refL.data(), refR.data(), frames);
        block.run(*effect);
        for (int i = 0; i < frames; ++i) {
            shipping.add(block.outL[i]);
            shipping.add(block.outR[i]);
            own.add(refL[i]);
            own.add(refR[i]);
        }
        if (!outcome.firstDifference.empty())
            continue;
        for (int i = 0; i < frames && outcome.firstDifference.empty(); ++i) {
            for (int ch : {kLeft, kRight}) {
                const Sample got = ch == kLeft ? block.outL[i] : block.outR[i];
                const Sample want = ch == kLeft ? refL[i] : refR[i];
                if (std::isfinite(got) && std::isfinite(want))
                    outcome.largestDeviation = std::max(outcome.largestDeviation, std::fabs(double(got) - double(want)));
                if (!within(got, want)) {
                    std::ostringstream text;
                    text.precision(17);
                    text << "block " << b << " sample " << i << (ch == kLeft ? " left" : " right") << ": "
                         << got << " against the reference's " << want << "; first state that differs: "
                         << firstStateDifference(*effect, reference);
                    outcome.firstDifference = text.str();
                    break;
                }
            }
        }
        if (outcome.firstDifference.empty())
            if (auto meter = meterDifference(*effect, reference))
                outcome.firstDifference = "block " + std::to_string(b) + ": " + *meter;
    }
    addState(shipping, *effect);
    addState(own, reference);
    outcome.shipping = shipping.h;
    outcome.reference = own.h;
    return outcome;
}

// Every curve through every band, clipper and tap combination, with the
// smoothing moving for the first blocks and settled for the last.
Run curveRun(int curve, int bands, bool clip, float sampleRate = 44100.0f)
{
    Run r;
    r.sampleRate = sampleRate;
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
    Run fastest = automationRun();
    fastest.sampleRate = 192000.0f;
    runs.emplace_back("automation192k", fastest);
    // Stages switched off and on again, after breaks shorter and longer than
    // the one from which they start afresh, with settings moved meanwhile.
    Run breaks = curveRun(kCurveTape1, 3, true);
    breaks.blockSizes = {512, 512, 300, 512, 100, 100, 512, 512, 2048, 512, 4096};
    breaks.changes = {{2, kLowOnParam, 0.0f},    {3, kLowOnParam, 1.0f},      {4, kHighOnParam, 0.0f},
                      {5, kHighOnParam, 1.0f},   {6, kProcessParam, 0.0f},    {6, kLowWarmthParam, 0.1f},
                      {7, kLowOnParam, 0.0f},    {7, kSaturationParam, 0.2f}, {8, kProcessParam, 1.0f},
                      {8, kLowOnParam, 1.0f},    {9, kHighOnParam, 0.0f},     {10, kHighOnParam, 1.0f}};
    runs.emplace_back("breaks", breaks);
    return runs;
}

// Every band and clipper combination of one curve at one rate: the two
// fingerprints folded over the eight runs, and the first difference.
template <typename Sample>
Outcome compareCurve(int curve, float sampleRate)
{
    Fingerprint shipping, own;
    Outcome all;
    for (int bands = 0; bands < 4; ++bands)
        for (bool clip : {false, true}) {
            const Outcome one = compare<Sample>(curveRun(curve, bands, clip, sampleRate));
            shipping.add(one.shipping);
            own.add(one.reference);
            all.largestDeviation = std::max(all.largestDeviation, one.largestDeviation);
            if (all.firstDifference.empty() && !one.firstDifference.empty())
                all.firstDifference = "bands " + std::to_string(bands) + (clip ? ", clipper" : "") + ": " +
                                      one.firstDifference;
        }
    all.shipping = shipping.h;
    all.reference = own.h;
    return all;
}

struct Expected {
    std::uint64_t single, twice;  // float entry, double entry
};

// Where the fingerprints came from: those at 44.1 kHz and the special runs up
// to "settled96k" were the shipping chain's own, recorded while it ran the
// arithmetic the reference now spells out, and the reference met every one of
// them to the bit when it was written; the high rates and "automation192k"
// were first taken from the reference then, with the shipping chain agreeing
// to the bit; "breaks" was taken from the reference when stages began to
// start afresh after a break, with the shipping chain within the bounds.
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
    {0x285feb3eb44cdb13ull, 0x37a32fad7b35800bull},  // automation192k
    {0xfbf2f44911d2e5c2ull, 0x1e9c6db7e4cc4d2dull},  // breaks
};

const Expected kCurvesHighRates[2][8] = {
    {  // 96 kHz
        {0xc91d13ec1c82944bull, 0xe601d6b4ad49b276ull},
        {0xa25bb53d1e0bbc12ull, 0xd39246806de4240eull},
        {0x51d54eb1754fa1aeull, 0x62b981940742c54dull},
        {0xa69c35921fdf746aull, 0x4b0cc13d154e07a7ull},
        {0x68ef4d2703341e7eull, 0xf19982bda6c2e410ull},
        {0xe34afe4b79fab4ecull, 0xfd3b1a60154952cfull},
        {0xd17c372e3814d499ull, 0x1f5d6a89f49e6961ull},
        {0xcd079d0dd23d254bull, 0x6d55ede8ff847ccbull},
    },
    {  // 192 kHz
        {0x0b971fd3fa3c12d4ull, 0xa8ea22ee2a6d117dull},
        {0x69feedef0019f005ull, 0xe681c6a3b1c02c66ull},
        {0xb5b40913b171c314ull, 0xf21b859852897c32ull},
        {0x14bb877678a94256ull, 0x4fa3973b8d1a8507ull},
        {0x06c7e012590da21eull, 0x1bab66dac7bb8b0aull},
        {0x679f111eb159fb6bull, 0xb6f752c1e4f36782ull},
        {0xd4ba7b99b43b3611ull, 0xdd73d36c07e5de95ull},
        {0xb711c740d519f40cull, 0x659b9de3a927ebdaull},
    },
};

// Checks one comparison: within the bounds, and the reference's fingerprint
// as recorded. `shipping` also holds the shipping chain to the bit while it
// runs the reference's own arithmetic.
void expectAgreement(const std::string& what, const Outcome& single, const Outcome& twice, const Expected& expected,
                     bool shippingExact)
{
    EXPECT_EQ(single.firstDifference, "") << what << ", float entry";
    EXPECT_EQ(twice.firstDifference, "") << what << ", double entry";
    EXPECT_EQ(single.reference, expected.single) << what << ": the reference's float fingerprint";
    EXPECT_EQ(twice.reference, expected.twice) << what << ": the reference's double fingerprint";
    if (shippingExact) {
        EXPECT_EQ(single.shipping, expected.single) << what << ": the shipping chain's float fingerprint";
        EXPECT_EQ(twice.shipping, expected.twice) << what << ": the shipping chain's double fingerprint";
    }
    // The largest difference seen, for whoever changes the shipping chain.
    std::printf("    %s: largest difference %.3g (float entry), %.3g (double entry)\n", what.c_str(),
                single.largestDeviation, twice.largestDeviation);
    if (single.reference != expected.single || twice.reference != expected.twice)
        std::printf("    {0x%016" PRIx64 "ull, 0x%016" PRIx64 "ull},  // %s\n", single.reference, twice.reference,
                    what.c_str());
}

// The shipping chain computes some steps in another order than the reference
// (the recursions with their non-recursive part first, curve 4's sine as a
// series), so its fingerprints are its own; only the bounds bind it.
constexpr bool kShippingExact = false;

} // namespace

TEST_F(ChainGoldenTest, EveryCurveBandAndClipperCombination)
{
    for (int curve = 0; curve < 8; ++curve)
        expectAgreement("curve " + std::to_string(curve), compareCurve<float>(curve, 44100.0f),
                        compareCurve<double>(curve, 44100.0f), kCurves[curve], kShippingExact);
}

TEST_F(ChainGoldenTest, EveryCurveBandAndClipperCombinationAtHighRates)
{
    for (int r = 0; r < 2; ++r) {
        const float rate = r == 0 ? 96000.0f : 192000.0f;
        for (int curve = 0; curve < 8; ++curve)
            expectAgreement("curve " + std::to_string(curve) + " at " + std::to_string(static_cast<int>(rate)),
                            compareCurve<float>(curve, rate), compareCurve<double>(curve, rate),
                            kCurvesHighRates[r][curve], kShippingExact);
    }
}

TEST_F(ChainGoldenTest, AutomationPoisonRatesAndSilence)
{
    const auto runs = specialRuns();
    ASSERT_EQ(runs.size(), std::size(kSpecial));
    for (std::size_t i = 0; i < runs.size(); ++i)
        expectAgreement(runs[i].first, compare<float>(runs[i].second), compare<double>(runs[i].second), kSpecial[i],
                        kShippingExact);
}
