#include "Filter12.h"

#include <gtest/gtest.h>

#include <utility>

#include <iterator>

#include <cstring>

#include <vector>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kPi = 3.141592653589793;

TEST(Filter12, DriveHighPassTargetsAt26Hz)
{
    const Filter12 f(44100.0, Filter12::kHighPass, 26.0, 0.71, 0.0);
    struct Case { int coef; double expected; };
    const Case cases[] = {
        {Filter12::kA0, 1.002608706914}, {Filter12::kA1, -1.994782474808},
        {Filter12::kA2, 0.994796161462}, {Filter12::kB0, 0.997394659067},
        {Filter12::kB1, -1.994789318135}, {Filter12::kB2, 0.997394659067},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(f.getTargetCoef(c.coef), c.expected, 5e-13) << "coefficient " << c.coef;
    EXPECT_EQ(f.getTargetCoef(Filter12::kB0), f.getTargetCoef(Filter12::kB2));
    // A new filter starts from coefficients of 1 and glides.
    for (int c = 0; c < Filter12::kCoefCount; ++c)
        EXPECT_EQ(f.getCurrentCoef(c), 1.0);
}

TEST(Filter12, ResponseOfEachType)
{
    const double sr = 48000.0, freq = 1000.0, q = 0.7071, gainDb = 6.0;
    const double w0 = 2.0 * kPi * freq / sr;
    const double boost = std::pow(10.0, gainDb / 20.0);
    struct Case { int type; double w; double magnitude; };
    const Case cases[] = {
        {Filter12::kPassThrough, 1.0, 1.0},
        {Filter12::kHighPass, kPi, 1.0},
        {Filter12::kHighPass, w0, q},
        {Filter12::kLowPass, 0.0, 1.0},
        {Filter12::kLowPass, w0, q},
        {Filter12::kLowShelf, 0.0, boost},
        {Filter12::kLowShelf, kPi, 1.0},
        {Filter12::kHighShelf, 0.0, 1.0},
        {Filter12::kHighShelf, kPi, boost},
        {Filter12::kPeaking, w0, boost},
        {Filter12::kPeaking, 0.0, 1.0},
        {Filter12::kBandPass, w0, 1.0},
        {Filter12::kBandPass, 0.0, 0.0},
        {Filter12::kNotch, w0, 0.0},
        {Filter12::kNotch, 0.0, 1.0},
        {Filter12::kAllPass, 0.0, 1.0},
        {Filter12::kAllPass, w0, 1.0},
        {Filter12::kAllPass, 2.0, 1.0},
        {11, 1.0, 1.0},
        {-3, 1.0, 1.0},
    };
    for (const auto& c : cases) {
        const Filter12 f(sr, c.type, freq, q, gainDb);
        EXPECT_NEAR(f.calcA(c.w), c.magnitude, 1e-9) << "type " << c.type << " w " << c.w;
    }
}

TEST(Filter12, UnknownTypesHaveUnitTargets)
{
    for (int type : {0, 11, -1}) {
        const Filter12 f(44100.0, type, 1000.0, 0.7, 3.0);
        for (int c = 0; c < Filter12::kCoefCount; ++c)
            EXPECT_EQ(f.getTargetCoef(c), 1.0) << "type " << type;
    }
    EXPECT_EQ(Filter12(44100.0, 1, 26.0, 0.71, 0.0).calcH(), 0.0);
}

TEST(Filter12, OnePoleTypes)
{
    const double p = std::pow(0.005, 100.0 / 44100.0);
    Filter12 lp(44100.0, Filter12::kOnePoleLowPass, 100.0, 0.7, 0.0);
    EXPECT_DOUBLE_EQ(lp.getTargetCoef(Filter12::kA0), p);
    EXPECT_DOUBLE_EQ(lp.getTargetCoef(Filter12::kA1), (p + 1.0) * 0.5);
    // y = p * y0 + (1 - p) * x, with the first offset -1e-14 on the input.
    const double x = 1.0 - 1e-14;
    EXPECT_EQ(lp.process(1.0), (0.0 - x) * p + x);
    double y = 0.0;
    for (int i = 0; i < 100000; ++i)
        y = lp.process(1.0);
    EXPECT_NEAR(y, 1.0, 1e-9);

    Filter12 hp(44100.0, Filter12::kOnePoleHighPass, 100.0, 0.7, 0.0);
    EXPECT_DOUBLE_EQ(hp.getTargetCoef(Filter12::kA0), p);
    EXPECT_EQ(hp.process(1.0), x);
    for (int i = 0; i < 100000; ++i)
        y = hp.process(1.0);
    EXPECT_NEAR(y, 0.0, 1e-9);
}

TEST(Filter12, CoefficientsGlideFromOneAtTheSmoothingRate)
{
    Filter12 f(44100.0, Filter12::kHighPass, 26.0, 0.71, 0.0);
    EXPECT_EQ(f.getSmoothingRate(), 0.001);
    double expected[Filter12::kCoefCount];
    for (int c = 0; c < Filter12::kCoefCount; ++c)
        expected[c] = 1.0;
    double offset = 1e-14;
    for (int i = 0; i < 3; ++i) {
        offset = -offset;
        f.process1(0.25);
        for (int c : {Filter12::kB0, Filter12::kB1, Filter12::kB2, Filter12::kA1, Filter12::kA2}) {
            expected[c] = expected[c] + (f.getTargetCoef(c) - expected[c]) * 0.001 + offset;
            EXPECT_EQ(f.getCurrentCoef(c), expected[c]) << "sample " << i << " coefficient " << c;
        }
        EXPECT_EQ(f.getCurrentCoef(Filter12::kA0), 1.0);
        EXPECT_EQ(f.getDenormalOffset(), offset);
    }

    // The first thousands of samples differ from the steady response; by 40000
    // samples the glide has closed the distance.
    Filter12 gliding(44100.0, Filter12::kHighPass, 26.0, 0.71, 0.0);
    Filter12 steady(44100.0, Filter12::kHighPass, 26.0, 0.71, 0.0);
    double early = 0.0;
    for (int i = 0; i < 40000; ++i) {
        const double x = std::sin(i * 0.05);
        const double d = std::fabs(gliding.process1(x) - steady.process(x));
        if (i < 2000)
            early = std::max(early, d);
    }
    EXPECT_GT(early, 1e-3);
    for (int c = Filter12::kA1; c < Filter12::kCoefCount; ++c)
        EXPECT_NEAR(gliding.getCurrentCoef(c), gliding.getTargetCoef(c), 1e-12);
}

TEST(Filter12, ProcessOneIsTheDirectFormWithTheCoefficientsInUse)
{
    Filter12 f(44100.0, Filter12::kHighPass, 26.0, 0.71, 0.0);
    for (int i = 0; i < 50000; ++i)
        f.process1(0.0);
    double x1 = f.getHistory(Filter12::kX1), x2 = f.getHistory(Filter12::kX2);
    double y1 = f.getHistory(Filter12::kY1), y2 = f.getHistory(Filter12::kY2);
    double offset = f.getDenormalOffset();
    for (int i = 0; i < 64; ++i) {
        const double x = (i % 7) * 0.1 - 0.3;
        offset = -offset;
        const double xo = x + offset;
        double c[Filter12::kCoefCount];
        for (int k = 0; k < Filter12::kCoefCount; ++k)
            c[k] = f.getCurrentCoef(k) + (f.getTargetCoef(k) - f.getCurrentCoef(k)) * 0.001 + offset;
        const double y = c[Filter12::kB0] * xo + c[Filter12::kB1] * x1 + c[Filter12::kB2] * x2
            - c[Filter12::kA1] * y1 - c[Filter12::kA2] * y2;
        ASSERT_EQ(f.process1(x), y) << "sample " << i;
        EXPECT_EQ(f.getHistory(Filter12::kX0), xo);
        EXPECT_EQ(f.getHistory(Filter12::kY0), y);
        EXPECT_EQ(f.getHistory(Filter12::kY1), y + offset);
        x2 = x1;
        x1 = xo;
        y2 = y1;
        y1 = y + offset;
    }
}

TEST(Filter12, FrequencyCap)
{
    Filter12 f(44100.0, Filter12::kLowPass, 30000.0, 0.7, 0.0);
    EXPECT_EQ(f.getFreq(), 0.499 * 44100.0);
    f.setSampleRate(10000.0);
    EXPECT_EQ(f.getFreq(), 0.499 * 10000.0);
    f.setSampleRate(96000.0);
    EXPECT_EQ(f.getFreq(), 0.499 * 10000.0);  // the cap lowered it for good

    Filter12 g(44100.0, Filter12::kLowPass, 21000.0, 0.7, 0.0);
    g.setSampleRate(250000.0);  // unusable rate: capped as at 44100 Hz
    EXPECT_EQ(g.getFreq(), 21000.0);
    g.setFreq(30000.0);
    EXPECT_EQ(g.getFreq(), 30000.0);  // below 0.499 of the stored rate
    g.setSampleRate(8000.0);
    EXPECT_EQ(g.getFreq(), 0.499 * 8000.0);
}

TEST(Filter12, SmoothingRateByRate)
{
    struct Case { double constructed, afterSetSampleRate; double sr; };
    const Case cases[] = {
        {0.001, 0.001, 44100.0}, {0.001, 0.001, 48000.0},  {0.001, 0.001, 50000.0},
        {0.0001, 0.00035, 96000.0}, {0.0001, 0.00035, 192000.0}, {0.001, 0.001, 8000.0},
        {0.001, 0.001, 384000.0},
    };
    for (const auto& c : cases) {
        Filter12 f(c.sr, Filter12::kHighPass, 26.0, 0.71, 0.0);
        EXPECT_EQ(f.getSmoothingRate(), c.constructed) << c.sr;
        f.setSampleRate(c.sr);
        EXPECT_EQ(f.getSmoothingRate(), c.afterSetSampleRate) << c.sr;
    }
}

TEST(Filter12, PassThrough)
{
    Filter12 f(44100.0, Filter12::kPassThrough, 1000.0, 0.7, 0.0);
    for (double x : {0.3, -1e-300, std::numeric_limits<double>::denorm_min(), 12345.678}) {
        EXPECT_EQ(f.process1(x), x);
        EXPECT_EQ(f.getDenormalOffset(), 1e-14);
    }
    EXPECT_EQ(f.process(0.3), 0.3);
    EXPECT_EQ(f.getDenormalOffset(), -1e-14);
}

TEST(Filter12, LowPassWidensTheOffsetForGood)
{
    Filter12 f(44100.0, Filter12::kHighPass, 1000.0, 0.7, 0.0);
    EXPECT_EQ(f.getDenormalOffset(), 1e-14);
    f.setType(Filter12::kLowPass);
    EXPECT_EQ(f.getDenormalOffset(), 1e-12);
    f.process1(0.0);
    EXPECT_EQ(f.getDenormalOffset(), -1e-12);
    f.setType(Filter12::kHighPass);
    f.reset();
    EXPECT_EQ(std::fabs(f.getDenormalOffset()), 1e-12);
}

TEST(Filter12, OffsetsAlternateSoTheyDoNotBuildUp)
{
    Filter12 f(44100.0, Filter12::kHighPass, 26.0, 0.71, 0.0);
    double before = f.getDenormalOffset();
    f.process1(0.0);
    const double first = f.getDenormalOffset();
    f.process1(0.0);
    EXPECT_EQ(first, -before);
    EXPECT_EQ(f.getDenormalOffset(), before);
}

TEST(Filter12, SettersClearOrKeepTheHistory)
{
    Filter12 f(44100.0, Filter12::kHighPass, 26.0, 0.71, 0.0);
    for (int i = 0; i < 10; ++i)
        f.process1(0.5);
    f.setFreq(40.0);
    f.setQ(0.5);
    f.setGain(3.0);
    f.reset();
    EXPECT_NE(f.getHistory(Filter12::kX1), 0.0);
    const double glide = f.getCurrentCoef(Filter12::kB0);
    f.setType(Filter12::kLowPass);
    for (int h = 0; h < Filter12::kHistoryCount; ++h)
        EXPECT_EQ(f.getHistory(h), 0.0);
    EXPECT_EQ(f.getCurrentCoef(Filter12::kB0), glide);
    f.process1(0.5);
    f.clear();
    for (int h = 0; h < Filter12::kHistoryCount; ++h)
        EXPECT_EQ(f.getHistory(h), 0.0);
    EXPECT_EQ(f.getFreq(), 40.0);
    EXPECT_EQ(f.getQ(), 0.5);
    EXPECT_EQ(f.getGain(), 3.0);
    EXPECT_EQ(f.getType(), Filter12::kLowPass);
    EXPECT_EQ(f.getSampleRate(), 44100.0);
}

TEST(Filter12, SilenceAfterABurstStaysOutOfSubnormals)
{
    Filter12 f(44100.0, Filter12::kHighPass, 26.0, 0.71, 0.0);
    f.setSampleRate(44100.0);
    for (int i = 0; i < 4410; ++i)
        f.process1(std::sin(i * 0.1));
    for (int i = 0; i < 44100 * 30; ++i) {
        const double y = f.process1(0.0);
        ASSERT_NE(std::fpclassify(y), FP_SUBNORMAL) << "sample " << i;
    }
    for (int h = 0; h < Filter12::kHistoryCount; ++h)
        EXPECT_NE(std::fpclassify(f.getHistory(h)), FP_SUBNORMAL);
}

TEST(Filter12, RecoversFromANonFiniteSampleWhenAsked)
{
    Filter12 f(44100.0, Filter12::kHighPass, 26.0, 0.71, 0.0);
    f.process1(0.5);
    EXPECT_FALSE(f.clearIfBeyond(1e10));
    EXPECT_NE(f.getHistory(Filter12::kX1), 0.0);
    f.process1(std::numeric_limits<double>::quiet_NaN());
    f.process1(0.5);
    EXPECT_TRUE(std::isnan(f.process1(0.5)));
    EXPECT_TRUE(f.clearIfBeyond(1e10));
    for (int i = 0; i < 10; ++i)
        EXPECT_TRUE(std::isfinite(f.process1(0.5)));

    // A finite sample far beyond any signal counts the same, one within the
    // limit does not.
    f.process1(1e12);
    EXPECT_TRUE(f.clearIfBeyond(1e10));
    EXPECT_EQ(f.getHistory(Filter12::kX1), 0.0);
    f.process1(1e9);
    EXPECT_FALSE(f.clearIfBeyond(1e10));
    EXPECT_EQ(f.getHistory(Filter12::kX1), 1e9);
}

}  // namespace

TEST(Filter12, Process1BothMatchesProcess1SampleBySample)
{
    // Two filters processed side by side give what each gives alone, bit for
    // bit, also when a pass-through filter sits beside a working one, and on
    // past the point where the gliding coefficients come to rest (about
    // 31,000 samples at 44.1 kHz), in runs of odd and even lengths.
    for (int rightType : {Filter12::kHighPass, Filter12::kPassThrough, Filter12::kLowShelf}) {
        Filter12 a(44100.0, Filter12::kHighPass, 26.0, 0.71, 0.0), b(44100.0, rightType, 300.0, 0.7, 6.0);
        Filter12 a1 = a, b1 = b;
        const int total = 40000;
        std::vector<double> left(total), right(total);
        for (int i = 0; i < total; ++i) {
            left[i] = std::sin(i * 0.05);
            right[i] = std::cos(i * 0.31);
        }
        std::vector<double> expectL = left, expectR = right;
        for (int i = 0; i < total; ++i) {
            expectL[i] = a1.process1(expectL[i]);
            expectR[i] = b1.process1(expectR[i]);
        }
        const int runs[] = {300, 1, 64, 65, 2, 127, 4096};
        for (int start = 0, r = 0; start < total; ++r) {
            const int n = std::min(runs[r % std::size(runs)], total - start);
            Filter12::process1Both(a, b, left.data() + start, right.data() + start, n);
            start += n;
        }
        EXPECT_EQ(0, std::memcmp(left.data(), expectL.data(), sizeof(double) * total)) << rightType;
        EXPECT_EQ(0, std::memcmp(right.data(), expectR.data(), sizeof(double) * total)) << rightType;
        for (const auto& [got, want] : {std::pair{&a, &a1}, std::pair{&b, &b1}}) {
            for (int h = 0; h < Filter12::kHistoryCount; ++h)
                EXPECT_EQ(got->getHistory(h), want->getHistory(h)) << rightType;
            for (int c = 0; c < Filter12::kCoefCount; ++c)
                EXPECT_EQ(got->getCurrentCoef(c), want->getCurrentCoef(c)) << rightType;
            EXPECT_EQ(got->getDenormalOffset(), want->getDenormalOffset());
        }
    }
}
