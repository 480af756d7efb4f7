#include "Glowmere2.h"
#include "fakes.h"
#include "saturate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every parameter field by name, read whole, so that a test can tell which of
// them a request changed.
using Fields = std::map<std::string, double>;

Fields snapshot(const Glowmere2& e)
{
    Fields f;
#define QEB_FIELD(name) f[#name] = static_cast<double>(e.name.load(std::memory_order_relaxed))
    QEB_FIELD(inputNorm);
    QEB_FIELD(saturationNorm);
    QEB_FIELD(shapeNorm);
    QEB_FIELD(highFreqNorm);
    QEB_FIELD(highSoftnessNorm);
    QEB_FIELD(highLevelNorm);
    QEB_FIELD(lowFreqNorm);
    QEB_FIELD(lowWarmthNorm);
    QEB_FIELD(lowLevelNorm);
    QEB_FIELD(outputNorm);
    QEB_FIELD(biasNorm);
    QEB_FIELD(prePostNorm);
    QEB_FIELD(processNorm);
    QEB_FIELD(lowOnNorm);
    QEB_FIELD(highOnNorm);
    QEB_FIELD(param32Norm);
    QEB_FIELD(mixNorm);
    QEB_FIELD(outSaturationNorm);
    QEB_FIELD(inputGain);
    QEB_FIELD(drive);
    QEB_FIELD(driveInverse);
    QEB_FIELD(makeup1);
    QEB_FIELD(makeup2);
    QEB_FIELD(makeup3);
    QEB_FIELD(makeup4);
    QEB_FIELD(makeup5);
    QEB_FIELD(makeup6);
    QEB_FIELD(makeup7);
    QEB_FIELD(shapeIndex);
    QEB_FIELD(biasValue);
    QEB_FIELD(highFreqHz);
    QEB_FIELD(highFreqInverse);
    QEB_FIELD(lowFreqHz);
    QEB_FIELD(outputGain);
    QEB_FIELD(prePostActive);
    QEB_FIELD(processActive);
    QEB_FIELD(lowOnActive);
    QEB_FIELD(highOnActive);
    QEB_FIELD(param32Active);
    QEB_FIELD(mixSquared);
    QEB_FIELD(outSaturationActive);
    QEB_FIELD(outSaturationOn);
#undef QEB_FIELD
    f["saturationSmoothed"] = e.saturationSmoothed;
    f["inputSmoothed"] = e.inputSmoothed;
    f["outputSmoothed"] = e.outputSmoothed;
    f["lowLevelSmoothed"] = e.lowLevelSmoothed;
    f["lowWarmthSmoothed"] = e.lowWarmthSmoothed;
    f["highLevelSmoothed"] = e.highLevelSmoothed;
    f["highSoftnessSmoothed"] = e.highSoftnessSmoothed;
    for (int i = 0; i < kNumReservedParams; ++i)
        f["reservedValues" + std::to_string(i)] = e.reservedValues[i].load();
    for (int i = 0; i < kNumBandFilters; ++i) {
        const BF& b = e.bandFilter[i];
        const std::string n = "bandFilter" + std::to_string(i);
        f[n + ".x1"] = b.x1;
        f[n + ".y1"] = b.y1;
        f[n + ".a"] = b.a.load();
        f[n + ".b"] = b.b.load();
        f[n + ".offset"] = b.offset.load();
    }
    return f;
}

// The names of the fields whose values differ.
std::vector<std::string> changed(const Fields& before, const Fields& after)
{
    std::vector<std::string> names;
    for (const auto& [name, value] : after)
        if (std::memcmp(&value, &before.at(name), sizeof value) != 0)
            names.push_back(name);
    return names;
}

std::vector<std::string> filterCoefficients(std::initializer_list<int> filters)
{
    std::vector<std::string> names;
    for (int i : filters)
        for (const char* part : {".a", ".b"})  // the offset never changes
            names.push_back("bandFilter" + std::to_string(i) + part);
    return names;
}

std::vector<std::string> sorted(std::vector<std::string> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

std::string name(Glowmere2& e, VstInt32 index)
{
    char text[64] = {};
    e.getParameterName(index, text);
    return text;
}

std::string label(Glowmere2& e, VstInt32 index)
{
    char text[64] = {};
    e.getParameterLabel(index, text);
    return text;
}

std::string display(Glowmere2& e, VstInt32 index)
{
    char text[64] = {};
    e.getParameterDisplay(index, text);
    return text;
}

double levelGainOf(double norm)
{
    return std::pow(10.0, (norm - 0.5) * 1.2);
}

class ParametersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FakeEditor::clear();
        effect = std::make_unique<Glowmere2>(FakeHost::callback, Glowmere2Parts{FakeEditor::make});
        FakeEditor::clear();
    }
    ScopedFakeHost host;
    std::unique_ptr<Glowmere2> effect;
};

XPlatMutex noLock()
{
    return nullptr;
}

} // namespace

TEST(ParameterFields, ConstructionValuesBeforeAnyPresetIsApplied)
{
    ScopedFakeHost host;
    // Without a lock the constructor stops before the presets.
    Glowmere2 e(FakeHost::callback, Glowmere2Parts{nullptr, noLock});
    ASSERT_FALSE(e.isComplete());
    const Fields f = snapshot(e);
    const Fields expected = {
        {"inputNorm", 0.5}, {"saturationNorm", 0.3}, {"shapeNorm", 0.2}, {"highFreqNorm", 0.5},
        {"highSoftnessNorm", 0}, {"highLevelNorm", 0.5}, {"lowFreqNorm", 0.5}, {"lowWarmthNorm", 0},
        {"lowLevelNorm", 0.5}, {"outputNorm", 0.5}, {"biasNorm", 0.5}, {"prePostNorm", 0},
        {"processNorm", 1}, {"lowOnNorm", 1}, {"highOnNorm", 1}, {"param32Norm", 0}, {"mixNorm", 1},
        {"outSaturationNorm", 0}, {"inputGain", 0.5}, {"drive", 0.3}, {"shapeIndex", 0.2},
        {"highFreqHz", 0.5}, {"lowFreqHz", 0.5}, {"outputGain", 0.5}, {"prePostActive", 0},
        {"processActive", 1}, {"lowOnActive", 1}, {"highOnActive", 1}, {"param32Active", 0},
        {"mixSquared", 1}, {"outSaturationActive", 0}, {"outSaturationOn", 0}, {"biasValue", 0},
    };
    for (const auto& [field, value] : expected)
        EXPECT_EQ(f.at(field), value) << field;
    for (int i = 0; i < kNumReservedParams; ++i)
        EXPECT_EQ(e.reservedValues[i].load(), 0.0f) << i;
}

// One request per index: what is kept, which fields move, the host's text and
// the editor's plain value.
TEST_F(ParametersTest, EveryIndexStoresDerivesAndShows)
{
    struct Case
    {
        VstInt32 index;
        float value;
        std::vector<std::string> moved;  // beyond the preset slot
        const char* text;
        float plain;
    };
    const double v12 = 0.35f;
    const std::vector<Case> cases = {
        {0, 0.3f, {"processNorm", "processActive"}, "off", 0.0f},
        {0, 0.5f, {"processNorm", "processActive"}, "on", 1.0f},
        {1, 0.75f, {"inputNorm", "inputGain"}, "6.0", static_cast<float>(levelGainOf(0.75))},
        {2, 0.5f, {"mixNorm", "mixSquared"}, "50", 0.25f},
        {3, 0.25f, {"outputNorm", "outputGain"}, "-6.0", static_cast<float>(levelGainOf(0.25))},
        {4, 0.5f, {"saturationNorm", "drive", "driveInverse", "makeup1", "makeup2", "makeup3", "makeup4",
                   "makeup5", "makeup6"}, "50", 8.75f},
        {5, 0.5f, {"shapeNorm", "shapeIndex"}, "tape1", 4.0f},
        {6, 0.5f, {"lowOnNorm", "lowOnActive"}, "on", 1.0f},
        {7, 0.25f, {"lowFreqNorm", "lowFreqHz"}, "78", 78.125f},
        {8, 0.5f, {"lowWarmthNorm"}, "50", 9.325f},
        {9, 0.0f, {"lowLevelNorm"}, "-12.0", static_cast<float>(std::pow(10.0, -0.6))},
        {10, 0.49f, {"highOnNorm", "highOnActive"}, "off", 0.0f},
        {11, 0.2f, {"highFreqNorm", "highFreqHz", "highFreqInverse"}, "2400", 2400.0f},
        {12, 0.35f, {"highSoftnessNorm"}, "35", static_cast<float>(std::pow(10.0, (v12 - 0.1) * 8.0))},
        {13, 1.0f, {"highLevelNorm"}, "12.0", static_cast<float>(std::pow(10.0, 0.6))},
        {14, 0.5f, {"outSaturationNorm", "outSaturationActive", "outSaturationOn"}, "on", 1.0f},
        {15, 0.5f, {"prePostNorm", "prePostActive"}, "drv", 0.5f},
        {16, 0.3f, {"reservedValues0"}, "", 0.0f},
        {20, 0.3f, {"reservedValues4"}, "", 0.0f},
        {27, 0.9f, {"reservedValues11"}, "", 0.0f},
        {31, 0.25f, {"biasNorm", "biasValue"}, "-0.50", -0.5f},
        {32, 0.7f, {"param32Norm", "param32Active"}, "", 0.7f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("index " + std::to_string(c.index) + " value " + std::to_string(c.value));
        std::vector<std::string> moved = c.moved;
        if (c.index == 7)
            moved = sorted([&] {
                auto m = filterCoefficients({0, 1, 2, 3, 4, 5});
                m.insert(m.end(), c.moved.begin(), c.moved.end());
                return m;
            }());
        if (c.index == 11)
            moved = sorted([&] {
                auto m = filterCoefficients({6, 7, 8, 9});
                m.insert(m.end(), c.moved.begin(), c.moved.end());
                return m;
            }());
        // Start every case from other values, so that each named field really moves.
        effect->setParameter(c.index, c.value == 0.0f ? 1.0f : 0.0f);
        const Fields before = snapshot(*effect);
        FakeEditor::clear();
        effect->setParameter(c.index, c.value);
        EXPECT_EQ(changed(before, snapshot(*effect)), sorted(moved));
        EXPECT_EQ(effect->getParameter(c.index), c.value);
        if (c.index < 28) {
            EXPECT_EQ(effect->getPresetBank()[0].values[c.index], c.value);
        }
        EXPECT_EQ(display(*effect, c.index), c.text);
        EXPECT_FLOAT_EQ(effect->getParameterValue(c.index), c.plain);
        EXPECT_EQ(FakeEditor::events(), std::vector<std::string>{"setParameter " + std::to_string(c.index)});
        EXPECT_EQ(FakeEditor::values(), std::vector<float>{c.value});
    }
}

TEST_F(ParametersTest, DerivedValuesInTheChainsUnits)
{
    effect->setParameter(1, 0.75f);
    EXPECT_EQ(effect->inputGain.load(), std::pow(10.0, (double(0.75f) - 0.5) * 1.2));
    effect->setParameter(2, 0.3f);
    EXPECT_EQ(effect->mixSquared.load(), double(0.3f) * double(0.3f));
    effect->setParameter(3, 0.1f);
    EXPECT_EQ(effect->outputGain.load(), std::pow(10.0, (double(0.1f) - 0.5) * 1.2));

    for (float s : {0.0f, 0.5f, 1.0f}) {
        effect->setParameter(4, s);
        const double drive = double(s) * double(s) * 31.0 + 1.0;
        EXPECT_EQ(effect->drive.load(), drive);
        EXPECT_EQ(effect->driveInverse.load(), 1.0 / drive);
        const MakeupGains m = makeupGainsOnParameterChange(drive);
        EXPECT_EQ(effect->makeup1.load(), m.makeup1);
        EXPECT_EQ(effect->makeup2.load(), m.makeup2);
        EXPECT_EQ(effect->makeup3.load(), m.makeup3);
        EXPECT_EQ(effect->makeup4.load(), m.makeup4);
        EXPECT_EQ(effect->makeup5.load(), m.makeup5);
        EXPECT_EQ(effect->makeup6.load(), m.makeup6);
        EXPECT_EQ(effect->makeup7.load(), 1.0);
    }

    effect->setParameter(7, 1.0f);
    EXPECT_EQ(effect->lowFreqHz.load(), 500.0);
    effect->setParameter(7, 0.0f);
    EXPECT_EQ(effect->lowFreqHz.load(), 50.0);
    effect->setParameter(11, 1.0f);
    EXPECT_EQ(effect->highFreqHz.load(), 12000.0);
    EXPECT_EQ(effect->highFreqInverse.load(), 1.0 / 12000.0);
    effect->setParameter(31, 1.0f);
    EXPECT_EQ(effect->biasValue.load(), 1.0);
    effect->setParameter(31, 0.0f);
    EXPECT_EQ(effect->biasValue.load(), -1.0);
}

TEST_F(ParametersTest, BandFilterCoefficientsAtTheHostsRate)
{
    for (float rate : {44100.0f, 96000.0f}) {
        SCOPED_TRACE(rate);
        // A rate the host set counts once a resume (or suspend) has settled it;
        // until then the coefficients keep to the rate the effect trusts, so
        // that no order of host requests can hand them a rate like 0.
        effect->setSampleRate(rate);
        effect->resume();
        effect->setSampleRate(0.0f);
        effect->setParameter(7, 0.5f);  // 162.5 Hz
        effect->setParameter(11, 0.5f); // 4500 Hz
        const auto lowPass = [rate](float f) {
            const float k = static_cast<float>(1.0 / std::tan(double(f) * 3.141592653589793 / rate));
            const double a = 1.0 / (double(k) + 1.0);
            return std::pair{a, a * (1.0 - k)};
        };
        const auto highPass = [rate](float f) {
            const float k = static_cast<float>(std::tan(double(f) * 3.141592653589793 / rate));
            const double a = 1.0 / (double(k) + 1.0);
            return std::pair{a, a * (1.0 - k)};
        };
        struct Expected
        {
            int filter;
            std::pair<double, double> ab;
        };
        const std::vector<Expected> expected = {
            {0, lowPass(162.5f)}, {1, lowPass(162.5f)}, {4, lowPass(162.5f)}, {5, lowPass(162.5f)},
            {2, lowPass(308.75f)}, {3, lowPass(308.75f)},
            {6, highPass(4500.0f)}, {7, highPass(4500.0f)}, {8, highPass(4500.0f)}, {9, highPass(4500.0f)},
        };
        for (const Expected& e : expected) {
            const BF& b = effect->bandFilter[e.filter];
            EXPECT_EQ(b.a.load(), e.ab.first) << e.filter;
            EXPECT_EQ(b.b.load(), e.ab.second) << e.filter;
            EXPECT_EQ(b.offset.load(), 1e-12) << e.filter;
        }
    }
}

TEST(BandFilterSetUp, CoefficientsFromTheSinglePrecisionFactor)
{
    BF low, high;
    low.x1 = 0.25;
    low.y1 = -0.5;
    LPFInit(&low, 1000.0f, 48000.0f);
    HPFInit(&high, 1000.0f, 48000.0f);
    const double t = std::tan(3.141592653589793 * 1000.0 / 48000.0);
    const double kLow = static_cast<float>(1.0 / t);
    const double kHigh = static_cast<float>(t);
    EXPECT_EQ(low.a.load(), 1.0 / (kLow + 1.0));
    EXPECT_EQ(low.b.load(), (1.0 / (kLow + 1.0)) * (1.0 - kLow));
    EXPECT_EQ(high.a.load(), 1.0 / (kHigh + 1.0));
    EXPECT_EQ(high.b.load(), (1.0 / (kHigh + 1.0)) * (1.0 - kHigh));
    EXPECT_EQ(low.offset.load(), 1e-12);
    EXPECT_EQ(high.offset.load(), 1e-12);
    // The states are the chain's.
    EXPECT_EQ(low.x1, 0.25);
    EXPECT_EQ(low.y1, -0.5);
    LPFInit(nullptr, 1000.0f, 48000.0f);
    HPFInit(nullptr, 1000.0f, 48000.0f);
}

TEST_F(ParametersTest, EdgeCases)
{
    effect->setParameter(4, 1.7f);
    EXPECT_EQ(effect->getParameter(4), 1.0f);
    EXPECT_EQ(effect->drive.load(), 32.0);

    effect->setParameter(1, -0.2f);
    EXPECT_EQ(effect->getParameter(1), 0.0f);
    EXPECT_EQ(effect->inputGain.load(), std::pow(10.0, -0.6));
    EXPECT_EQ(display(*effect, 1), "-12.0");

    struct Shape
    {
        float value;
        double index;
        const char* text;
    };
    for (const Shape& s : {Shape{0.07f, 0, "none"}, Shape{0.072f, 1, "valve1"}, Shape{0.93f, 7, "digital"},
                           Shape{1.0f, 7, "digital"}}) {
        effect->setParameter(5, s.value);
        EXPECT_EQ(effect->shapeIndex.load(), s.index) << s.value;
        EXPECT_EQ(display(*effect, 5), s.text) << s.value;
    }

    struct PrePost
    {
        float value;
        const char* text;
        float plain;
    };
    for (const PrePost& p : {PrePost{0.333f, "in", 0.5f}, PrePost{0.3f, "in", 0.5f}, PrePost{0.5f, "drv", 0.5f},
                             PrePost{0.667f, "drv", 0.5f}, PrePost{0.7f, "out", 0.5f},
                             PrePost{0.75f, "out", 1.0f}, PrePost{0.0f, "in", 0.0f}, PrePost{1.0f, "out", 1.0f},
                             PrePost{0.24f, "in", 0.0f}}) {
        effect->setParameter(15, p.value);
        EXPECT_EQ(display(*effect, 15), p.text) << p.value;
        EXPECT_EQ(effect->getParameterValue(15), p.plain) << p.value;
    }

    effect->setParameter(14, 0.49f);
    EXPECT_EQ(effect->outSaturationOn.load(), 0);
    EXPECT_EQ(display(*effect, 14), "off");
    effect->setParameter(14, 0.5f);
    EXPECT_EQ(effect->outSaturationOn.load(), 1);
    EXPECT_EQ(display(*effect, 14), "on");

    effect->setParameter(20, 0.3f);
    EXPECT_EQ(effect->reservedValues[4].load(), 0.3f);
    EXPECT_EQ(effect->getPresetBank()[0].values[20], 0.3f);
    EXPECT_EQ(effect->getParameter(20), 0.3f);

    effect->setParameter(7, 0.5f);
    EXPECT_EQ(display(*effect, 7), "163");
    effect->setParameter(2, 0.995f);
    EXPECT_EQ(display(*effect, 2), "100");

    effect->setParameter(3, 0.75f);
    EXPECT_EQ(display(*effect, 3), "6.0");
    // The text follows the gain in force, which the audio thread moves.
    effect->outputGain.store(2.0);
    EXPECT_EQ(display(*effect, 3), "6.0");
    effect->outputGain.store(0.5);
    EXPECT_EQ(display(*effect, 3), "-6.0");
}

TEST_F(ParametersTest, BiasStartsInTheMiddle)
{
    EXPECT_EQ(effect->getParameter(31), 0.5f);
    EXPECT_EQ(display(*effect, 31), "0.00");
    EXPECT_EQ(effect->getParameterValue(31), 0.0f);
    effect->setParameter(31, 0.25f);
    EXPECT_EQ(effect->getParameter(31), 0.25f);
    EXPECT_EQ(display(*effect, 31), "-0.50");
    EXPECT_EQ(name(*effect, 31), "bias");
    EXPECT_EQ(label(*effect, 31), " ");
    EXPECT_EQ(name(*effect, 32), "");
    EXPECT_EQ(label(*effect, 32), "         ");
}

TEST_F(ParametersTest, IndicesThatAreNoParameter)
{
    for (VstInt32 index : {-1, 28, 29, 30, 33, 1000, INT_MIN, INT_MAX}) {
        SCOPED_TRACE(index);
        const Fields before = snapshot(*effect);
        std::vector<presetstruct> bank(effect->getPresetBank(), effect->getPresetBank() + kNumPresets);
        FakeEditor::clear();
        effect->setParameter(index, 0.3f);
        EXPECT_TRUE(changed(before, snapshot(*effect)).empty());
        EXPECT_EQ(std::memcmp(bank.data(), effect->getPresetBank(), bank.size() * sizeof(presetstruct)), 0);
        // The editor still hears of it, and ignores it.
        EXPECT_EQ(FakeEditor::events(), std::vector<std::string>{"setParameter " + std::to_string(index)});
        EXPECT_EQ(effect->getParameter(index), 0.0f);
        EXPECT_EQ(effect->getParameterValue(index), 0.0f);
        EXPECT_EQ(name(*effect, index), "");
        EXPECT_EQ(label(*effect, index), "");
        EXPECT_EQ(display(*effect, index), "");
        VstParameterProperties p{};
        EXPECT_FALSE(effect->getParameterProperties(index, &p));
    }
}

TEST_F(ParametersTest, NotANumberCountsAsZeroAndInfinitiesClamp)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        VstInt32 index;
        float value;
        float kept;
    };
    for (const Case& c : {Case{4, nan, 0.0f}, Case{4, inf, 1.0f}, Case{4, -inf, 0.0f}, Case{5, nan, 0.0f},
                          Case{14, nan, 0.0f}, Case{14, inf, 1.0f}, Case{20, nan, 0.0f}, Case{31, nan, 0.0f},
                          Case{7, -nan, 0.0f}, Case{11, inf, 1.0f}, Case{1, nan, 0.0f}}) {
        SCOPED_TRACE(std::to_string(c.index) + " " + std::to_string(c.value));
        effect->setParameter(c.index, 0.5f);
        FakeEditor::clear();
        effect->setParameter(c.index, c.value);
        EXPECT_EQ(effect->getParameter(c.index), c.kept);
        if (c.index < 28) {
            EXPECT_EQ(effect->getPresetBank()[0].values[c.index], c.kept);
        }
        EXPECT_EQ(FakeEditor::values(), std::vector<float>{c.kept});
        for (const auto& [field, value] : snapshot(*effect))
            EXPECT_FALSE(std::isnan(value)) << field;
    }
    effect->setParameter(4, nan);
    EXPECT_EQ(effect->drive.load(), 1.0);
    effect->setParameter(5, nan);
    EXPECT_EQ(effect->shapeIndex.load(), 0.0);
    EXPECT_EQ(display(*effect, 5), "none");
}

TEST_F(ParametersTest, NamesAndLabelsOfTheWholeIndexSpace)
{
    struct Text
    {
        const char* name;
        const char* label;
    };
    const Text texts[] = {
        {"process", "         "}, {"input", " dB   "},     {"mix", "         "},       {"output", " dB   "},
        {"saturation", " %     "}, {"shape", "       "},   {"lowOn", "         "},     {"lowFreq", " Hz   "},
        {"lowWarmth", " %    "},  {"lowLevel", " dB   "},  {"highOn", "         "},    {"highFreq", " Hz    "},
        {"highSoftness", " %    "}, {"highLevel", " dB   "}, {"outSaturation", " "}, {"pre/post", "         "},
    };
    for (VstInt32 i = 0; i < 16; ++i) {
        EXPECT_EQ(name(*effect, i), texts[i].name) << i;
        EXPECT_EQ(label(*effect, i), texts[i].label) << i;
    }
    for (VstInt32 i = 16; i < 31; ++i) {
        EXPECT_EQ(name(*effect, i), "") << i;
        EXPECT_EQ(label(*effect, i), "") << i;
        EXPECT_EQ(display(*effect, i), "") << i;
    }
}

TEST_F(ParametersTest, HostTextsStayWithinTheLongestName)
{
    // Every text with its terminator fits the 14 bytes "outSaturation" needs;
    // nothing beyond the terminator is written.
    for (float value : {0.0f, 0.3f, 0.5f, 1.0f}) {
        for (VstInt32 i = -2; i < 40; ++i) {
            effect->setParameter(i, value);
            for (auto get : {&Glowmere2::getParameterName, &Glowmere2::getParameterLabel,
                             &Glowmere2::getParameterDisplay}) {
                char text[64];
                std::memset(text, 0x55, sizeof text);
                (effect.get()->*get)(i, text);
                const size_t length = strnlen(text, sizeof text);
                ASSERT_LE(length, 13u) << i;
                for (size_t b = length + 1; b < sizeof text; ++b)
                    ASSERT_EQ(text[b], 0x55) << i << " byte " << b;
            }
        }
    }
}

TEST_F(ParametersTest, PropertiesOfTheSwitchesAndTheSelector)
{
    struct Case
    {
        VstInt32 index;
        VstInt32 flags;
        float step;
        const char* label;
        const char* shortLabel;
    };
    for (const Case& c : {Case{0, 5, 1.0f, "process", "process"}, Case{6, 5, 1.0f, "lowOn", "lowOn"},
                          Case{10, 5, 1.0f, "highOn", "highOn"},
                          Case{14, 5, 1.0f, "outSaturation", "outSatu"},
                          Case{15, 4, 0.5f, "pre/post", "pre/pos"}}) {
        SCOPED_TRACE(c.index);
        VstParameterProperties p;
        std::memset(&p, 0x55, sizeof p);
        VstParameterProperties untouched = p;
        ASSERT_TRUE(effect->getParameterProperties(c.index, &p));
        EXPECT_EQ(p.flags, c.flags);
        EXPECT_EQ(p.stepFloat, c.step);
        EXPECT_EQ(p.smallStepFloat, c.step);
        EXPECT_EQ(p.largeStepFloat, c.step);
        EXPECT_STREQ(p.label, c.label);
        EXPECT_STREQ(p.shortLabel, c.shortLabel);
        // No other member is written.
        p.flags = untouched.flags;
        p.stepFloat = p.smallStepFloat = p.largeStepFloat = untouched.stepFloat;
        std::memcpy(p.label, untouched.label, sizeof p.label);
        std::memcpy(p.shortLabel, untouched.shortLabel, sizeof p.shortLabel);
        EXPECT_EQ(std::memcmp(&p, &untouched, sizeof p), 0);
    }
    for (VstInt32 index : {1, 2, 5, 13, 16, 27, 31, 32, -1}) {
        VstParameterProperties p;
        std::memset(&p, 0x55, sizeof p);
        const VstParameterProperties untouched = p;
        EXPECT_FALSE(effect->getParameterProperties(index, &p)) << index;
        EXPECT_EQ(std::memcmp(&p, &untouched, sizeof p), 0) << index;
    }
    EXPECT_FALSE(effect->getParameterProperties(0, nullptr));
}

namespace {

// An editor that looks at the effect at the moment it is told of a change.
class WatchingEditor : public AEffEditor, public CEditorHooks
{
public:
    explicit WatchingEditor(Glowmere2& e) : AEffEditor(&e), effect(e) { e.attachEditor(this, this); }
    void setParameter(VstInt32 index, float) override
    {
        seen.push_back({effect.getParameter(index), effect.getPresetBank()[effect.getPresetNo()].values[index]});
    }
    void suspend() override {}
    void nameChangedExternal(const char*) override {}
    void loadDefaults() override {}
    static void make(Glowmere2& e) { new WatchingEditor(e); }

    Glowmere2& effect;
    std::vector<std::pair<float, float>> seen;
};

} // namespace

TEST(ParameterEditorHook, ComesLastWithEverythingInPlace)
{
    ScopedFakeHost host;
    Glowmere2 effect(FakeHost::callback, Glowmere2Parts{WatchingEditor::make});
    auto* editor = static_cast<WatchingEditor*>(effect.getEditor());
    editor->seen.clear();
    effect.setParameter(9, 0.8f);
    effect.setParameter(4, 2.0f);
    EXPECT_EQ(editor->seen, (std::vector<std::pair<float, float>>{{0.8f, 0.8f}, {1.0f, 1.0f}}));
}

TEST_F(ParametersTest, ThreadsSetAndReadWithoutTheLock)
{
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        char text[64];
        while (!stop.load()) {
            for (VstInt32 i = 0; i < 33; ++i) {
                effect->getParameter(i);
                effect->getParameterValue(i);
                effect->getParameterDisplay(i, text);
            }
        }
    });
    for (int n = 0; n < 2000; ++n)
        effect->setParameter(n % 33, static_cast<float>(n % 7) / 6.0f);
    stop = true;
    reader.join();
    EXPECT_EQ(effect->getParameter(0), static_cast<float>(1980 % 7) / 6.0f);
}
