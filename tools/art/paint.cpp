/*
 * Turns colours, text, shapes, shadows and pixel copies into cairo calls. Measuring and drawing
 * text share the same font selection and width sum, so a string is aligned by the width that
 * textWidth reports. Text puts the caller's font and colour back afterwards, while the fill and
 * shadow helpers leave their last source set on the context. roundedRect builds a path and leaves
 * painting to the caller; fillVertical paints a path the caller has built.
 */
#include "paint.h"

#include <algorithm>
#include <cmath>

namespace qeb::art {

// t is not clamped: 0 gives a, 1 gives b, and values outside that range run past the two colours.
Rgb mix(Rgb a, Rgb b, double t)
{
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb shade(Rgb c, double f)
{
    if (f <= 1.0)
        return {c.r * f, c.g * f, c.b * f};
    // Above 1 the excess is the share of white: 1.25 goes a quarter of the way, and 2 or more
    // gives pure white.
    const double t = std::min(1.0, f - 1.0);
    return mix(c, {1, 1, 1}, t);
}

void source(cairo_t* cr, Rgb c, double alpha) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

namespace {

// Changes the context's font state, so callers wrap it in save and restore.
void selectFace(cairo_t* cr, Face face, double size)
{
    const char* family = "Liberation Sans";
    cairo_font_slant_t slant = CAIRO_FONT_SLANT_NORMAL;
    cairo_font_weight_t weight = CAIRO_FONT_WEIGHT_NORMAL;
    switch (face) {
    case Face::regular:
        break;
    case Face::bold:
        weight = CAIRO_FONT_WEIGHT_BOLD;
        break;
    case Face::narrow:
        family = "Liberation Sans Narrow";
        break;
    case Face::narrowBold:
        family = "Liberation Sans Narrow";
        weight = CAIRO_FONT_WEIGHT_BOLD;
        break;
    case Face::serifBold:
        family = "Liberation Serif";
        weight = CAIRO_FONT_WEIGHT_BOLD;
        break;
    case Face::serifItalic:
        family = "Liberation Serif";
        slant = CAIRO_FONT_SLANT_ITALIC;
        break;
    }
    cairo_select_font_face(cr, family, slant, weight);
    cairo_set_font_size(cr, size);
}

double advance(cairo_t* cr, const std::string& s)
{
    cairo_text_extents_t e;
    cairo_text_extents(cr, s.c_str(), &e);
    return e.x_advance;
}

// The letters of a UTF-8 string, one string each.
template <typename F> void eachLetter(const std::string& s, F&& f)
{
    for (std::size_t i = 0; i < s.size();) {
        std::size_t n = 1;
        // The lead byte tells the letter's length: 0xe2 gives three bytes. The cast matters, since
        // a signed char would be negative and fail these tests. At a cut-off end substr returns
        // just the bytes left.
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0xf0)
            n = 4;
        else if (c >= 0xe0)
            n = 3;
        else if (c >= 0xc0)
            n = 2;
        f(s.substr(i, n));
        i += n;
    }
}

double trackedWidth(cairo_t* cr, const std::string& s, int tracking)
{
    if (tracking == 0)
        return advance(cr, s);
    double w = 0;
    int letters = 0;
    eachLetter(s, [&](const std::string& l) {
        w += advance(cr, l);
        ++letters;
    });
    // Three letters have two gaps; the max keeps an empty string at width 0 instead of minus one
    // gap.
    return w + tracking * std::max(0, letters - 1);
}

} // namespace

double textWidth(cairo_t* cr, const std::string& s, double size, Face face, int tracking)
{
    cairo_save(cr);
    selectFace(cr, face, size);
    const double w = trackedWidth(cr, s, tracking);
    cairo_restore(cr);
    return w;
}

double text(cairo_t* cr, const std::string& s, double x, double baseline, double size, Face face, Rgb c,
            Align align, int tracking, double alpha)
{
    cairo_save(cr);
    selectFace(cr, face, size);
    const double w = trackedWidth(cr, s, tracking);
    if (align == Align::centre)
        x -= w / 2;
    else if (align == Align::right)
        x -= w;
    // Rounded after aligning, so the final origin is whole: centred on 64 with width 13, x becomes
    // 57.5 and then 58.
    x = std::round(x);
    baseline = std::round(baseline);
    source(cr, c, alpha);
    if (tracking == 0) {
        cairo_move_to(cr, x, baseline);
        cairo_show_text(cr, s.c_str());
    } else {
        eachLetter(s, [&](const std::string& l) {
            cairo_move_to(cr, x, baseline);
            cairo_show_text(cr, l.c_str());
            x += std::round(advance(cr, l)) + tracking;
        });
    }
    cairo_restore(cr);
    return w;
}

// Outside y0 to y1 cairo extends the end colours, so the path may be taller than the gradient.
// Filling also clears the path.
void fillVertical(cairo_t* cr, double y0, double y1, Rgb top, Rgb bottom, double alpha)
{
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y0, 0, y1);
    cairo_pattern_add_color_stop_rgba(g, 0, top.r, top.g, top.b, alpha);
    cairo_pattern_add_color_stop_rgba(g, 1, bottom.r, bottom.g, bottom.b, alpha);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

void roundedRect(cairo_t* cr, double x, double y, double w, double h, double r)
{
    // A radius over half the shorter side would make the corners overlap: 10 x 6 with r 5 gets 3.
    r = std::min({r, w / 2, h / 2});
    // Keeps cairo from drawing a line from an earlier current point to the first arc; the straight
    // sides come from cairo joining the arcs.
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void circleShadow(cairo_t* cr, double cx, double cy, double radius, double blur, double alpha)
{
    const int steps = std::max(2, static_cast<int>(blur * 3));
    // Full discs overlap, so darkness builds up towards the centre. With blur 1.2 and alpha 0.5
    // there are 3 steps, from about 0.11 for the widest disc to 0.21 for the smallest.
    for (int i = steps; i >= 1; --i) {
        const double t = static_cast<double>(i) / steps;
        cairo_arc(cr, cx, cy, radius + blur * t, 0, 2 * M_PI);
        cairo_set_source_rgba(cr, 0, 0, 0, alpha / steps * 1.6 * (1.0 - t * 0.6));
        cairo_fill(cr);
    }
}

void sideShades(cairo_t* cr, double w, double h, double depth, Rgb c, double alpha)
{
    for (int side = 0; side < 2; ++side) {
        // Both gradients start at the outer edge: for w 128 and depth 4 the right one runs from
        // 128 back to 124.
        const double x0 = side == 0 ? 0 : w, x1 = side == 0 ? depth : w - depth;
        cairo_pattern_t* g = cairo_pattern_create_linear(x0, 0, x1, 0);
        cairo_pattern_add_color_stop_rgba(g, 0, c.r, c.g, c.b, alpha);
        cairo_pattern_add_color_stop_rgba(g, 1, c.r, c.g, c.b, 0.0);
        cairo_rectangle(cr, side == 0 ? 0 : w - depth, 0, depth, h);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
    }
}

void rectShadow(cairo_t* cr, double x, double y, double w, double h, double r, double blur, double alpha)
{
    const int steps = std::max(2, static_cast<int>(blur * 3));
    for (int i = steps; i >= 1; --i) {
        const double t = static_cast<double>(i) / steps;
        const double g = blur * t;
        // The corner radius grows with the spread, which keeps the outlines parallel.
        roundedRect(cr, x - g, y - g, w + 2 * g, h + 2 * g, r + g);
        cairo_set_source_rgba(cr, 0, 0, 0, alpha / steps * 1.6 * (1.0 - t * 0.6));
        cairo_fill(cr);
    }
}

Surface newSurface(int width, int height, bool alpha)
{
    // On failure cairo returns a surface in an error state, not null, so check its status rather
    // than the pointer.
    return Surface(cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, width, height));
}

Context newContext(cairo_surface_t* s)
{
    // The context holds its own reference to the surface.
    Context cr(cairo_create(s));
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr.get(), options);
    cairo_font_options_destroy(options);
    return cr;
}

void copyPiece(cairo_surface_t* from, int x, int y, cairo_t* to, int width, int height, int destY)
{
    cairo_save(to);
    cairo_rectangle(to, 0, destY, width, height);
    cairo_clip(to);
    // Shifts the source so that its pixel (x, y) lands on (0, destY): x 30, y 50, destY 10 puts
    // its origin at (-30, -40).
    cairo_set_source_surface(to, from, -x, destY - y);
    // Replaces the target's pixels, alpha included, instead of blending; the clip confines this to
    // the piece.
    cairo_set_operator(to, CAIRO_OPERATOR_SOURCE);
    cairo_paint(to);
    cairo_restore(to);
}

} // namespace qeb::art
