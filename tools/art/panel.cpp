// The window's panel (everything printed on it: no view of the editor draws
// a label) and the about view.
#include "pieces.h"

#include <cmath>
#include <string>

namespace qeb::art {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Centre {
    double x, y;
};

Centre centreOf(int32_t id)
{
    const ArtEntry& e = artEntry(id);
    return {e.place.x + e.width / 2.0, e.place.y + e.imageHeight() / 2.0};
}

// Scale printed around a knob: ticks over its 270 degrees and the end legends.
struct KnobScale {
    int32_t id;
    const char* low;
    const char* high;
    int ticks;          // evenly spread, ends included
    bool detents;       // ticks at the frames where a stepped value lands
};

constexpr KnobScale kScales[] = {
    {knobBitmap(kSaturationParam), "0", "100", 11, false},
    {knobBitmap(kLowFreqParam), "50", "500", 11, false},   // Hz
    {knobBitmap(kLowWarmthParam), "0", "100", 11, false},  // %
    {knobBitmap(kLowLevelParam), "-12", "+12", 11, false}, // dB
    {knobBitmap(kInputParam), "-12", "+12", 11, false},    // dB
    {knobBitmap(kMixParam), "dry", "wet", 11, false},
    {knobBitmap(kOutputParam), "-12", "+12", 11, false},      // dB
    {knobBitmap(kHighFreqParam), "2k", "12k", 11, false},     // Hz
    {knobBitmap(kHighSoftnessParam), "0", "100", 11, false},  // %
    {knobBitmap(kHighLevelParam), "-12", "+12", 11, false},   // dB
    {knobBitmap(kShapeParam), "", "", 8, true},               // eight curves
};

void panelFill(cairo_t* cr)
{
    cairo_rectangle(cr, 0, 0, kBackgroundWidth, kBackgroundHeight);
    fillVertical(cr, 24, 393, colour::enamel, colour::enamelLow);
    // The enamel falls away a little towards the sides, as over a bent sheet.
    sideShades(cr, kBackgroundWidth, kBackgroundHeight, 18, {0.25, 0.18, 0.08}, 0.10);
}

void screw(cairo_t* cr, double cx, double cy, double slot)
{
    circleShadow(cr, cx + 0.3, cy + 0.8, 3.3, 1.2, 0.5);
    cairo_pattern_t* g = cairo_pattern_create_linear(cx - 4, cy - 4, cx + 4, cy + 4);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.86, 0.82, 0.74);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.42, 0.38, 0.33);
    cairo_arc(cr, cx, cy, 3.3, 0, 2 * kPi);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_save(cr);
    cairo_translate(cr, cx, cy);
    cairo_rotate(cr, slot);
    cairo_set_line_width(cr, 1.1);
    cairo_move_to(cr, -2.5, 0);
    cairo_line_to(cr, 2.5, 0);
    source(cr, hex(0x2A231D), 0.9);
    cairo_stroke(cr);
    cairo_restore(cr);
}

// The dark bands at the top and bottom of the panel.
void bands(cairo_t* cr)
{
    // Header, and the tray of the preset bar; each edged with a brass rule
    // that casts a faint shade onto the enamel.
    struct Band {
        double top, height, rule, shade;
        Rgb upper, lower;
    };
    const Band bandsOf[] = {{0, 24, 24, 25, {0.24, 0.20, 0.17}, {0.15, 0.125, 0.105}},
                            {393, 27, 392, 390, {0.20, 0.17, 0.145}, {0.14, 0.12, 0.10}}};
    for (const Band& b : bandsOf) {
        cairo_rectangle(cr, 0, b.top, kBackgroundWidth, b.height);
        fillVertical(cr, b.top, b.top + b.height, b.upper, b.lower);
        cairo_rectangle(cr, 0, b.rule, kBackgroundWidth, 1);
        source(cr, hex(0xB08A4A));
        cairo_fill(cr);
        cairo_rectangle(cr, 0, b.shade, kBackgroundWidth, 2);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.08);
        cairo_fill(cr);
    }

    screw(cr, 9.5, 12.5, 0.6);
    screw(cr, 430.5, 12.5, 2.1);
    screw(cr, 7, 407.5, 1.2);
    screw(cr, 433, 407.5, 0.2);

    text(cr, "Qeb", 21, 18.5, 14, Face::serifBold, {0, 0, 0}, Align::left, 0, 0.6);
    text(cr, "Qeb", 21, 17.5, 14, Face::serifBold, hex(0xE2C487));
    text(cr, "analog saturation emulator", 422, 16, 8, Face::regular, colour::trayLegend, Align::right, 1,
         0.85);
}

void meterBezel(const ArtEntry& face, cairo_t* cr)
{
    const double x = face.place.x, y = face.place.y, w = face.width, h = face.height;
    rectShadow(cr, x - 5, y - 4, w + 10, h + 10, 7, 3, 0.35);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y - 5, 0, y + h + 5);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.30, 0.26, 0.22);
    cairo_pattern_add_color_stop_rgb(g, 0.5, 0.14, 0.12, 0.10);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.08, 0.07, 0.06);
    roundedRect(cr, x - 5, y - 5, w + 10, h + 10, 6);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    // A lighter lip at the top edge of the bezel, as if lit from above.
    roundedRect(cr, x - 4.5, y - 4.5, w + 9, h + 9, 5.5);
    cairo_set_line_width(cr, 1);
    g = cairo_pattern_create_linear(0, y - 5, 0, y + h + 5);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.95, 0.85, 0.35);
    cairo_pattern_add_color_stop_rgba(g, 0.3, 1, 0.95, 0.85, 0.0);
    cairo_set_source(cr, g);
    cairo_stroke(cr);
    cairo_pattern_destroy(g);
    cairo_rectangle(cr, x - 1, y - 1, w + 2, h + 2);
    cairo_set_source_rgb(cr, 0.05, 0.04, 0.035);
    cairo_fill(cr);
}

// The pilot lamp: an amber jewel with a faceted lens in a metal bezel.
void pilotLamp(cairo_t* cr, double cx, double cy, double r)
{
    const double k = r / 11;
    circleShadow(cr, cx, cy + 1.2 * k, r, 2.5 * k, 0.4);
    cairo_pattern_t* g = cairo_pattern_create_linear(cx - r, cy - r, cx + r, cy + r);
    cairo_pattern_add_color_stop_rgb(g, 0, 0.93, 0.90, 0.84);
    cairo_pattern_add_color_stop_rgb(g, 0.5, 0.62, 0.58, 0.52);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.32, 0.29, 0.26);
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    cairo_arc(cr, cx, cy, 8.6 * k, 0, 2 * kPi);
    source(cr, hex(0x1A1410));
    cairo_fill(cr);
    // The lens: facets around a glowing core.
    g = cairo_pattern_create_radial(cx, cy + k, 0.5 * k, cx, cy, 7.8 * k);
    cairo_pattern_add_color_stop_rgb(g, 0, 1.0, 0.93, 0.62);
    cairo_pattern_add_color_stop_rgb(g, 0.45, 1.0, 0.66, 0.16);
    cairo_pattern_add_color_stop_rgb(g, 1, 0.62, 0.26, 0.02);
    cairo_arc(cr, cx, cy, 7.8 * k, 0, 2 * kPi);
    cairo_set_source(cr, g);
    cairo_fill(cr);
    cairo_pattern_destroy(g);
    const int facets = 8;
    cairo_set_line_width(cr, 0.7 * k);
    for (int i = 0; i < facets; ++i) {
        const double a = 2 * kPi * i / facets + kPi / 8;
        cairo_move_to(cr, cx + 3.2 * k * std::cos(a), cy + 3.2 * k * std::sin(a));
        cairo_line_to(cr, cx + 7.6 * k * std::cos(a), cy + 7.6 * k * std::sin(a));
        cairo_set_source_rgba(cr, 0.45, 0.18, 0.0, 0.35);
        cairo_stroke(cr);
    }
    cairo_new_path(cr);
    for (int i = 0; i < facets; ++i) {
        const double a = 2 * kPi * i / facets + kPi / 8;
        cairo_line_to(cr, cx + 3.2 * k * std::cos(a), cy + 3.2 * k * std::sin(a));
    }
    cairo_close_path(cr);
    cairo_set_source_rgba(cr, 1, 0.95, 0.75, 0.35);
    cairo_fill(cr);
    cairo_arc(cr, cx - 2.6 * k, cy - 3 * k, 1.6 * k, 0, 2 * kPi);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.8);
    cairo_fill(cr);
}

// Ink pressed into the enamel: a light edge one pixel under the letters.
void engraved(cairo_t* cr, const std::string& s, double x, double baseline, double size, Face face, Rgb c,
              Align align = Align::centre, int tracking = 0)
{
    text(cr, s, x, baseline + 1, size, face, {1, 0.99, 0.95}, align, tracking, 0.55);
    text(cr, s, x, baseline, size, face, c, align, tracking);
}

// A centred legend with thin rules either side, for a group of controls.
void groupTitle(cairo_t* cr, const char* title, double cx, double left, double right, double baseline)
{
    const double w = textWidth(cr, title, 8, Face::bold, 1);
    engraved(cr, title, cx, baseline, 8, Face::bold, colour::accent, Align::centre, 1);
    const double y = std::round(baseline - 3) + 0.5;
    cairo_set_line_width(cr, 1);
    source(cr, colour::legendSoft, 0.55);
    cairo_move_to(cr, left, y);
    cairo_line_to(cr, std::round(cx - w / 2 - 5), y);
    cairo_move_to(cr, std::round(cx + w / 2 + 5), y);
    cairo_line_to(cr, right, y);
    cairo_stroke(cr);
    // Short drops at the ends of the rules.
    cairo_move_to(cr, left + 0.5, y);
    cairo_line_to(cr, left + 0.5, y + 4);
    cairo_move_to(cr, right - 0.5, y);
    cairo_line_to(cr, right - 0.5, y + 4);
    cairo_stroke(cr);
}

void label(cairo_t* cr, const char* s, double cx, double baseline)
{
    engraved(cr, s, cx, baseline, 8, Face::bold, colour::legend);
}

void knobScale(cairo_t* cr, const KnobScale& s)
{
    const ArtEntry& e = artEntry(s.id);
    const Centre c = centreOf(s.id);
    const bool big = e.width > 45;
    const double inner = big ? 24.5 : 15.5;
    const double majorOuter = big ? 28.5 : 18.5;
    const double minorOuter = big ? 27 : 17.5;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < s.ticks; ++i) {
        double a;
        if (s.detents) {
            // The frame a stepped value k/(ticks-1) shows, as the knob picks it.
            const float v = static_cast<float>(i) / static_cast<float>(s.ticks - 1);
            const int frame = static_cast<int>(v * static_cast<float>(kKnobFrames - 1) + 0.5f);
            a = knobAngle(frame, kKnobFrames);
        } else {
            a = knobAngle(0, 2) + (knobAngle(1, 2) - knobAngle(0, 2)) * i / (s.ticks - 1);
        }
        const bool major = s.detents || i == 0 || i == s.ticks - 1 || i * 2 == s.ticks - 1;
        const double outer = major ? majorOuter : minorOuter;
        cairo_set_line_width(cr, major ? 1.3 : 1.0);
        source(cr, colour::legend, major ? 0.95 : 0.7);
        cairo_move_to(cr, c.x + inner * std::cos(a), c.y - inner * std::sin(a));
        cairo_line_to(cr, c.x + outer * std::cos(a), c.y - outer * std::sin(a));
        cairo_stroke(cr);
    }
    const double size = 8;
    // The end legends sit beside the lowest ticks, their foot on the knob's
    // bottom edge, clear of the read-out under the knob.
    const double foot = e.place.y + e.imageHeight() - (big ? 4 : 2);
    const double off = big ? 22 : 14.5;
    if (*s.low)
        text(cr, s.low, c.x - off, foot, size, Face::narrow, colour::legend, Align::right);
    if (*s.high)
        text(cr, s.high, c.x + off, foot, size, Face::narrow, colour::legend, Align::left);
}

void presetTray(cairo_t* cr)
{
    const Rect name = nameFieldArea();
    const Rect& menu = layout::kPresetMenu;
    // The name field's inset: the toolkit draws its frame, so only the fill.
    cairo_rectangle(cr, name.left, name.top, name.width(), name.height());
    source(cr, hex(0xEFE6CF));
    cairo_fill(cr);
    // A faint light edge under the field and the arrow, as if pressed in.
    cairo_rectangle(cr, name.left, name.bottom, 130, 1);
    cairo_set_source_rgba(cr, 1, 0.95, 0.85, 0.12);
    cairo_fill(cr);
    // The menu's arrow, on a small key joined to the field, as high as it.
    cairo_rectangle(cr, menu.left, name.top, menu.width(), name.height());
    fillVertical(cr, name.top, name.bottom, {0.36, 0.31, 0.27}, {0.24, 0.21, 0.18});
    cairo_move_to(cr, menu.left + 2, name.top + 4);
    cairo_line_to(cr, menu.left + 8, name.top + 4);
    cairo_line_to(cr, menu.left + 5, name.top + 8);
    cairo_close_path(cr);
    source(cr, colour::trayLegend);
    cairo_fill(cr);
}

} // namespace

double needleAngle(double v)
{
    return 2.6179938779914944 - 2.0943951023931953 * std::pow(v / 1.44, 1.2);
}

double knobAngle(int frame, int frames)
{
    const double deg = 225.0 - 270.0 * frame / (frames - 1);
    return deg * kPi / 180.0;
}

Surface drawBackground()
{
    Surface s = newSurface(kBackgroundWidth, kBackgroundHeight, false);
    Context ctx = newContext(s.get());
    cairo_t* cr = ctx.get();
    panelFill(cr);
    bands(cr);
    meterBezel(artEntry(kLeftMeter.face), cr);
    meterBezel(artEntry(kRightMeter.face), cr);

    // Between the meters: the meter tap, its three positions over the switch.
    const ArtEntry& sw = artEntry(buttonBitmap(kPrePostParam));
    const double third = sw.width / 3.0;
    label(cr, "meter", sw.place.x + sw.width / 2.0, 76);
    const char* taps[] = {"in", "drv", "out"};
    for (int i = 0; i < 3; ++i)
        engraved(cr, taps[i], sw.place.x + third * (i + 0.5), 88, 7, Face::bold, colour::legend);
    // Above it the pilot lamp.
    pilotLamp(cr, sw.place.x + sw.width / 2.0, 47, 11);

    // Saturation, the heart of it, in the middle.
    const Centre sat = centreOf(knobBitmap(kSaturationParam));
    engraved(cr, "saturation", sat.x, 137, 9, Face::bold, colour::accent, Align::centre, 1);

    // The bands.
    groupTitle(cr, "low band", centreOf(knobBitmap(kLowWarmthParam)).x, 44, 188, 146);
    groupTitle(cr, "high band", centreOf(knobBitmap(kHighSoftnessParam)).x, 253, 398, 146);
    label(cr, "warmth", centreOf(knobBitmap(kLowWarmthParam)).x, 157);
    label(cr, "freq", centreOf(knobBitmap(kLowFreqParam)).x, 195);
    label(cr, "level", centreOf(knobBitmap(kLowLevelParam)).x, 195);
    label(cr, "softness", centreOf(knobBitmap(kHighSoftnessParam)).x, 157);
    label(cr, "freq", centreOf(knobBitmap(kHighFreqParam)).x, 195);
    label(cr, "level", centreOf(knobBitmap(kHighLevelParam)).x, 195);
    label(cr, "low on", centreOf(buttonBitmap(kLowOnParam)).x, 262);
    label(cr, "high on", centreOf(buttonBitmap(kHighOnParam)).x, 262);
    label(cr, "shape", centreOf(knobBitmap(kShapeParam)).x, 233);

    // The bottom row.
    label(cr, "process", centreOf(buttonBitmap(kProcessParam)).x, 316);
    label(cr, "input", centreOf(knobBitmap(kInputParam)).x, 316);
    label(cr, "mix", centreOf(knobBitmap(kMixParam)).x, 316);
    label(cr, "output", centreOf(knobBitmap(kOutputParam)).x, 316);
    label(cr, "output saturation", centreOf(buttonBitmap(kOutSaturationParam)).x, 316);

    // An engraved rule between the bands and the bottom row.
    cairo_rectangle(cr, 24, 300, 392, 1);
    source(cr, colour::legendSoft, 0.35);
    cairo_fill(cr);
    cairo_rectangle(cr, 24, 301, 392, 1);
    cairo_set_source_rgba(cr, 1, 0.98, 0.92, 0.5);
    cairo_fill(cr);

    for (const KnobScale& k : kScales)
        knobScale(cr, k);

    // Latency, centred over its two read-outs, its foot just above them.
    {
        const Rect& ms = layout::kLatencyMsReadout.place;
        const Rect& samples = layout::kLatencySamplesReadout.place;
        engraved(cr, "latency", (ms.left + samples.right) / 2.0, ms.top - 3, 7, Face::bold, colour::legend,
                 Align::centre, 1);
    }

    // The product's name, centred on the about box's hot area: a click on it
    // opens the about view.
    {
        const Rect& hot = layout::kAbout.hotArea;
        const double w1 = textWidth(cr, "Qeb", 13, Face::serifBold);
        const double w2 = textWidth(cr, " Glowmere2", 13, Face::regular);
        const double x = std::round((hot.left + hot.right) / 2.0 - (w1 + w2) / 2);
        const double baseline = hot.bottom - 4;
        engraved(cr, "Qeb", x, baseline, 13, Face::serifBold, colour::accent, Align::left);
        engraved(cr, " Glowmere2", x + w1, baseline, 13, Face::regular, colour::legend, Align::left);
    }

    presetTray(cr);
    cairo_surface_flush(s.get());
    return s;
}

Surface drawAbout()
{
    const int w = kBackgroundWidth, h = kAboutHeight;
    Surface s = newSurface(w, h, false);
    Context ctx = newContext(s.get());
    cairo_t* cr = ctx.get();
    // A dark card with a light plate; the version is written on the plate.
    cairo_rectangle(cr, 0, 0, w, h);
    source(cr, hex(0x241D18));
    cairo_fill(cr);
    roundedRect(cr, 6, 6, w - 12, h - 12, 5);
    fillVertical(cr, 6, h - 6, colour::enamel, colour::enamelLow);
    roundedRect(cr, 6.5, 6.5, w - 13, h - 13, 4.5);
    cairo_set_line_width(cr, 1);
    source(cr, hex(0xB08A4A));
    cairo_stroke(cr);

    const double w1 = textWidth(cr, "Qeb", 30, Face::serifBold);
    text(cr, "Qeb", 28, 48, 30, Face::serifBold, colour::accent);
    text(cr, " Glowmere2", 28 + w1, 48, 30, Face::regular, colour::legend);
    text(cr, "analog saturation emulator", 30, 66, 11, Face::bold, colour::legendSoft, Align::left, 1);
    text(cr, "seven saturation curves, low band warmth, high band softness,", 30, 85, 9, Face::regular,
         colour::legend);
    text(cr, "VU and peak metering, a bank of 35 presets", 30, 97, 9, Face::regular, colour::legend);
    text(cr, "click to close", 30, 116, 8, Face::regular, colour::legendSoft, Align::left, 1);
    // The editor writes the version into its own spot; only a quiet rule
    // above that spot here.
    pilotLamp(cr, 372, 44, 22);
    const Rect& version = kAboutVersionArea;
    cairo_rectangle(cr, version.left, version.top - 4, version.width(), 1);
    source(cr, colour::legendSoft, 0.35);
    cairo_fill(cr);
    cairo_surface_flush(s.get());
    return s;
}

} // namespace qeb::art
