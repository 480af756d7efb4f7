// The needle meter's face, its cover and its clip LED. The scale follows the
// needle law of the meter code: the mark for X dB sits where the needle
// points for the value 10^(X/20).
#include "pieces.h"

#include <cmath>
#include <cstdio>

namespace qeb::art {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Mark {
    double dB;
    const char* text; // nullptr: a minor tick
};

constexpr Mark kMarks[] = {
    {-20, "20"}, {-15, nullptr}, {-10, "10"}, {-7, "7"},   {-6, nullptr}, {-5, "5"},
    {-4, nullptr}, {-3, "3"},    {-2, "2"},   {-1, "1"},   {0, "0"},      {0.5, nullptr},
    {1, "1"},    {1.5, nullptr}, {2, "2"},    {2.5, nullptr}, {3, "3"},
};

double angleOfdB(double dB) { return needleAngle(std::pow(10.0, dB / 20.0)); }

void polar(double r, double a, double& x, double& y)
{
    x = kPivotX + r * std::cos(a);
    y = kPivotY - r * std::sin(a);
}

void arc(cairo_t* cr, double r, double fromdB, double todB)
{
    // Counter-clockwise angles fall as the dB rise: cairo's arc runs
    // clockwise on screen from the smaller screen angle.
    cairo_new_sub_path(cr);
    cairo_arc(cr, kPivotX, kPivotY, r, -angleOfdB(fromdB), -angleOfdB(todB));
}

} // namespace

void drawMeterFace(const ArtEntry& e, cairo_t* cr)
{
    const double w = e.width, h = e.height;
    // Warm backlit card: brightest low in the middle, where the lamp sits.
    cairo_pattern_t* g = cairo_pattern_create_radial(kPivotX, 62, 4, kPivotX, 62, 92);
    cairo_pattern_add_color_stop_rgb(g, 0, colour::faceLight.r, colour::faceLight.g, colour::faceLight.b);
    cairo_pattern_add_color_stop_rgb(g, 0.55, 0.96, 0.89, 0.70);
    cairo_pattern_add_color_stop_rgb(g, 1, colour::faceEdge.r, colour::faceEdge.g, colour::faceEdge.b);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);

    // Red zone above 0 dB, then the scale line below it.
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    // A deep red, so that the bright red peak needle still shows over it.
    cairo_set_line_width(cr, 3);
    source(cr, hex(0xA82418));
    arc(cr, 56.5, 0, 3.25);
    cairo_stroke(cr);
    cairo_set_line_width(cr, 1);
    source(cr, colour::scale);
    arc(cr, 54.5, -21, 0);
    cairo_stroke(cr);
    source(cr, colour::red);
    arc(cr, 54.5, 0, 3.25);
    cairo_stroke(cr);

    for (const Mark& m : kMarks) {
        const double a = angleOfdB(m.dB);
        const bool major = m.text != nullptr;
        const bool hot = m.dB > 0;
        double x0, y0, x1, y1;
        polar(54.5, a, x0, y0);
        polar(major ? 61.5 : 58.5, a, x1, y1);
        cairo_set_line_width(cr, major ? 1.3 : 1.0);
        source(cr, hot ? colour::red : colour::scale);
        cairo_move_to(cr, x0, y0);
        cairo_line_to(cr, x1, y1);
        cairo_stroke(cr);
        if (major) {
            double lx, ly;
            polar(68, a, lx, ly);
            text(cr, m.text, lx, ly + 3, 8, Face::bold, hot || m.dB == 0 ? colour::red : colour::scale,
                 Align::centre);
        }
    }
    // Signs of the two ends, in the corners above them.
    text(cr, "\xe2\x80\x93", 7, 17, 10, Face::bold, colour::scale, Align::centre);
    text(cr, "+", 121, 17, 10, Face::bold, colour::red, Align::centre);

    text(cr, "VU", kPivotX, 44, 11, Face::bold, colour::scale, Align::centre, 1);

    // The bezel's shade falling on the card, strongest at the top.
    g = cairo_pattern_create_linear(0, 0, 0, 6);
    cairo_pattern_add_color_stop_rgba(g, 0, 0.2, 0.12, 0.0, 0.45);
    cairo_pattern_add_color_stop_rgba(g, 1, 0.2, 0.12, 0.0, 0.0);
    cairo_rectangle(cr, 0, 0, w, 6);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    sideShades(cr, w, h, 4, {0.2, 0.12, 0.0}, 0.3);
    // A faint sheen of the glass over the upper part.
    g = cairo_pattern_create_linear(0, 0, w * 0.4, h * 0.6);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 1, 1, 0.16);
    cairo_pattern_add_color_stop_rgba(g, 1, 1, 1, 1, 0.0);
    cairo_move_to(cr, 0, 0);
    cairo_line_to(cr, w * 0.7, 0);
    cairo_line_to(cr, 0, h * 0.55);
    cairo_close_path(cr);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
}

void drawMeterCover(const ArtEntry& e, cairo_t* cr)
{
    const double w = e.width, h = e.height;
    const bool left = e.id == kLeftMeter.cover;
    const layout::MeterPlace& meter = left ? kLeftMeter : kRightMeter;
    const double pivotY = kPivotY - (e.place.y - meter.at.y); // the cover's own coordinates
    // An arched plate over the needles' feet: its top edge is a shallow arc
    // through (0, 12), (64, 3) and (128, 12).
    const double R = 232.0, cy = 3 + R;
    auto plate = [&](double inset) {
        const double half = std::acos((w / 2) / R);
        cairo_new_path(cr);
        cairo_arc(cr, w / 2, cy + inset, R, -kPi + half, -half);
        cairo_line_to(cr, w, h);
        cairo_line_to(cr, 0, h);
        cairo_close_path(cr);
    };
    // Its shadow on the card.
    cairo_save(cr);
    cairo_translate(cr, 0, -1.5);
    plate(0);
    cairo_set_source_rgba(cr, 0.15, 0.08, 0, 0.18);
    cairo_fill(cr);
    cairo_translate(cr, 0, 0.8);
    plate(0);
    cairo_set_source_rgba(cr, 0.15, 0.08, 0, 0.22);
    cairo_fill(cr);
    cairo_restore(cr);
    plate(0);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, 3, 0, h);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.30, 0.26, 0.22);
    cairo_pattern_add_color_stop_rgb(g, 0.35, 0.16, 0.135, 0.115);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.07, 0.06, 0.05);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // Lit top edge.
    const double half = std::acos((w / 2) / R);
    cairo_new_path(cr);
    cairo_arc(cr, w / 2, cy + 0.7, R, -kPi + half, -half);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 1, 0.93, 0.8, 0.35);
    cairo_stroke(cr);
    // The hub that holds the needles.
    circleShadow(cr, kPivotX, pivotY + 0.8, 3.2, 1.2, 0.5);
    cairo_arc(cr, kPivotX, pivotY, 3.2, 0, 2 * kPi);
    g = cairo_pattern_create_linear(kPivotX - 3, pivotY - 3, kPivotX + 3, pivotY + 3);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.85, 0.8, 0.72);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.35, 0.31, 0.27);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    text(cr, left ? "left" : "right", left ? 24 : w - 24, 17, 7, Face::bold, colour::trayLegend, Align::centre, 1,
         0.8);
}

void drawClipLed(const ArtEntry& e, cairo_t* cr)
{
    const double h = e.imageHeight();
    for (int state = 0; state < e.images; ++state) {
        const double cx = e.width / 2.0, cy = state * h + h / 2.0;
        // Bezel.
        cairo_arc(cr, cx, cy + 0.4, 5.5, 0, 2 * kPi);
        cairo_set_source_rgba(cr, 0.15, 0.08, 0, 0.25);
        cairo_fill(cr);
        cairo_arc(cr, cx, cy, 5, 0, 2 * kPi);
        fillVertical(cr, cy - 5, cy + 5, {0.25, 0.21, 0.18}, {0.55, 0.5, 0.44});
        // Lens: lit glows, held burns low, off is dark glass.
        Rgb core, edge;
        if (state == 0) {
            core = hex(0xFFD2B0);
            edge = hex(0xF0281C);
        } else if (state == 1) {
            core = hex(0xE0503A);
            edge = hex(0x8A140E);
        } else {
            core = hex(0x6A2A22);
            edge = hex(0x2E0C08);
        }
        cairo_pattern_t* g = cairo_pattern_create_radial(cx - 0.6, cy - 0.8, 0.3, cx, cy, 4);
        cairo_pattern_add_color_stop_rgb(g, 0, core.r, core.g, core.b);
        cairo_pattern_add_color_stop_rgb(g, 1, edge.r, edge.g, edge.b);
        cairo_arc(cr, cx, cy, 3.9, 0, 2 * kPi);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        // Glint.
        cairo_arc(cr, cx - 1.3, cy - 1.5, 1.1, 0, 2 * kPi);
        cairo_set_source_rgba(cr, 1, 1, 1, state == 0 ? 0.7 : 0.45);
        cairo_fill(cr);
    }
}

} // namespace qeb::art
