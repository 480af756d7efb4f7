// The small pieces of the per-sample chain: the anti-denormal noise, the
// one-pole band filter steps, the smoothing step of the control tick and the
// output clipper. Free functions with no knowledge of the effect around them,
// so that the loop reads top to bottom and each piece can be tested alone.
#pragma once

#include "lanes.h"

#include <cmath>
#include <cstdint>

// --- anti-denormal noise ---------------------------------------------------------

// The three generators' seeds; they are never reset, so the noise runs on
// across suspend and resume.
constexpr std::uint32_t kNoiseSeed1 = 592;
constexpr std::uint32_t kNoiseSeed2 = 153768;
constexpr std::uint32_t kNoiseSeed3 = 1526;

// 2^-32, rounded as the generator has always used it: it maps a word to 0..1.
constexpr double kNoiseWordScale = 2.3283064365e-10;
// About 340 dB below full scale: far below hearing, far above the subnormals.
constexpr double kNoiseLevel = 1e-17;

// Advances the three shift-register generators and returns their combined word.
inline std::uint32_t nextNoiseWord(std::uint32_t& s1, std::uint32_t& s2, std::uint32_t& s3)
{
    s1 = ((((s1 << 9) ^ s1) << 4) >> 19) ^ (s1 << 13);
    s2 = ((((s2 << 2) ^ s2) << 3) >> 12) ^ (s2 << 20);
    s3 = ((((s3 << 6) ^ s3) << 1) >> 15) ^ (s3 << 17);
    return s1 ^ s2 ^ s3;
}

// One noise value in -1e-17..1e-17; one value serves every point of a sample.
inline double nextNoise(std::uint32_t& s1, std::uint32_t& s2, std::uint32_t& s3)
{
    const double u = static_cast<double>(nextNoiseWord(s1, s2, s3)) * kNoiseWordScale;
    return kNoiseLevel * (2.0 * u - 1.0);
}

// nextNoise for each of a run of samples. The processor's fastest form is
// chosen when the module loads; every form gives the same words and values.
void fillNoise(double* noise, int count, std::uint32_t& s1, std::uint32_t& s2, std::uint32_t& s3);

// Whether the processor has AVX2, for the kernels that have a form for it.
bool processorHasAvx2();

// The forms, for tests that hold each one to the scalar steps.
enum class NoiseKernel { kScalar, kAvx2 };
bool noiseKernelAvailable(NoiseKernel kernel);
void fillNoiseWith(NoiseKernel kernel, double* noise, int count, std::uint32_t& s1, std::uint32_t& s2,
                   std::uint32_t& s3);

// --- one-pole band filters ---------------------------------------------------------

// One channel's state of one band filter, carried from block to block; as
// Lanes, both channels' states side by side. The steps below work on either
// form, a lane running the scalar step's operations.
template <typename T>
struct BandStateOf {
    T x1{};  // previous input
    T y1{};  // previous output
};
using BandState = BandStateOf<double>;

// Each recursion's output from its input and state, written once for the
// steps with and without noise.
template <typename T>
inline T lowPassOutput(const BandStateOf<T>& s, T in, T a, T b)
{
    return (in + s.x1) * a - b * s.y1;
}

template <typename T>
inline T highPassOutput(const BandStateOf<T>& s, T in, T a, T b)
{
    return (in - s.x1) * a + b * s.y1;
}

// The state moves on to this sample's input and output.
template <typename T>
inline T advanceBand(BandStateOf<T>& s, T in, T y)
{
    s.x1 = in;
    s.y1 = y;
    return y;
}

template <typename T>
inline T bandLowPass(BandStateOf<T>& s, T in, T a, T b)
{
    return advanceBand(s, in, lowPassOutput(s, in, a, b));
}

// The noise enters the recursion: it is part of the stored output.
template <typename T>
inline T bandLowPass(BandStateOf<T>& s, T in, T a, T b, T noise)
{
    return advanceBand(s, in, lowPassOutput(s, in, a, b) + noise);
}

template <typename T>
inline T bandHighPass(BandStateOf<T>& s, T in, T a, T b)
{
    return advanceBand(s, in, highPassOutput(s, in, a, b));
}

template <typename T>
inline T bandHighPass(BandStateOf<T>& s, T in, T a, T b, T noise)
{
    return advanceBand(s, in, highPassOutput(s, in, a, b) + noise);
}

// The stages behind the band saturators may turn a runaway into NaN; such a
// result is dropped, from the output and from the recursion alike.
template <typename T>
inline T dropNaN(BandStateOf<T>& s, T y)
{
    const auto isNaN = y != y;
    s.y1 = lanes::choose(isNaN, lanes::all<T>(0.0), s.y1);
    return lanes::choose(isNaN, lanes::all<T>(0.0), y);
}

// --- control tick -------------------------------------------------------------------

// A smoothed value moves at most 2^-12 of the normalised range per tick, and
// not at all once it is within 2^-24 (single precision's resolution near 1).
constexpr double kSmoothingDeadBand = 5.960464477539063e-08;
constexpr double kSmoothingMaxStep = 0.000244140625;

// Answers whether the value moved.
inline bool smoothTowards(double& smoothed, double target)
{
    const double d = target - smoothed;
    if (std::fabs(d) < kSmoothingDeadBand)
        return false;
    smoothed = smoothed + (d > kSmoothingMaxStep ? kSmoothingMaxStep : d < -kSmoothingMaxStep ? -kSmoothingMaxStep : d);
    return true;
}

// Samples between control ticks: four at 44.1 kHz, about 91 microseconds at any rate.
// A rate a host set without a resume may be anything; below one sample (or not
// a number, or beyond any sense) every sample ticks, as a period of 0 would.
constexpr double kMaxTickPeriod = 1e6;

inline int controlTickPeriod(double sampleRate)
{
    const double period = sampleRate * 4.0 / 44100.0;
    return period >= 1.0 && period < kMaxTickPeriod ? static_cast<int>(period) : 1;
}

// --- output clipper ------------------------------------------------------------------

// The cubic y - 0.15 y^3 is flat at |y| = 1.490526, where it reaches 0.993807;
// beyond that the clipper holds its peak.
constexpr double kClipKnee = 1.490526;
constexpr double kClipPeak = 0.993807;
constexpr double kClipCubic = -0.15;

// A NaN fails both tests and stays NaN.
template <typename T>
inline T outputClip(T y)
{
    using lanes::all;
    const T cubic = y + y * all<T>(kClipCubic) * y * y;
    return lanes::choose(y >= all<T>(kClipKnee), all<T>(kClipPeak),
                         lanes::choose(y <= all<T>(-kClipKnee), all<T>(-kClipPeak), cubic));
}
