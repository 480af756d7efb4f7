#include "band_filter.h"

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

void setCoefficients(BF* filter, float k)
{
    const double a = 1.0 / (static_cast<double>(k) + 1.0);
    filter->a.store(a, std::memory_order_relaxed);
    filter->b.store(a * (1.0 - static_cast<double>(k)), std::memory_order_relaxed);
    filter->offset.store(kBandFilterOffset, std::memory_order_relaxed);
}

double tangent(float freq, float sampleRate)
{
    return std::tan(kPi * static_cast<double>(freq) / static_cast<double>(sampleRate));
}

} // namespace

void LPFInit(BF* filter, float freq, float sampleRate)
{
    if (filter)
        setCoefficients(filter, static_cast<float>(1.0 / tangent(freq, sampleRate)));
}

void HPFInit(BF* filter, float freq, float sampleRate)
{
    if (filter)
        setCoefficients(filter, static_cast<float>(tangent(freq, sampleRate)));
}

float cornerBelowNyquist(float corner, float sampleRate)
{
    const float cap = kBandCornerCapShare * sampleRate;
    return corner > cap ? cap : corner;
}
