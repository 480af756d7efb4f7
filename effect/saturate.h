// The saturation curve family and the make-up gains that level it.
#pragma once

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

// One make-up gain for each of curves 1 to 6; curves 0 and 7 take none.
struct MakeupGains {
    double makeup1 = 1.0;
    double makeup2 = 1.0;
    double makeup3 = 1.0;
    double makeup4 = 1.0;
    double makeup5 = 1.0;
    double makeup6 = 1.0;
};

namespace curve_detail {

// pi/2 in double for the sine piece of curve 4; its quarter-cosine pieces use pi/2
// rounded to single precision, which is what joins them to the sine.
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kHalfPiSingle = 1.5707963705062866;
constexpr double kQuarterPi = 0.7853981633974483;

// Curve 6 is z - z^3/8, which peaks at 1 with zero slope at z = sqrt(8/3);
// its input is scaled so that the peak lies at x = 1.
constexpr double kSqrt8Thirds = 1.632993161855452;
constexpr double kCubicPeakInverse = 0.9185586535436918;  // 1 / ((2/3) * sqrt(8/3))

inline double tape1(double x)
{
    // Written so that every comparison with a NaN falls through to 0.5.
    if (x <= -5.0)
        return -0.5;
    if (x < -1.0)
        return std::sin((x + 1.0) * kQuarterPi - kHalfPiSingle) * 0.25 - 0.75;
    if (x <= 1.0)
        return std::sin(x * kHalfPi);
    if (x < 5.0)
        return std::sin((x - 1.0) * kQuarterPi + kHalfPiSingle) * 0.25 + 0.75;
    return 0.5;
}

inline double tape2(double x)
{
    // The limit applies to the parabola's value, so beyond |x| = 1 the curve falls
    // back and ends at the opposite sign's limit.
    const double y = x + x;
    double t = y >= 0.0 ? y + y * y * (-0.25) : y + y * y * 0.25;
    if (t > 1.0)
        t = 1.0;
    if (t < -1.0)
        t = -1.0;
    return t;
}

inline double tape3(double x)
{
    const double z = x * kSqrt8Thirds;
    if (z <= -kSqrt8Thirds)
        return -1.0;
    if (z < kSqrt8Thirds)
        return (z + z * z * (-0.125) * z) * kCubicPeakInverse;
    return 1.0;  // also a NaN
}

inline double hardClip(double x)
{
    if (x <= -1.0)
        return -1.0;
    if (x < 1.0)
        return x;
    return 1.0;  // also a NaN
}

}  // namespace curve_detail

// Bends one sample with curve C, chosen when compiling: the form the signal
// chain's inner loop uses, one loop per curve.
template <int C>
inline double saturateCurve(double makeup1, double makeup2, double makeup3, double makeup4, double makeup5,
                            double makeup6, double x)
{
    using namespace curve_detail;
    if constexpr (C == kCurveValve1)
        return makeup1 * x / (std::fabs(x) + 7.0);
    else if constexpr (C == kCurveValve2)
        return makeup2 * x / (std::fabs(x) + 4.0);
    else if constexpr (C == kCurveValve3)
        return makeup3 * x / (std::fabs(x) + 2.5);
    else if constexpr (C == kCurveTape1)
        return makeup4 * tape1(x);
    else if constexpr (C == kCurveTape2)
        return makeup5 * tape2(x);
    else if constexpr (C == kCurveTape3)
        return makeup6 * tape3(x);
    else if constexpr (C == kCurveDigital)
        return hardClip(x);
    else
        return x * kNoCurveGain;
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
