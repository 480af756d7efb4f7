// Both channels of a stereo sample as the two lanes of one packed double, the
// left in the low lane. Every operation works on each lane alone, in the same
// IEEE double arithmetic as the scalar form, so a lane holds what the scalar
// steps would give, to the bit; choices are made by masks, never by branches.
// GCC's vector types compile to SSE2 on x86_64 and to scalar code elsewhere.
//
// Each helper also has a scalar form on double, so that one text of a step,
// templated over the value type T, compiles for one channel (double) and for
// both channels at once (Lanes), with the same operations in the same order.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

typedef double Lanes __attribute__((vector_size(16)));
typedef std::int64_t LaneMask __attribute__((vector_size(16)));

namespace lanes {

constexpr Lanes both(double v) { return Lanes{v, v}; }

// A constant as a value of type T: itself, or in both lanes.
template <typename T>
constexpr T all(double v)
{
    if constexpr (sizeof(T) == sizeof(double))
        return v;
    else
        return both(v);
}

inline Lanes pair(double left, double right) { return Lanes{left, right}; }

// Where the mask is set, ifSet; elsewhere otherwise.
inline Lanes choose(LaneMask mask, Lanes ifSet, Lanes otherwise) { return mask ? ifSet : otherwise; }

inline double choose(bool condition, double ifSet, double otherwise) { return condition ? ifSet : otherwise; }

inline double magnitude(double x) { return std::fabs(x); }

// |x|: the sign bit cleared, as fabs does (NaN stays NaN).
inline Lanes magnitude(Lanes x)
{
    LaneMask bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits &= LaneMask{INT64_MAX, INT64_MAX};
    std::memcpy(&x, &bits, sizeof bits);
    return x;
}

// "a > b ? a : b", lane by lane: a NaN in a leaves b. SSE2's maximum is
// exactly that choice.
inline Lanes greaterOf(Lanes a, Lanes b)
{
#if defined(__SSE2__)
    return (Lanes)_mm_max_pd((__m128d)a, (__m128d)b);
#else
    return choose(a > b, a, b);
#endif
}

inline double greaterOf(double a, double b) { return a > b ? a : b; }

// f applied to each lane alone, for a step with no packed form.
template <typename F>
inline double eachLane(double x, F f) { return f(x); }

template <typename F>
inline Lanes eachLane(Lanes x, F f) { return Lanes{f(x[0]), f(x[1])}; }

// Two samples of a channel pair in, and out in the sample type, each
// conversion the scalar one.
template <typename Sample>
inline Lanes load(const Sample* left, const Sample* right, int i)
{
    if constexpr (sizeof(Sample) == sizeof(float)) {
        typedef float Floats __attribute__((vector_size(8)));
        return __builtin_convertvector((Floats{left[i], right[i]}), Lanes);
    } else {
        return Lanes{static_cast<double>(left[i]), static_cast<double>(right[i])};
    }
}

// The right channel is stored first, so that a left buffer the host gave
// for both ends up with the left result.
template <typename Sample>
inline void store(Lanes v, Sample* left, Sample* right, int i)
{
    if constexpr (sizeof(Sample) == sizeof(float)) {
        typedef float Floats __attribute__((vector_size(8)));
        const Floats f = __builtin_convertvector(v, Floats);
        right[i] = f[1];
        left[i] = f[0];
    } else {
        right[i] = static_cast<Sample>(v[1]);
        left[i] = static_cast<Sample>(v[0]);
    }
}

} // namespace lanes
