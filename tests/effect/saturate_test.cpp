#include "saturate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Make-up gains distinct enough that a curve using the wrong one shows up.
constexpr MakeupGains kDistinct{2.0, 3.0, 5.0, 7.0, 11.0, 13.0};

double gainOf(const MakeupGains& m, int n)
{
    const double all[] = {m.makeup1, m.makeup2, m.makeup3, m.makeup4, m.makeup5, m.makeup6};
    return all[n - 1];
}

TEST(MakeupGains, AtTheEndsAndTheKneeOfTheDriveRange)
{
    struct Case { double drive; double expected[6]; double tolerance; };
    const Case cases[] = {
        {1.0, {36.087719, 21.050125, 13.531328, 3.24391, 2.783966, 3.386617}, 5e-7},
        {8.75, {5.010025, 3.291443, 2.432152, 1.0, 1.0, 1.0}, 5e-7},
        {32.0, {2.096491, 1.626566, 1.391604, 1.0, 1.0, 1.0}, 5e-7},
    };
    for (const auto& c : cases) {
        const MakeupGains tick = makeupGains(c.drive);
        const MakeupGains change = makeupGainsOnParameterChange(c.drive);
        for (int n = 1; n <= 6; ++n) {
            SCOPED_TRACE(testing::Message() << "drive " << c.drive << " makeup" << n);
            EXPECT_NEAR(gainOf(tick, n), c.expected[n - 1], c.tolerance);
            // The parameter-change form rounds a few steps to single precision only.
            EXPECT_NEAR(gainOf(change, n), c.expected[n - 1], 1e-6 * c.expected[n - 1]);
        }
    }
    // Above the knee the gains of curves 4 to 6 are exactly 1.
    for (double drive : {8.75, 32.0}) {
        const MakeupGains m = makeupGains(drive);
        EXPECT_EQ(m.makeup4, 1.0);
        EXPECT_EQ(m.makeup5, 1.0);
        EXPECT_EQ(m.makeup6, 1.0);
    }
}

TEST(MakeupGains, LevelAFullScaleSampleToOneBelowTheKnee)
{
    for (double drive : {1.0, 2.0, 4.0, 5.0}) {
        const MakeupGains m = makeupGains(drive);
        const double x1 = kDriveScale * drive;
        for (int c = kCurveValve1; c <= kCurveTape3; ++c) {
            SCOPED_TRACE(testing::Message() << "drive " << drive << " curve " << c);
            EXPECT_NEAR(saturate(c, m, x1), 1.0, 1e-12);
        }
    }
}

TEST(MakeupGains, AboveTheKneeTheCurvesOwnValueStands)
{
    const MakeupGains m = makeupGains(8.75);
    const double x1 = kDriveScale * 8.75;
    EXPECT_NEAR(x1, 1.74562, 1e-5);
    EXPECT_NEAR(saturate(kCurveTape1, m, x1), 0.9583, 5e-5);
    EXPECT_NEAR(saturate(kCurveTape2, m, x1), 0.4440, 5e-5);
    for (int c = kCurveValve1; c <= kCurveValve3; ++c)
        EXPECT_NEAR(saturate(c, m, x1), 1.0, 1e-12);
    EXPECT_DOUBLE_EQ(driveFromSaturation(0.0), 1.0);
    EXPECT_DOUBLE_EQ(driveFromSaturation(1.0), 32.0);
}

TEST(Saturate, CurveValues)
{
    struct Case { int c; double x; double expected; };
    const Case cases[] = {
        // Unknown indices and curve 0 undo the drive stage.
        {kCurveNone, 1.0, 5.0125313},
        {8, 0.3, 0.3 * 5.0125313},
        {-1, -2.0, -2.0 * 5.0125313},
        {1000, 1.0, 5.0125313},
        // The rational soft clippers.
        {kCurveValve1, 7.0, 2.0 * 7.0 / 14.0},
        {kCurveValve2, -4.0, 3.0 * -4.0 / 8.0},
        {kCurveValve3, 2.5, 5.0 * 2.5 / 5.0},
        // Curve 4: sine, quarter cosine, flat.
        {kCurveTape1, 1.0, 7.0},
        {kCurveTape1, -1.0, -7.0},
        {kCurveTape1, 0.5, 7.0 * std::sin(0.5 * 1.5707963267948966)},
        {kCurveTape1, 3.0, 7.0 * (std::sin(2.0 * 0.7853981633974483 + 1.5707963705062866) * 0.25 + 0.75)},
        {kCurveTape1, -3.0, 7.0 * (std::sin(-2.0 * 0.7853981633974483 - 1.5707963705062866) * 0.25 - 0.75)},
        {kCurveTape1, 5.0, 7.0 * 0.5},
        {kCurveTape1, 1e9, 7.0 * 0.5},
        {kCurveTape1, -5.0, -7.0 * 0.5},
        {kCurveTape1, -123.0, -7.0 * 0.5},
        // Curve 5: the parabola folds back and is held at the opposite limit.
        {kCurveTape2, 0.25, 11.0 * (0.5 - 0.0625)},
        {kCurveTape2, 2.0, 0.0},
        {kCurveTape2, 3.0, -11.0},
        {kCurveTape2, -3.0, 11.0},
        {kCurveTape2, 1.0, 11.0},
        {kCurveTape2, -1.0, -11.0},
        // Curve 6: z = sqrt(8/3) * x lies on the limit at x = 1.
        {kCurveTape3, 1.0, 13.0},
        {kCurveTape3, -1.0, -13.0},
        {kCurveTape3, 40.0, 13.0},
        // Curve 7: a hard clip with no make-up gain.
        {kCurveDigital, 1.5, 1.0},
        {kCurveDigital, -7.0, -1.0},
        {kCurveDigital, 0.25, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "curve " << c.c << " x " << c.x);
        EXPECT_DOUBLE_EQ(saturate(c.c, kDistinct, c.x), c.expected);
    }
    // The points the curves meet at are exact.
    EXPECT_EQ(saturate(kCurveTape2, kDistinct, 2.0), 0.0);
    EXPECT_EQ(saturate(kCurveTape3, kDistinct, 1.0), 13.0 * 1.0);
    EXPECT_EQ(saturate(kCurveDigital, kDistinct, 1.5), 1.0);
    EXPECT_EQ(saturate(kCurveDigital, kDistinct, -7.0), -1.0);
}

TEST(Saturate, CurveFourIsContinuousAtItsJoins)
{
    // The single-precision pi/2 of the middle pieces leaves only a tiny step.
    for (double sign : {1.0, -1.0}) {
        const double below = saturate(kCurveTape1, kDistinct, sign * 1.0);
        const double above = saturate(kCurveTape1, kDistinct, sign * std::nextafter(1.0, 2.0));
        EXPECT_NEAR(below, above, 1e-12);
        EXPECT_NEAR(saturate(kCurveTape1, kDistinct, sign * std::nextafter(5.0, 0.0)), sign * 3.5, 1e-12);
    }
}

TEST(Saturate, NaNSamples)
{
    struct Case { int c; bool nan; double expected; };
    const Case cases[] = {
        {kCurveNone, true, 0.0},   {kCurveValve1, true, 0.0}, {kCurveValve2, true, 0.0},
        {kCurveValve3, true, 0.0}, {kCurveTape1, false, 0.5 * 7.0}, {kCurveTape2, true, 0.0},
        {kCurveTape3, false, 13.0}, {kCurveDigital, false, 1.0},  {9, true, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "curve " << c.c);
        const double y = saturate(c.c, kDistinct, kNaN);
        if (c.nan)
            EXPECT_TRUE(std::isnan(y));
        else
            EXPECT_EQ(y, c.expected);
    }
}

TEST(Saturate, NoCurveUndoesTheDriveStage)
{
    EXPECT_NEAR(kDriveScale * kNoCurveGain, 0.99999999435, 1e-14);
    for (double x : {1.0, -0.5, 0.001})
        EXPECT_NEAR(saturate(kCurveNone, kDistinct, x * kDriveScale), x * 0.99999999435, 1e-14);
}

}  // namespace

// Both channels at once, curve 4's sine is a series of ours; over the whole
// range its pieces ask for (|a| up to 3 pi/2 and a hair) it stays within a few
// units in the last place of the C library's sine.
TEST(Saturate, TheSeriesSineFollowsTheLibrarySineOverItsWholeRange)
{
    constexpr double kHalfTurn = 4.7124;  // just beyond 3 pi/2 = 4.71238898
    double worst = 0.0;
    for (double a = -kHalfTurn; a <= kHalfTurn; a += 1e-5) {
        const Lanes both = curves::boundedSine(Lanes{a, -a});
        worst = std::max({worst, std::fabs(both[0] - std::sin(a)), std::fabs(both[1] - std::sin(-a))});
    }
    EXPECT_LE(worst, 4.5e-16);
}

TEST(Saturate, CurveFourForBothChannelsIsTheOneChannelCurve)
{
    double worst = 0.0;
    for (double x = -6.0; x <= 6.0; x += 1e-5) {
        const Lanes both = curves::tape1(Lanes{x, -x});
        worst = std::max({worst, std::fabs(both[0] - curves::tape1(x)), std::fabs(both[1] - curves::tape1(-x))});
    }
    EXPECT_LE(worst, 2.3e-16);  // one unit in the last place of 1.0
    // The joins, the flat ends and what no real sample is.
    const double inf = std::numeric_limits<double>::infinity();
    for (double x : {-5.0, -1.0, 1.0, 5.0, 1e300, -1e300, inf, -inf}) {
        const Lanes both = curves::tape1(Lanes{x, x});
        EXPECT_NEAR(both[0], curves::tape1(x), 2.3e-16) << x;
    }
    const Lanes nan = curves::tape1(Lanes{std::nan(""), 0.0});
    EXPECT_EQ(nan[0], 0.5);
    EXPECT_EQ(nan[1], 0.0);
}
