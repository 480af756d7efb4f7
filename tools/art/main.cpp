// Draws every bitmap of the effect's editor from the table in art_table.h.
//
//   qeb_art_generator OUTDIR            writes OUTDIR/<id>.png for each entry
//   qeb_art_generator --preview FILE    the whole panel as the editor shows it
//                     [--about]         at rest, with example read-outs; with
//                     [--active]        --about, the about view open over it;
//                     [--zoom N]        --active, the controls in other states
//                     [--region X Y W H] and the needles up; --zoom N enlarges
//                                       it N times, --region keeps only a part
//
// The output depends only on this code, cairo and the Liberation fonts: no
// clock, no random numbers.
#include "art_table.h"
#include "paint.h"
#include "pieces.h"

#include <cairo.h>
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace qeb::art {
namespace {

bool writePng(cairo_surface_t* s, const std::string& path)
{
    const cairo_status_t status = cairo_surface_write_to_png(s, path.c_str());
    if (status != CAIRO_STATUS_SUCCESS) {
        std::fprintf(stderr, "qeb_art_generator: cannot write %s: %s\n", path.c_str(),
                     cairo_status_to_string(status));
        return false;
    }
    return true;
}

int writeAll(const std::string& dir)
{
    std::error_code error;
    std::filesystem::create_directories(dir, error);
    Surface background = drawBackground();
    for (const ArtEntry& e : kArt) {
        Surface s = e.kind == Kind::background ? nullptr : drawEntry(e, background.get());
        if (!writePng(s ? s.get() : background.get(), dir + "/" + std::to_string(e.id) + ".png"))
            return 1;
    }
    return 0;
}

// --- preview: the panel as the editor draws it at rest ---

void blit(cairo_t* cr, cairo_surface_t* image, const ArtEntry& e, int index)
{
    const int h = e.imageHeight();
    cairo_save(cr);
    cairo_rectangle(cr, e.place.x, e.place.y, e.width, h);
    cairo_clip(cr);
    cairo_set_source_surface(cr, image, e.place.x, e.place.y - index * h);
    cairo_paint(cr);
    cairo_restore(cr);
}

int knobFrame(float value) { return static_cast<int>(value * static_cast<float>(kKnobFrames - 1) + 0.5f); }

// The read-out text as the toolkit centres it: 9 px Helvetica (Liberation
// Sans through fontconfig), the baseline from the font's ascent and descent.
void readout(cairo_t* cr, const Rect& r, const char* s, Rgb c)
{
    cairo_save(cr);
    cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, kReadoutFontSize);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    cairo_text_extents_t ext;
    cairo_text_extents(cr, s, &ext);
    cairo_font_extents_t fe;
    cairo_font_extents(cr, &fe);
    const double x = r.left + (r.width() - ext.x_advance) / 2;
    const double y = r.top + (r.height() + fe.ascent - fe.descent) / 2;
    cairo_rectangle(cr, r.left, r.top, r.width(), r.height());
    cairo_clip(cr);
    cairo_move_to(cr, std::round(x), std::round(y));
    source(cr, c);
    cairo_show_text(cr, s);
    cairo_restore(cr);
}

// Both needles at the given values, drawn the way the meter code does: five
// one-pixel lines side by side, the dark VU needle over the red peak one.
void needles(cairo_t* cr, double px, double py, double vu, double ppm)
{
    const double shifts[5][2] = {{1, 0}, {0, 0}, {1, 1}, {0, 1}, {0.5, 0.5}};
    auto needle = [&](double r0, double r1, double a, Rgb c) {
        cairo_set_line_width(cr, 1);
        source(cr, c);
        for (const auto& d : shifts) {
            cairo_move_to(cr, px + d[0] + r0 * std::cos(a), py + d[1] - r0 * std::sin(a));
            cairo_line_to(cr, px + d[0] + r1 * std::cos(a), py + d[1] - r1 * std::sin(a));
            cairo_stroke(cr);
        }
    };
    needle(46, 61, needleAngle(ppm), {240 / 255.0, 40 / 255.0, 40 / 255.0});
    needle(2, 61, needleAngle(vu), {90 / 255.0, 85 / 255.0, 70 / 255.0});
}

int preview(const std::string& path, bool about, bool active, int zoom, Rect region)
{
    Surface background = drawBackground();
    Surface panel = newSurface(kBackgroundWidth, kBackgroundHeight, false);
    Context ctx = newContext(panel.get());
    cairo_t* cr = ctx.get();
    cairo_set_source_surface(cr, background.get(), 0, 0);
    cairo_paint(cr);

    for (const layout::KnobPlace& k : layout::kKnobs) {
        Surface s = drawEntry(artEntry(k.bitmap), background.get());
        // Active: every knob somewhere else, to judge the other frames.
        const float v = active ? std::fmod(k.defaultValue + 0.37f, 1.0f) : k.defaultValue;
        blit(cr, s.get(), artEntry(k.bitmap), knobFrame(v));
    }
    for (const ArtEntry& e : kArt) {
        if (e.kind == Kind::onOff || e.kind == Kind::meterSwitch || e.kind == Kind::kickButton ||
            e.kind == Kind::defaultButton || e.kind == Kind::rocker) {
            Surface s = drawEntry(e, background.get());
            int image = 0;
            if (active)
                image = e.kind == Kind::rocker ? 2 : e.images - 1 - (e.id % 2) * (e.images > 2 ? 1 : 0);
            blit(cr, s.get(), e, image);
        }
    }

    // Meters: face, LED off, needles at rest, cover, read-outs.
    const Rgb needleDark = {90 / 255.0, 85 / 255.0, 70 / 255.0};
    for (const layout::MeterPlace& m : layout::kMeters) {
        const bool left = &m == &kLeftMeter;
        Surface face = drawEntry(artEntry(m.face), background.get());
        blit(cr, face.get(), artEntry(m.face), 0);
        Surface led = drawEntry(artEntry(m.led), background.get());
        blit(cr, led.get(), artEntry(m.led), active ? (left ? 0 : 1) : 2);
        if (active) {
            readout(cr, m.peakText, "0.00dB", {240 / 255.0, 40 / 255.0, 40 / 255.0});
            readout(cr, m.vuText, "-2.08VU", needleDark);
            needles(cr, m.pivot.x, m.pivot.y, left ? 0.8 : 1.2, left ? 1.1 : 1.4);
        } else {
            readout(cr, m.peakText, "-oodB", needleDark);
            readout(cr, m.vuText, "-ooVU", needleDark);
            needles(cr, m.pivot.x, m.pivot.y, 1e-6, 1e-6);
        }
        Surface cover = drawEntry(artEntry(m.cover), background.get());
        blit(cr, cover.get(), artEntry(m.cover), 0);
    }

    // Read-outs with the texts the defaults give.
    const struct {
        const layout::KnobPlace& knob;
        const char* s;
    } texts[] = {{layout::knob(kHighFreqParam), "6900Hz"}, {layout::knob(kHighSoftnessParam), "0%"},
                 {layout::knob(kHighLevelParam), "0.0dB"},  {layout::knob(kLowFreqParam), "91Hz"},
                 {layout::knob(kLowWarmthParam), "0%"},     {layout::knob(kLowLevelParam), "0.0dB"},
                 {layout::knob(kOutputParam), "0.0dB"},     {layout::knob(kInputParam), "0.0dB"},
                 {layout::knob(kMixParam), "100%"},         {layout::knob(kShapeParam), "valve3"},
                 {layout::knob(kSaturationParam), "25%"}};
    for (const auto& t : texts)
        readout(cr, t.knob.readout.place, t.s, {0, 0, 0});
    readout(cr, layout::kLatencyMsReadout.place, "0ms", needleDark);
    readout(cr, layout::kLatencySamplesReadout.place, "0smps", needleDark);

    // The name field: its text and the toolkit's one-pixel frame.
    const Rect name = nameFieldArea();
    readout(cr, name, "Current", {36 / 255.0, 36 / 255.0, 32 / 255.0});
    cairo_rectangle(cr, name.left + 0.5, name.top + 0.5, name.width() - 1, name.height() - 1);
    cairo_set_line_width(cr, 1);
    source(cr, {36 / 255.0, 36 / 255.0, 32 / 255.0});
    cairo_stroke(cr);

    if (about) {
        const ArtEntry& a = artEntry(layout::kAbout.bitmap);
        Surface s = drawAbout();
        blit(cr, s.get(), a, 0);
        cairo_select_font_face(cr, "Liberation Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
        cairo_set_font_size(cr, 12);
        cairo_font_extents_t fe;
        cairo_font_extents(cr, &fe);
        cairo_move_to(cr, kAboutVersionArea.left,
                      std::round(kAboutVersionArea.top + (15 + fe.ascent - fe.descent) / 2));
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_show_text(cr, "v. 2.1.0");
    }
    cairo_surface_flush(panel.get());
    if (zoom <= 1 && region.width() == kBackgroundWidth && region.height() == kBackgroundHeight)
        return writePng(panel.get(), path) ? 0 : 1;
    // A part of it, enlarged pixel for pixel, to judge the small things.
    Surface big = newSurface(region.width() * zoom, region.height() * zoom, false);
    Context bc = newContext(big.get());
    cairo_scale(bc.get(), zoom, zoom);
    cairo_set_source_surface(bc.get(), panel.get(), -region.left, -region.top);
    cairo_pattern_set_filter(cairo_get_source(bc.get()), CAIRO_FILTER_NEAREST);
    cairo_paint(bc.get());
    cairo_surface_flush(big.get());
    return writePng(big.get(), path) ? 0 : 1;
}

} // namespace
} // namespace qeb::art

int run(int argc, char** argv)
{
    using qeb::art::kBackgroundHeight;
    using qeb::art::kBackgroundWidth;
    using qeb::art::Rect;
    if (argc >= 3 && std::strcmp(argv[1], "--preview") == 0) {
        bool about = false;
        bool active = false;
        int zoom = 1;
        Rect region{0, 0, kBackgroundWidth, kBackgroundHeight};
        for (int i = 3; i < argc; ++i) {
            if (std::strcmp(argv[i], "--about") == 0)
                about = true;
            else if (std::strcmp(argv[i], "--active") == 0)
                active = true;
            else if (std::strcmp(argv[i], "--zoom") == 0 && i + 1 < argc)
                zoom = std::atoi(argv[++i]);
            else if (std::strcmp(argv[i], "--region") == 0 && i + 4 < argc) {
                const int x = std::clamp(std::atoi(argv[i + 1]), 0, kBackgroundWidth - 1);
                const int y = std::clamp(std::atoi(argv[i + 2]), 0, kBackgroundHeight - 1);
                const int w = std::clamp(std::atoi(argv[i + 3]), 1, kBackgroundWidth - x);
                const int h = std::clamp(std::atoi(argv[i + 4]), 1, kBackgroundHeight - y);
                region = {x, y, x + w, y + h};
                i += 4;
            }
        }
        return qeb::art::preview(argv[2], about, active, std::clamp(zoom, 1, 8), region);
    }
    if (argc != 2 || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: %s OUTDIR | --preview FILE.png [--about] [--active] [--zoom N] [--region X Y W H]\n", argv[0]);
        return 2;
    }
    return qeb::art::writeAll(argv[1]);
}

int main(int argc, char** argv)
{
    const int result = run(argc, argv);
    // Hand back cairo's and fontconfig's caches, so that leak checkers see
    // only what this program itself would have lost.
    cairo_debug_reset_static_data();
    FcFini();
    return result;
}
