#include "saturate.h"

#include <cmath>

double saturate(int c, double makeup1, double makeup2, double makeup3, double makeup4,
                double makeup5, double makeup6, double x)
{
    const MakeupGains m{makeup1, makeup2, makeup3, makeup4, makeup5, makeup6};
    switch (c) {
    case kCurveValve1: return saturateCurve<kCurveValve1>(m, x);
    case kCurveValve2: return saturateCurve<kCurveValve2>(m, x);
    case kCurveValve3: return saturateCurve<kCurveValve3>(m, x);
    case kCurveTape1: return saturateCurve<kCurveTape1>(m, x);
    case kCurveTape2: return saturateCurve<kCurveTape2>(m, x);
    case kCurveTape3: return saturateCurve<kCurveTape3>(m, x);
    case kCurveDigital: return saturateCurve<kCurveDigital>(m, x);
    default: return saturateCurve<kCurveNone>(m, x);
    }
}

// Curves 1 to 3 reach x1 / (x1 + knee) at x1; their gains are written as
// (knee + 1) / (((knee + 1) * drive * kDriveScale) / (knee + x1)), the form
// whose roundings the sound has always had.
MakeupGains makeupGains(double drive)
{
    MakeupGains m;
    const double x1 = kDriveScale * drive;
    m.makeup1 = (kValve1Knee + 1.0) / (((kValve1Knee + 1.0) * drive * kDriveScale) / (kValve1Knee + x1));
    m.makeup2 = (kValve2Knee + 1.0) / (((kValve2Knee + 1.0) * drive * kDriveScale) / (kValve2Knee + x1));
    m.makeup3 = (kValve3Knee + 1.0) / ((drive * (kValve3Knee + 1.0) * kDriveScale) / (x1 + kValve3Knee));

    const double y = x1 + x1;
    m.makeup4 = y < kTape2Knee ? 1.0 / std::sin(y * kQuarterPi) : 1.0;
    if (y < 0.0)
        m.makeup5 = 1.0 / (y + y * y * 0.25);
    else if (y < kTape2Knee)
        m.makeup5 = 1.0 / (y + y * y * (-0.25));
    else
        m.makeup5 = 1.0;

    const double z = x1 * kSqrt8Thirds;
    m.makeup6 = z < kTape3Knee ? 1.0 / ((z + z * z * (-0.125) * z) * kCubicPeakInverse) : 1.0;
    return m;
}

MakeupGains makeupGainsOnParameterChange(double drive)
{
    MakeupGains m;
    const double x0 = kDriveScale * drive;
    m.makeup1 = (kValve1Knee + 1.0) / ((drive * (kValve1Knee + 1.0) * kDriveScale) / (drive * kDriveScale + kValve1Knee));
    m.makeup2 = (kValve2Knee + 1.0) / ((drive * (kValve2Knee + 1.0) * kDriveScale) / (drive * kDriveScale + kValve2Knee));
    m.makeup3 = (kValve3Knee + 1.0) / ((drive * (kValve3Knee + 1.0) * kDriveScale) / (drive * kDriveScale + kValve3Knee));

    // A drive of at least 1 keeps y positive, so the parabola's negative branch
    // is not needed here.
    const double y = static_cast<float>(2.0 * x0);
    m.makeup4 = y < kTape2Knee ? 1.0 / static_cast<float>(std::sin(y * kQuarterPi)) : 1.0;
    m.makeup5 = y < kTape2Knee ? 1.0 / static_cast<float>(y - static_cast<float>(y * y) * 0.25) : 1.0;

    const double z = static_cast<float>(static_cast<float>(x0) * kSqrt8Thirds);
    m.makeup6 = z < kTape3Knee
        ? 1.0 / static_cast<float>((z + (static_cast<float>(z * z) * (-0.125)) * z) * kCubicPeakInverse)
        : 1.0;
    return m;
}
