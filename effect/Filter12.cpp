#include "Filter12.h"

#include <cmath>

namespace {

constexpr double kTwoPi = 6.283185307179586;

// An offset of this size, flipping sign every sample, keeps the recursion out
// of subnormal numbers without biasing it.
constexpr double kDenormalOffset = 1e-14;
constexpr double kLowPassDenormalOffset = 1e-12;

// Share of the remaining distance each coefficient covers per sample; smaller at
// high rates so that a glide takes about as long in time.
constexpr double kSmoothingRate = 0.001;
constexpr double kSmoothingRateHighOnConstruction = 0.0001;
constexpr double kSmoothingRateHigh = 0.00035;
constexpr double kHighRateAbove = 50000.0;

constexpr double kMinRate = 20000.0;
constexpr double kMaxRate = 200000.0;
// Corner frequencies stay below Nyquist; for an unusable rate the cap is the
// one of 44100 Hz.
constexpr double kFreqCapShare = 0.499;
constexpr double kFreqCapFallback = 22005.9;

// The one-pole types' pole: 0.005^(freq / rate).
constexpr double kOnePoleBase = 0.005;

bool usableRate(double sr) { return sr >= kMinRate && sr <= kMaxRate; }

}  // namespace

Filter12::Filter12(double sampleRate_, int type_, double freq_, double q_, double gain_)
    : sampleRate(sampleRate_), type(type_), freq(freq_), q(q_), gain(gain_),
      denormalOffset(kDenormalOffset), smoothingRate(kSmoothingRate)
{
    if (usableRate(sampleRate) && sampleRate > kHighRateAbove)
        smoothingRate = kSmoothingRateHighOnConstruction;
    for (int i = 0; i < kCoefCount; ++i) {
        history[i] = 0.0;
        currentCoef[i] = 1.0;
        targetCoef[i] = 1.0;
    }
    reset();
}

void Filter12::setSampleRate(double sr)
{
    sampleRate = sr;
    if (usableRate(sr)) {
        smoothingRate = sr > kHighRateAbove ? kSmoothingRateHigh : kSmoothingRate;
        if (freq > kFreqCapShare * sr)
            freq = kFreqCapShare * sr;
    } else {
        smoothingRate = kSmoothingRate;
        if (freq > kFreqCapFallback)
            freq = kFreqCapFallback;
    }
    reset();
}

void Filter12::setType(int t)
{
    type = t;
    clear();
    reset();
}

void Filter12::setFreq(double f)
{
    freq = f;
    reset();
}

void Filter12::setQ(double q_)
{
    q = q_;
    reset();
}

void Filter12::setGain(double g)
{
    gain = g;
    reset();
}

void Filter12::clear()
{
    for (double& h : history)
        h = 0.0;
}

void Filter12::reset()
{
    double* t = targetCoef;
    for (int i = 0; i < kCoefCount; ++i)
        t[i] = 1.0;
    if (freq > kFreqCapShare * sampleRate)
        freq = kFreqCapShare * sampleRate;

    const double w = kTwoPi * freq / sampleRate;
    const double cw = std::cos(w);
    const double sw = std::sin(w);
    const double alpha = sw / (q + q);
    const double A = std::pow(10.0, gain / 40.0);
    const double S = std::sqrt(A) / q * sw;

    // Types sharing the denominator 1 + alpha.
    auto commonPoles = [&] {
        t[kA0] = 1.0 + alpha;
        t[kA1] = cw * (-2.0) / t[kA0];
        t[kA2] = (1.0 - alpha) / t[kA0];
    };

    switch (type) {
    case kHighPass:
        commonPoles();
        t[kB0] = (1.0 + cw) * 0.5 / t[kA0];
        t[kB1] = -(1.0 + cw) / t[kA0];
        t[kB2] = t[kB0];
        break;
    case kOnePoleHighPass:
        t[kA0] = std::pow(kOnePoleBase, freq / sampleRate);
        break;
    case kLowShelf: {
        const double P = cw * (A - 1.0) + (1.0 + A);
        const double M = 1.0 + A - cw * (A - 1.0);
        t[kA0] = P + S;
        t[kA1] = (A - 1.0 + cw * (1.0 + A)) * (-2.0) / t[kA0];
        t[kA2] = (P - S) / t[kA0];
        t[kB0] = (S + M) * A / t[kA0];
        t[kB1] = (A + A) * (A - 1.0 - cw * (1.0 + A)) / t[kA0];
        t[kB2] = (M - S) * A / t[kA0];
        break;
    }
    case kPeaking:
        t[kA0] = 1.0 + alpha / A;
        t[kA1] = cw * (-2.0) / t[kA0];
        t[kA2] = (1.0 - alpha / A) / t[kA0];
        t[kB0] = (1.0 + alpha * A) / t[kA0];
        t[kB1] = t[kA1];
        t[kB2] = (1.0 - alpha * A) / t[kA0];
        break;
    case kBandPass:
        commonPoles();
        t[kB0] = alpha / t[kA0];
        t[kB1] = 0.0;
        t[kB2] = -alpha / t[kA0];
        break;
    case kNotch:
        commonPoles();
        t[kB0] = 1.0 / t[kA0];
        t[kB1] = t[kA1];
        t[kB2] = 1.0 / t[kA0];
        break;
    case kHighShelf: {
        const double P = 1.0 + A - cw * (A - 1.0);
        const double M = 1.0 + A + cw * (A - 1.0);
        const double R = A - 1.0 - cw * (1.0 + A);
        t[kA0] = P + S;
        t[kA1] = (R + R) / t[kA0];
        t[kA2] = (P - S) / t[kA0];
        t[kB0] = (S + M) * A / t[kA0];
        t[kB1] = A * (-2.0) * (A - 1.0 + cw * (1.0 + A)) / t[kA0];
        t[kB2] = (M - S) * A / t[kA0];
        break;
    }
    case kLowPass:
        commonPoles();
        t[kB0] = (1.0 - cw) * 0.5 / t[kA0];
        t[kB1] = (1.0 - cw) / t[kA0];
        t[kB2] = t[kB0];
        // Stays for the object's life, whatever type follows.
        denormalOffset = kLowPassDenormalOffset;
        break;
    case kOnePoleLowPass: {
        const double p = std::pow(kOnePoleBase, freq / sampleRate);
        t[kA0] = p;
        t[kA1] = (p + 1.0) * 0.5;
        break;
    }
    case kAllPass:
        commonPoles();
        t[kB0] = t[kA2];
        t[kB1] = t[kA1];
        t[kB2] = t[kA0] / t[kA0];
        break;
    default:  // pass-through, and any unknown type
        break;
    }
}

double Filter12::process(double x)
{
    denormalOffset = -denormalOffset;
    const double o = denormalOffset;
    const double xo = x + o;
    history[kX0] = xo;
    switch (type) {
    case kOnePoleHighPass: {
        const double y = (xo - history[kX1]) * targetCoef[kA1] + history[kY0] * targetCoef[kA0];
        history[kY0] = y;
        history[kX1] = xo;
        return y;
    }
    case kOnePoleLowPass: {
        const double y = (history[kY0] - xo) * targetCoef[kA0] + xo;
        history[kY0] = y;
        return y;
    }
    case kPassThrough:
        return x;
    default:
        return step(targetCoef, xo, o);
    }
}

double Filter12::calcA(double w) const
{
    const double* t = targetCoef;
    const double c1 = std::cos(w), c2 = std::cos(w + w);
    const double s1 = std::sin(w), s2 = std::sin(w + w);
    const double numRe = t[kB0] + t[kB1] * c1 + t[kB2] * c2;
    const double numIm = t[kB1] * s1 + t[kB2] * s2;
    const double denRe = 1.0 + t[kA1] * c1 + t[kA2] * c2;
    const double denIm = t[kA1] * s1 + t[kA2] * s2;
    return std::sqrt(numRe * numRe + numIm * numIm) / std::sqrt(denRe * denRe + denIm * denIm);
}

bool Filter12::clearIfBeyond(double limit)
{
    for (double h : history) {
        if (!(std::fabs(h) <= limit)) {
            clear();
            return true;
        }
    }
    return false;
}
