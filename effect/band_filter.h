// The one-pole filters of the low and high bands: a record per filter and
// channel, and the two set-ups that give it a corner frequency.
#pragma once

#include <atomic>

// Previous input, previous output, the two coefficients and the anti-denormal
// offset. The coefficients are written by parameter changes on any thread while
// the audio thread reads them, so they are atomic words (relaxed access); the
// states belong to the audio thread and to suspend, which both hold the lock.
struct BF
{
    double x1 = 0.0;
    double y1 = 0.0;
    std::atomic<double> a{0.0};
    std::atomic<double> b{0.0};
    std::atomic<double> offset{0.0};
};
static_assert(sizeof(BF) == 5 * sizeof(double));
static_assert(std::atomic<double>::is_always_lock_free);

// The offset both set-ups write; the filter step itself adds noise instead.
constexpr double kBandFilterOffset = 1e-12;

// The state a band filter starts from: small rather than none, so that the
// first block starts off the subnormal range.
constexpr double kBandFilterRestState = 1e-6;

// Low-pass and high-pass coefficients for a corner at freq Hz. The tangent is
// taken in double from the single-precision arguments and its factor rounded
// back to single precision, so every caller gets the same bits.
void LPFInit(BF* filter, float freq, float sampleRate);
void HPFInit(BF* filter, float freq, float sampleRate);

// A corner at or above the Nyquist frequency turns either one-pole's feedback
// factor beyond 1 and the filter runs away. Such a corner is held just below
// it, at the share of the rate the biquads are held to as well; every corner a
// rate of 24 kHz or more allows stays as it is.
constexpr float kBandCornerCapShare = 0.499f;
float cornerBelowNyquist(float corner, float sampleRate);
