// Both channels of a stereo sample as the two lanes of one packed double, the
// left in the low lane. Every operation works on each lane alone, in the same
// IEEE double arithmetic as the scalar form, so a lane holds what the scalar
// steps would give, to the bit; choices are made by masks, never by branches.
// GCC's vector types compile to SSE2 on x86_64 and to scalar code elsewhere.
#pragma once

#include <cstdint>
#include <cstring>

typedef double Lanes __attribute__((vector_size(16)));
typedef std::int64_t LaneMask __attribute__((vector_size(16)));

namespace lanes {

inline Lanes both(double v) { return Lanes{v, v}; }

inline Lanes pair(double left, double right) { return Lanes{left, right}; }

// Where the mask is set, ifSet; elsewhere otherwise.
inline Lanes choose(LaneMask mask, Lanes ifSet, Lanes otherwise) { return mask ? ifSet : otherwise; }

// |x|: the sign bit cleared, as fabs does (NaN stays NaN).
inline Lanes magnitude(Lanes x)
{
    LaneMask bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits &= LaneMask{INT64_MAX, INT64_MAX};
    std::memcpy(&x, &bits, sizeof bits);
    return x;
}

// "a > b ? a : b", lane by lane: a NaN in a leaves b.
inline Lanes greaterOf(Lanes a, Lanes b) { return choose(a > b, a, b); }

} // namespace lanes
