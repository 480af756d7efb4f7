// The rule by which the editor's needle meters take a needle value.
#pragma once

#include <algorithm>
#include <cmath>

// Below 1e-8 (zero and negative levels included) the needle rests at 1e-9;
// above `cap` it stays at `cap`. A value that is not a number, or infinite,
// rests the needle as well: a broken level must not pin it or reach drawing.
inline float needleValue(float v, float cap)
{
    if (!std::isfinite(v) || static_cast<double>(v) < 1e-8)
        return 1e-9f;
    return std::min(v, cap);
}
