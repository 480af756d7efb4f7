// Small drawing helpers over cairo shared by every piece of the editor art:
// colours, hinted text in the Liberation faces, soft shadows, rounded shapes.
#pragma once

#include <cairo.h>

#include <cstdint>
#include <memory>
#include <string>

namespace qeb::art {

struct Rgb {
    double r, g, b;
};

constexpr Rgb hex(uint32_t v)
{
    return {((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0};
}
Rgb mix(Rgb a, Rgb b, double t);
Rgb shade(Rgb c, double factor); // < 1 darker, > 1 lighter

void source(cairo_t* cr, Rgb c, double alpha = 1.0);

// The panel's palette: one place for every colour the art shares.
namespace colour {
inline constexpr Rgb enamel = hex(0xE6DBC1);
inline constexpr Rgb enamelLow = hex(0xDACDB0);
inline constexpr Rgb legend = hex(0x3A2F25);
inline constexpr Rgb legendSoft = hex(0x6B5D4C);
inline constexpr Rgb accent = hex(0x9E2F22);
inline constexpr Rgb bakelite = hex(0x1E1915);
inline constexpr Rgb tray = hex(0x2E2621);
inline constexpr Rgb trayLegend = hex(0xE9DFC6);
inline constexpr Rgb amber = hex(0xFFB030);
inline constexpr Rgb faceLight = hex(0xFBF0CC);
inline constexpr Rgb faceEdge = hex(0xE4CC8E);
inline constexpr Rgb scale = hex(0x2F2820);
inline constexpr Rgb red = hex(0xC0281E);
} // namespace colour

enum class Face { regular, bold, narrow, narrowBold, serifBold, serifItalic };
enum class Align { left, centre, right };

// Text with whole-pixel hinting, its origin rounded to a whole pixel so small
// sizes stay crisp; `tracking` adds whole pixels between the letters.
// Returns the width drawn.
double text(cairo_t* cr, const std::string& s, double x, double baseline, double size, Face face, Rgb c,
            Align align = Align::left, int tracking = 0, double alpha = 1.0);
double textWidth(cairo_t* cr, const std::string& s, double size, Face face, int tracking = 0);

// Fills the current path with a vertical gradient from `top` at y0 to `bottom` at y1.
void fillVertical(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom, double alpha = 1.0);

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r);

// A blurred drop shadow of a circle or rounded rectangle, built from
// concentric rings (cairo has no blur of its own).
void circleShadow(cairo_t* cr, double cx, double cy, double radius, double blur, double alpha);
void rectShadow(cairo_t* cr, double x, double y, double w, double h, double r, double blur, double alpha);

// Shades both side edges of a w x h area with `c`, at `alpha` on the edge and
// fading to nothing over `depth` pixels inwards.
void sideShades(cairo_t* cr, double w, double h, double depth, Rgb c, double alpha);

// An image surface owned by a unique_ptr.
struct SurfaceDeleter {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;
Surface newSurface(int width, int height, bool alpha = true);

// A cairo context on a surface with the art's font options.
struct ContextDeleter {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Context = std::unique_ptr<cairo_t, ContextDeleter>;
Context newContext(cairo_surface_t* s);

// Copies a piece of `from` (its pixels at `x`, `y`) onto the whole of `to`.
void copyPiece(cairo_surface_t* from, int x, int y, cairo_t* to, int width, int height, int destY = 0);

} // namespace qeb::art
