#include "saturate.h"

#include <cmath>

using namespace curve_detail;

double saturate(int c, double makeup1, double makeup2, double makeup3, double makeup4,
                double makeup5, double makeup6, double x)
{
    switch (c) {
    case kCurveValve1: return saturateCurve<kCurveValve1>(makeup1, makeup2, makeup3, makeup4, makeup5, makeup6, x);
    case kCurveValve2: return saturateCurve<kCurveValve2>(makeup1, makeup2, makeup3, makeup4, makeup5, makeup6, x);
    case kCurveValve3: return saturateCurve<kCurveValve3>(makeup1, makeup2, makeup3, makeup4, makeup5, makeup6, x);
    case kCurveTape1: return saturateCurve<kCurveTape1>(makeup1, makeup2, makeup3, makeup4, makeup5, makeup6, x);
    case kCurveTape2: return saturateCurve<kCurveTape2>(makeup1, makeup2, makeup3, makeup4, makeup5, makeup6, x);
    case kCurveTape3: return saturateCurve<kCurveTape3>(makeup1, makeup2, makeup3, makeup4, makeup5, makeup6, x);
    case kCurveDigital: return saturateCurve<kCurveDigital>(makeup1, makeup2, makeup3, makeup4, makeup5, makeup6, x);
    default: return saturateCurve<kCurveNone>(makeup1, makeup2, makeup3, makeup4, makeup5, makeup6, x);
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
