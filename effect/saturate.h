// The saturation curve family and the make-up gains that level it.
#pragma once

#include "lanes.h"

#include <cmath>

// Curve indices of the "shape" parameter.
enum SaturationCurve : int {
    kCurveNone = 0,
    kCurveValve1 = 1,
    kCurveValve2 = 2,
    kCurveValve3 = 3,
    kCurveTape1 = 4,
    kCurveTape2 = 5,
    kCurveTape3 = 6,
    kCurveDigital = 7,
};

// The drive stage multiplies by this times the drive factor, so a full-scale
// sample reaches a curve at kDriveScale * drive.
constexpr double kDriveScale = 0.1995;

// Curve 0 (and any unknown index) undoes the drive stage's kDriveScale:
// 0.1995 * 5.0125313 = 0.99999999435.
constexpr double kNoCurveGain = 5.0125313;

// The knees of the curves: where each bends. The make-up rule reads the same
// values, so that a curve and its gain cannot drift apart.
// Curves 1 to 3 are x / (|x| + knee).
constexpr double kValve1Knee = 7.0;
constexpr double kValve2Knee = 4.0;
constexpr double kValve3Knee = 2.5;
// Curve 5's parabola y - y^2/4 (y = 2x) peaks at y = 2.
constexpr double kTape2Knee = 2.0;
// Curve 6 is z - z^3/8, which peaks at 1 with zero slope at z = sqrt(8/3);
// its input is scaled so that the peak lies at x = 1.
constexpr double kSqrt8Thirds = 1.632993161855452;
constexpr double kTape3Knee = kSqrt8Thirds;
constexpr double kCubicPeakInverse = 0.9185586535436918;  // 1 / ((2/3) * sqrt(8/3))

// pi/2 in double for the sine piece of curve 4; its quarter-cosine pieces use pi/2
// rounded to single precision, which is what joins them to the sine.
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kHalfPiSingle = 1.5707963705062866;
constexpr double kQuarterPi = 0.7853981633974483;

// One make-up gain for each of curves 1 to 6; curves 0 and 7 take none. As
// doubles for one channel, or as Lanes for both.
template <typename T>
struct MakeupGainsOf {
    T makeup1 = lanes::all<T>(1.0);
    T makeup2 = lanes::all<T>(1.0);
    T makeup3 = lanes::all<T>(1.0);
    T makeup4 = lanes::all<T>(1.0);
    T makeup5 = lanes::all<T>(1.0);
    T makeup6 = lanes::all<T>(1.0);
};
using MakeupGains = MakeupGainsOf<double>;

// The curves, each one text for one channel (double) or both (Lanes): every
// choice is a selection between values both computed, so a lane holds what
// the scalar curve gives, to the bit, NaN included.
namespace curves {

using lanes::all;
using lanes::choose;

template <typename T>
inline T valve(T makeup, double knee, T x)
{
    return makeup * x / (lanes::magnitude(x) + all<T>(knee));
}

// sin(r) for |r| up to a hair beyond pi/2: the odd Taylor series to r^21,
// whose remainder there (below 2e-18) is far under the last place of the
// result, so the sum is std::sin's value to a few units in the last place.
template <typename T>
inline T sineNearZero(T r)
{
    constexpr double kTerms[] = {
        1.0 / 51090942171709440000.0, -1.0 / 121645100408832000.0, 1.0 / 355687428096000.0,
        -1.0 / 1307674368000.0,       1.0 / 6227020800.0,           -1.0 / 39916800.0,
        1.0 / 362880.0,               -1.0 / 5040.0,                1.0 / 120.0,
        -1.0 / 6.0,
    };
    const T r2 = r * r;
    T sum = all<T>(kTerms[0]);
    for (int k = 1; k < 10; ++k)
        sum = sum * r2 + all<T>(kTerms[k]);
    return r + r * r2 * sum;
}

// sin(a) for |a| up to 3 pi/2 and a little more (the range curve 4 asks for),
// folded into sineNearZero's range by sin(a) = sin(pi - a) = sin(-pi - a).
template <typename T>
inline T boundedSine(T a)
{
    constexpr double kPi = 3.141592653589793;
    return sineNearZero(choose(a > all<T>(kHalfPi), all<T>(kPi) - a, choose(a < all<T>(-kHalfPi), all<T>(-kPi) - a, a)));
}

// Curve 4, given a sine: std::sin for one channel, boundedSine for both
// channels at once. Every comparison with a NaN falls through to 0.5.
template <typename T, typename Sine>
inline T tape1(T x, Sine sine)
{
    const T inner = x * all<T>(kHalfPi);
    const T upper = (x - all<T>(1.0)) * all<T>(kQuarterPi) + all<T>(kHalfPiSingle);
    const T lower = (x + all<T>(1.0)) * all<T>(kQuarterPi) - all<T>(kHalfPiSingle);
    const T s = sine(choose(x > all<T>(1.0), upper, choose(x < all<T>(-1.0), lower, inner)));
    const T rising = s * all<T>(0.25) + all<T>(0.75), falling = s * all<T>(0.25) - all<T>(0.75);
    return choose(x <= all<T>(-5.0), all<T>(-0.5),
                  choose(x < all<T>(-1.0), falling,
                         choose(x <= all<T>(1.0), s, choose(x < all<T>(5.0), rising, all<T>(0.5)))));
}

inline double tape1(double x)
{
    // Beyond the curve's pieces the sine is not needed, nor asked for.
    return tape1(x, [](double a) { return std::isfinite(a) && std::fabs(a) < 8.0 ? std::sin(a) : 0.0; });
}

inline Lanes tape1(Lanes x)
{
    return tape1(x, [](Lanes a) { return boundedSine(a); });
}

// The limit applies to the parabola's value, so beyond |x| = 1 the curve falls
// back and ends at the opposite sign's limit. The limits as "t > 1 ? 1 : t"
// and "t < -1 ? -1 : t": a NaN stays.
template <typename T>
inline T tape2(T x)
{
    const T y = x + x;
    T t = choose(y >= all<T>(0.0), y + y * y * all<T>(-0.25), y + y * y * all<T>(0.25));
    t = choose(t > all<T>(1.0), all<T>(1.0), t);
    t = choose(t < all<T>(-1.0), all<T>(-1.0), t);
    return t;
}

// A NaN fails both tests and becomes 1.
template <typename T>
inline T tape3(T x)
{
    const T z = x * all<T>(kSqrt8Thirds);
    const T cubic = (z + z * z * all<T>(-0.125) * z) * all<T>(kCubicPeakInverse);
    return choose(z <= all<T>(-kTape3Knee), all<T>(-1.0), choose(z < all<T>(kTape3Knee), cubic, all<T>(1.0)));
}

// A NaN becomes 1.
template <typename T>
inline T hardClip(T x)
{
    return choose(x <= all<T>(-1.0), all<T>(-1.0), choose(x < all<T>(1.0), x, all<T>(1.0)));
}

}  // namespace curves

// Bends one sample (or both channels' samples) with curve C, chosen when
// compiling: the form the signal chain's inner loop uses, one loop per curve.
template <int C, typename T>
inline T saturateCurve(const MakeupGainsOf<T>& m, T x)
{
    using namespace curves;
    if constexpr (C == kCurveValve1)
        return valve(m.makeup1, kValve1Knee, x);
    else if constexpr (C == kCurveValve2)
        return valve(m.makeup2, kValve2Knee, x);
    else if constexpr (C == kCurveValve3)
        return valve(m.makeup3, kValve3Knee, x);
    else if constexpr (C == kCurveTape1)
        return m.makeup4 * tape1(x);
    else if constexpr (C == kCurveTape2)
        return m.makeup5 * tape2(x);
    else if constexpr (C == kCurveTape3)
        return m.makeup6 * tape3(x);
    else if constexpr (C == kCurveDigital)
        return hardClip(x);
    else
        return x * all<T>(kNoCurveGain);
}

// Bends one sample with curve c. Pure; a NaN sample gives NaN for curves 0 to 3
// and 5, 0.5 * makeup4 for curve 4, makeup6 for curve 6 and 1.0 for curve 7.
double saturate(int c, double makeup1, double makeup2, double makeup3, double makeup4,
                double makeup5, double makeup6, double x);

inline double saturate(int c, const MakeupGains& m, double x)
{
    return saturate(c, m.makeup1, m.makeup2, m.makeup3, m.makeup4, m.makeup5, m.makeup6, x);
}

// The drive factor 1..32 of a normalised saturation value s.
constexpr double driveFromSaturation(double s) { return s * s * 31.0 + 1.0; }

// The make-up rule in double precision, as the control tick runs it: curves 1 to 3
// (and 4 to 6 below their knee) map a curve input of kDriveScale * drive to 1.0.
MakeupGains makeupGains(double drive);

// The same rule with the single-precision roundings of a parameter change; the
// control tick's double-precision values replace these once audio runs.
MakeupGains makeupGainsOnParameterChange(double drive);
