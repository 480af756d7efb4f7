// The saturation curve family and the make-up gains that level it.
#pragma once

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
