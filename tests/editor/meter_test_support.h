// Pixel helpers for the meter tests: colours of the back buffer, and the
// pixel a needle of the editor's meters covers at a given radius.
#pragma once

#include "../gui/test_support.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace meter_support {

using namespace VSTGUI;

struct Rgb
{
    int r, g, b;
};

// The back buffer is opaque wherever the frame has a background.
inline Rgb rgbAt(CFrame* frame, int x, int y)
{
    const uint32_t p = offscreen::pixel(frame, x, y);
    return {int((p >> 16) & 0xFF), int((p >> 8) & 0xFF), int(p & 0xFF)};
}

inline bool near(Rgb a, CColor b, int tolerance = 24)
{
    return std::abs(a.r - b.red) <= tolerance && std::abs(a.g - b.green) <= tolerance &&
           std::abs(a.b - b.blue) <= tolerance;
}

inline CColor colourOf(uint32_t rgb) { return CColor{uint8_t(rgb >> 16), uint8_t(rgb >> 8), uint8_t(rgb), 255}; }

// Integer pixel whose centre is nearest (x, y) in continuous coordinates.
struct Pixel
{
    int x, y;
};

// A needle drawn from `pivot` at `angle` is a band of one-pixel lines shifted
// by 0 to 1 pixel right and down, on pixel centres: its middle runs one pixel
// right of and below the geometric line, and pixel (i, j) covers i..i+1.
inline Pixel needlePixel(CPoint pivot, double angle, double radius)
{
    const double x = pivot.x + 1 + radius * std::cos(angle);
    const double y = pivot.y + 1 - radius * std::sin(angle);
    return {int(std::floor(x)), int(std::floor(y))};
}

} // namespace meter_support
