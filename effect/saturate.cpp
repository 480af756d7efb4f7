#include "saturate.h"

#include <cmath>

namespace {

// pi/2 in double for the sine piece of curve 4; its quarter-cosine pieces use pi/2
// rounded to single precision, which is what joins them to the sine.
constexpr double kHalfPi = 1.5707963267948966;
constexpr double kHalfPiSingle = 1.5707963705062866;
constexpr double kQuarterPi = 0.7853981633974483;

// Curve 6 is z - z^3/8, which peaks at 1 with zero slope at z = sqrt(8/3);
// its input is scaled so that the peak lies at x = 1.
constexpr double kSqrt8Thirds = 1.632993161855452;
constexpr double kCubicPeakInverse = 0.9185586535436918;  // 1 / ((2/3) * sqrt(8/3))

double tape1(double x)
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

double tape2(double x)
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

double tape3(double x)
{
    const double z = x * kSqrt8Thirds;
    if (z <= -kSqrt8Thirds)
        return -1.0;
    if (z < kSqrt8Thirds)
        return (z + z * z * (-0.125) * z) * kCubicPeakInverse;
    return 1.0;  // also a NaN
}

double hardClip(double x)
{
    if (x <= -1.0)
        return -1.0;
    if (x < 1.0)
        return x;
    return 1.0;  // also a NaN
}

}  // namespace

double saturate(int c, double makeup1, double makeup2, double makeup3, double makeup4,
                double makeup5, double makeup6, double x)
{
    switch (c) {
    case kCurveValve1: return makeup1 * x / (std::fabs(x) + 7.0);
    case kCurveValve2: return makeup2 * x / (std::fabs(x) + 4.0);
    case kCurveValve3: return makeup3 * x / (std::fabs(x) + 2.5);
    case kCurveTape1: return makeup4 * tape1(x);
    case kCurveTape2: return makeup5 * tape2(x);
    case kCurveTape3: return makeup6 * tape3(x);
    case kCurveDigital: return hardClip(x);
    default: return x * kNoCurveGain;
    }
}

MakeupGains makeupGains(double drive)
{
    MakeupGains m;
    const double x1 = kDriveScale * drive;
    m.makeup1 = 8.0 / ((8.0 * drive * kDriveScale) / (7.0 + x1));
    m.makeup2 = 5.0 / ((5.0 * drive * kDriveScale) / (4.0 + x1));
    m.makeup3 = 3.5 / ((drive * 3.5 * kDriveScale) / (x1 + 2.5));

    const double y = x1 + x1;
    m.makeup4 = y < 2.0 ? 1.0 / std::sin(y * kQuarterPi) : 1.0;
    if (y < 0.0)
        m.makeup5 = 1.0 / (y + y * y * 0.25);
    else if (y < 2.0)
        m.makeup5 = 1.0 / (y + y * y * (-0.25));
    else
        m.makeup5 = 1.0;

    const double z = x1 * kSqrt8Thirds;
    m.makeup6 = z < kSqrt8Thirds ? 1.0 / ((z + z * z * (-0.125) * z) * kCubicPeakInverse) : 1.0;
    return m;
}

MakeupGains makeupGainsOnParameterChange(double drive)
{
    MakeupGains m;
    const double x0 = kDriveScale * drive;
    m.makeup1 = 8.0 / ((drive * 8.0 * kDriveScale) / (drive * kDriveScale + 7.0));
    m.makeup2 = 5.0 / ((drive * 5.0 * kDriveScale) / (drive * kDriveScale + 4.0));
    m.makeup3 = 3.5 / ((drive * 3.5 * kDriveScale) / (drive * kDriveScale + 2.5));

    // A drive of at least 1 keeps y positive, so the parabola's negative branch
    // is not needed here.
    const double y = static_cast<float>(2.0 * x0);
    m.makeup4 = y < 2.0 ? 1.0 / static_cast<float>(std::sin(y * kQuarterPi)) : 1.0;
    m.makeup5 = y < 2.0 ? 1.0 / static_cast<float>(y - static_cast<float>(y * y) * 0.25) : 1.0;

    const double z = static_cast<float>(static_cast<float>(x0) * kSqrt8Thirds);
    m.makeup6 = z < kSqrt8Thirds
        ? 1.0 / static_cast<float>((z + (static_cast<float>(z * z) * (-0.125)) * z) * kCubicPeakInverse)
        : 1.0;
    return m;
}
