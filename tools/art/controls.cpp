// Knob strips, switches and the preset bar's buttons. Each image is drawn
// onto the panel's own pixels at the control's place, so that the opaque
// bitmap meets the panel without a seam.
#include "pieces.h"

#include <cmath>
#include <string>

namespace qeb::art {
namespace {

// Angles passed to cairo_arc grow clockwise on screen because y points down. The knob's ridge and
// pointer angles grow anticlockwise, because their sine is subtracted from y. The two kinds cannot
// be exchanged without flipping the sign.
constexpr double kPi = 3.14159265358979323846;

// --- knobs ---

// A black bakelite knob with a knurled skirt, a domed cap lit from the upper
// left and a cream pointer line; the big one wears a brushed metal cap.
void knob(cairo_t* cr, double cx, double cy, double r, double angle, bool big)
{
    // The shadow goes down first and slightly below centre; everything after it covers its middle,
    // so only the soft edge stays visible. It may reach past the skirt, and knobStrip's clip stops
    // it at the edge of the image.
    circleShadow(cr, cx + 0.4, cy + 1.6, r, big ? 3.5 : 2.5, big ? 0.55 : 0.5);

    // Skirt.
    cairo_arc(cr, cx, cy, r, 0, 2 * kPi);
    fillVertical(cr, cy - r, cy + r, hex(0x48403A), hex(0x0E0B09));
    // Knurls turn with the knob, so every step of the strip shows movement.
    const int ridges = big ? 40 : 24;
    // The ridges fill the ring between cap and rim. For the small knob, r = 12.5, they run from
    // 10.3 to 12.1 while the cap ends at 9.25. For the big one, r = 21, they run from 17.8 to 20.6
    // with the cap ending at 15.12. Changing the cap's share of r has to leave this ring free.
    cairo_set_line_width(cr, big ? 1.0 : 0.8);
    for (int i = 0; i < ridges; ++i) {
        // The table's 270 degree sweep over 51 frames averages 5.4 degrees a step, while ridges
        // stand 15 degrees apart on the small knob and 9 on the big one. A step is thus no whole
        // ridge spacing, which would make the ring look unmoved.
        const double a = angle + 2 * kPi * i / ridges;
        // The light depends on where a ridge stands, not on which ridge it is, so the bright side
        // stays put while the knob turns. 2.3 radians is about 132 degrees; there lit is 1 and the
        // opacity below 0.22, and on the opposite side lit is 0 and the opacity 0.05.
        const double lit = 0.5 + 0.5 * std::cos(a - 2.3); // brighter towards the upper left
        cairo_move_to(cr, cx + (r - (big ? 3.2 : 2.2)) * std::cos(a), cy - (r - (big ? 3.2 : 2.2)) * std::sin(a));
        cairo_line_to(cr, cx + (r - 0.4) * std::cos(a), cy - (r - 0.4) * std::sin(a));
        cairo_set_source_rgba(cr, 1, 0.95, 0.88, 0.05 + 0.17 * lit);
        cairo_stroke(cr);
    }
    cairo_arc(cr, cx, cy, r - 0.5, 0, 2 * kPi);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.55);
    cairo_stroke(cr);

    // Cap.
    const double rc = r * (big ? 0.72 : 0.74);
    // This has to come before the cap's arc: that arc must still be the current path when either
    // branch below clips or fills it.
    circleShadow(cr, cx, cy + 0.8, rc, 1.2, 0.45);
    cairo_arc(cr, cx, cy, rc, 0, 2 * kPi);
    if (big) {
        // Brushed metal: the light turns into bright and dark sectors.
        cairo_save(cr);
        // The clip keeps the wedges and grain inside the cap, and preserving the path lets the
        // base colour fill the same circle without another arc. The clip lasts until the matching
        // restore; left in force, it would cut off the pointer where it crosses the skirt.
        cairo_clip_preserve(cr);
        source(cr, hex(0x9A948C));
        cairo_fill(cr);
        const int wedges = 72;
        for (int i = 0; i < wedges; ++i) {
            const double a0 = 2 * kPi * i / wedges, a1 = 2 * kPi * (i + 1) / wedges;
            const double m = 0.5 * (a0 + a1);
            // Doubling the angle repeats the light every half turn, giving two bright sectors
            // opposite each other with dark ones between. Nothing here uses the knob's angle, so
            // the reflection stays still from frame to frame. The grey g below runs from 0.42 to
            // 0.92.
            const double lit = 0.5 + 0.5 * std::cos(2 * (m - 2.2));
            cairo_move_to(cr, cx, cy);
            // The wedge overshoots the cap by a pixel so that the clip, not the wedge's own edge,
            // forms the outline. The base colour underneath shows through at 15 percent and fills
            // the thin seams between neighbouring wedges.
            cairo_arc(cr, cx, cy, rc + 1, a0, a1);
            cairo_close_path(cr);
            const double g = 0.42 + 0.5 * lit;
            cairo_set_source_rgba(cr, g, g * 0.97, g * 0.92, 0.85);
            cairo_fill(cr);
        }
        // Fine concentric grain.
        cairo_set_line_width(cr, 0.5);
        for (double rr = 1.5; rr < rc; rr += 1.3) {
            cairo_arc(cr, cx, cy, rr, 0, 2 * kPi);
            // The remainder varies the rings' strength between 0, 0.025 and 0.05 without random
            // numbers, so each run draws the same grain. For rr = 1.5 the product is 10.5, cut to
            // 10, and 10 % 3 = 1 gives 0.025.
            cairo_set_source_rgba(cr, 0, 0, 0, (static_cast<int>(rr * 7) % 3) * 0.025);
            cairo_stroke(cr);
        }
        cairo_restore(cr);
        cairo_arc(cr, cx, cy, rc - 0.5, 0, 2 * kPi);
        cairo_set_line_width(cr, 1);
        cairo_set_source_rgba(cr, 0.15, 0.12, 0.1, 0.6);
        cairo_stroke(cr);
    } else {
        // Fills the cap's arc from above the branch. The fill uses that path up, which is why the
        // highlight below needs the arc again. Setting a pattern as the source takes a reference
        // of its own, so g can be destroyed after each use and then reused.
        cairo_pattern_t* g = cairo_pattern_create_linear(cx - rc, cy - rc, cx + rc, cy + rc);
        cairo_pattern_add_color_stop_rgb(g, 0, 0.33, 0.29, 0.26);
        cairo_pattern_add_color_stop_rgb(g, 1, 0.07, 0.06, 0.05);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        // The dome's soft highlight.
        g = cairo_pattern_create_radial(cx - rc * 0.35, cy - rc * 0.45, 0, cx - rc * 0.35, cy - rc * 0.45, rc);
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.96, 0.9, 0.22);
        cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.96, 0.9, 0.0);
        cairo_arc(cr, cx, cy, rc, 0, 2 * kPi);
        cairo_set_source(cr, g);
        cairo_fill(cr);
        cairo_pattern_destroy(g);
        // Rim: lit above, in shade below.
        cairo_arc(cr, cx, cy, rc - 0.5, kPi, 2 * kPi);
        cairo_set_line_width(cr, 1);
        cairo_set_source_rgba(cr, 1, 0.95, 0.88, 0.18);
        cairo_stroke(cr);
    }

    // Pointer: from near the centre across the cap and the skirt.
    const double c = std::cos(angle), s = std::sin(angle);
    // For the small knob the pointer runs from 1.85 to 11.3 pixels off the centre, for the big one
    // from about 4.5 to 19.2. It stops short of the rim to leave room for the round line caps.
    const double r0 = big ? rc * 0.3 : rc * 0.2, r1 = r - (big ? 1.8 : 1.2);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_set_line_width(cr, big ? 3.4 : 2.4);
    // A wider dark line, shifted down and to the right, gives the pointer its shadow; the coloured
    // line then goes over it, so the order matters.
    cairo_move_to(cr, cx + r0 * c + 0.3, cy - r0 * s + 0.7);
    cairo_line_to(cr, cx + r1 * c + 0.3, cy - r1 * s + 0.7);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.45);
    cairo_stroke(cr);
    cairo_set_line_width(cr, big ? 2.6 : 1.8);
    cairo_move_to(cr, cx + r0 * c, cy - r0 * s);
    cairo_line_to(cr, cx + r1 * c, cy - r1 * s);
    source(cr, big ? hex(0xB3261B) : hex(0xF4EAD2));
    cairo_stroke(cr);
}

// Fills the strip with one knob per image from top to bottom, the angle coming from the frame
// number. Frame 25 of a 37 pixel high knob starts at y = 925 and has its centre at 943.5.
void knobStrip(const ArtEntry& e, cairo_t* cr)
{
    // The table has two knob widths, 60 and 37, and any limit between them tells them apart. A
    // knob of a new size needs this line and the fixed radii below looked at, as they do not scale
    // with the entry.
    const bool big = e.width > 45;
    const double h = e.imageHeight();
    for (int f = 0; f < e.images; ++f) {
        // Besides the clip, this contains the round line cap that knob() leaves set; without the
        // restore, the next frame's ridges would be drawn with it.
        cairo_save(cr);
        cairo_rectangle(cr, 0, f * h, e.width, h);
        cairo_clip(cr);
        knob(cr, e.width / 2.0, f * h + h / 2.0, big ? 21 : 12.5, knobAngle(f, e.images), big);
        cairo_restore(cr);
    }
}

// --- switches ---

// A dark push key with an amber lamp behind a slot: dim when off, glowing and
// pressed in when on.
void onOff(const ArtEntry& e, cairo_t* cr)
{
    const double h = e.imageHeight();
    for (int state = 0; state < 2; ++state) {
        const bool on = state == 1;
        const double y0 = state * h;
        cairo_save(cr);
        cairo_rectangle(cr, 0, y0, e.width, h);
        cairo_clip(cr);
        // When on, the key sits 0.6 pixels lower and its shadow shrinks, which makes it look
        // pressed in. Of an image 20 pixels high the key takes 13; the rest leaves room for the
        // shift and the shadow.
        const double x = 3, y = y0 + 2 + (on ? 0.6 : 0), w = e.width - 6, kh = h - 7;
        rectShadow(cr, x, y + (on ? 0.6 : 1.4), w, kh, 3, on ? 1.2 : 2, 0.5);
        roundedRect(cr, x, y, w, kh, 3);
        fillVertical(cr, y, y + kh, on ? hex(0x2C2520) : hex(0x433A33), hex(0x120F0D));
        roundedRect(cr, x + 0.5, y + 0.5, w - 1, kh - 1, 2.5);
        cairo_set_line_width(cr, 1);
        // The highlight fades out at half the key's height, and the outline's lower part stays
        // transparent because a gradient keeps its last colour beyond the last stop.
        cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + kh);
        cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.95, 0.88, on ? 0.12 : 0.26);
        cairo_pattern_add_color_stop_rgba(g, 0.5, 1, 0.95, 0.88, 0.0);
        cairo_set_source(cr, g);
        cairo_stroke(cr);
        cairo_pattern_destroy(g);
        // Lamp slot.
        const double lx = x + 7, lw = w - 14, ly = y + kh / 2 - 2, lh = 4;
        roundedRect(cr, lx - 1, ly - 1, lw + 2, lh + 2, 2);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.7);
        cairo_fill(cr);
        roundedRect(cr, lx, ly, lw, lh, 1.5);
        if (on) {
            fillVertical(cr, ly, ly + lh, hex(0xFFE7A0), hex(0xFF9A1E));
            // The glow reaches 0.75 of the slot's width from the lamp's centre, so it spills over
            // the key's face. Filling a path just inside the key's edge keeps it off the panel.
            g = cairo_pattern_create_radial(lx + lw / 2, ly + lh / 2, 1, lx + lw / 2, ly + lh / 2, lw * 0.75);
            cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.7, 0.2, 0.45);
            cairo_pattern_add_color_stop_rgba(g, 1, 1, 0.6, 0.1, 0.0);
            roundedRect(cr, x + 1, y + 1, w - 2, kh - 2, 2.5);
            cairo_set_source(cr, g);
            cairo_fill(cr);
            cairo_pattern_destroy(g);
        } else {
            fillVertical(cr, ly, ly + lh, hex(0x5A3E1C), hex(0x2E1E0C));
        }
        cairo_restore(cr);
    }
}

// A slide switch: a dark slot along the width with a ribbed metal slider in
// the left, middle or right third (in, drv, out).
void meterSwitch(const ArtEntry& e, cairo_t* cr)
{
    const double h = e.imageHeight();
    const double third = e.width / 3.0;
    for (int pos = 0; pos < 3; ++pos) {
        const double y0 = pos * h;
        cairo_save(cr);
        cairo_rectangle(cr, 0, y0, e.width, h);
        cairo_clip(cr);
        const double sy = y0 + h / 2 - 4, sh = 8;
        // A pale shape first, then the dark slot over it but ending a pixel higher: what stays
        // visible is a light lower edge, which makes the slot look sunk.
        roundedRect(cr, 3, sy - 1, e.width - 6, sh + 2, 5);
        cairo_set_source_rgba(cr, 1, 0.97, 0.9, 0.35);
        cairo_fill(cr);
        roundedRect(cr, 3, sy - 1.5, e.width - 6, sh + 1.5, 4.5);
        fillVertical(cr, sy, sy + sh, hex(0x0B0908), hex(0x2A2420));
        // Slider.
        const double cx = third * (pos + 0.5), w = 16, top = y0 + 2.5, bh = h - 7;
        rectShadow(cr, cx - w / 2, top + 1.2, w, bh, 3, 2, 0.55);
        roundedRect(cr, cx - w / 2, top, w, bh, 3);
        fillVertical(cr, top, top + bh, hex(0xE6E1D8), hex(0x8C857B));
        cairo_set_line_width(cr, 1);
        for (int i = -2; i <= 2; ++i) {
            // A one-pixel line covers exactly one column only when centred on a half pixel. For cx
            // = 11 the dark ribs lie at 5.5, 8.5, 11.5, 14.5 and 17.5, each with a light line in
            // the next column; without the rounding they would blur over two.
            const double x = std::round(cx + i * 3) + 0.5;
            cairo_move_to(cr, x, top + 4);
            cairo_line_to(cr, x, top + bh - 4);
            cairo_set_source_rgba(cr, 0.2, 0.17, 0.14, 0.55);
            cairo_stroke(cr);
            cairo_move_to(cr, x + 1, top + 4);
            cairo_line_to(cr, x + 1, top + bh - 4);
            cairo_set_source_rgba(cr, 1, 1, 1, 0.5);
            cairo_stroke(cr);
        }
        roundedRect(cr, cx - w / 2 + 0.5, top + 0.5, w - 1, bh - 1, 2.5);
        cairo_set_source_rgba(cr, 0.15, 0.12, 0.1, 0.6);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
}

// --- preset bar ---

enum class Glyph { down, up, storeA, storeB, recallA, recallB };

// Goes by the bitmap's ID because an ArtEntry does not carry the control's tag. Recall B has no
// case of its own, so a new kick button without a case here would also be drawn with its "B".
Glyph glyphOf(int32_t id)
{
    switch (id) {
    case barBitmap(kLoadBankTag):
    case barBitmap(kLoadPresetTag):
        return Glyph::down; // load: into the plug-in
    case barBitmap(kSaveBankTag):
    case barBitmap(kSavePresetTag):
        return Glyph::up; // save: out of it
    case barBitmap(kStoreATag):
        return Glyph::storeA;
    case barBitmap(kStoreBTag):
        return Glyph::storeB;
    case barBitmap(kRecallATag):
        return Glyph::recallA;
    default:
        return Glyph::recallB;
    }
}

// 0 normal, 1 hover, 2 pressed.
void trayKey(cairo_t* cr, double x, double y, double w, double h, int state, double drop = 0.8)
{
    const bool pressed = state == 2;
    // Pressed in, the key sinks half a pixel and its shadow shrinks with it.
    const double dy = pressed ? 0.5 : 0;
    // The shadow stays at y + drop in both cases: pressed, the key's sink of 0.5 and the remaining
    // drop - 0.5 add up to the same place. A drop below 0.5 would let the shadow stick out above a
    // pressed key.
    roundedRect(cr, x, y + dy + (pressed ? drop - 0.5 : drop), w, h, 2);
    cairo_set_source_rgba(cr, 0, 0, 0, pressed ? 0.3 : 0.55);
    cairo_fill(cr);
    roundedRect(cr, x, y + dy, w, h, 2);
    const Rgb top = state == 1 ? hex(0x6A5D52) : pressed ? hex(0x2A231E) : hex(0x534840);
    const Rgb bottom = state == 1 ? hex(0x3E352F) : pressed ? hex(0x1C1714) : hex(0x2E2722);
    fillVertical(cr, y + dy, y + dy + h, top, bottom);
    roundedRect(cr, x + 0.5, y + dy + 0.5, w - 1, h - 1, 1.5);
    cairo_set_line_width(cr, 1);
    cairo_pattern_t* g = cairo_pattern_create_linear(0, y, 0, y + h);
    cairo_pattern_add_color_stop_rgba(g, 0, 1, 0.95, 0.88, pressed ? 0.05 : 0.22);
    cairo_pattern_add_color_stop_rgba(g, 0.6, 1, 0.95, 0.88, 0.0);
    cairo_set_source(cr, g);
    cairo_stroke(cr);
    cairo_pattern_destroy(g);
}

Rgb glyphColour(int state) { return state == 0 ? colour::trayLegend : colour::amber; }

// The tip is the fixed point and the base lies size pixels behind it, so callers place the arrow
// by where it points. It fills with whatever source is set at the time.
void arrow(cairo_t* cr, double cx, double tipY, bool down, double size)
{
    const double dir = down ? 1 : -1;
    cairo_move_to(cr, cx - size, tipY - dir * size);
    cairo_line_to(cr, cx + size, tipY - dir * size);
    cairo_line_to(cr, cx, tipY);
    cairo_close_path(cr);
    cairo_fill(cr);
}

void kickButton(const ArtEntry& e, cairo_t* cr)
{
    const double h = e.imageHeight();
    const Glyph glyph = glyphOf(e.id);
    for (int state = 0; state < e.images; ++state) {
        const double y0 = state * h;
        cairo_save(cr);
        cairo_rectangle(cr, 0, y0, e.width, h);
        cairo_clip(cr);
        trayKey(cr, 1, y0 + 1, e.width - 2, h - 3, state);
        // Carries both the image's top and the half pixel by which trayKey sinks a pressed key, so
        // that the glyph moves with its key.
        const double dy = y0 + (state == 2 ? 0.5 : 0);
        const double cx = e.width / 2.0;
        // Has to follow trayKey, which leaves its own gradient as the source.
        source(cr, glyphColour(state));
        switch (glyph) {
        case Glyph::down:
        case Glyph::up: {
            const bool down = glyph == Glyph::down;
            // Shaft and head, the head at the end the arrow points to.
            cairo_rectangle(cr, cx - 1, dy + (down ? 3 : 6), 2, 4);
            cairo_fill(cr);
            // Downwards the shaft covers 3 to 7 and the head 7.5 to 10.5 below dy; upwards the
            // head covers 2.5 to 5.5 and the shaft 6 to 10.
            arrow(cr, cx, dy + (down ? 10.5 : 2.5), down, 3);
            break;
        }
        default: {
            // On a key 12 wide the dot covers 7.5 to 10.5 across, so a store key's letter moves a
            // pixel left to make room; a recall key's letter stays centred.
            const bool store = glyph == Glyph::storeA || glyph == Glyph::storeB;
            const bool a = glyph == Glyph::storeA || glyph == Glyph::recallA;
            // The memory's letter; a store key carries a red dot beside it,
            // as a record key does.
            text(cr, a ? "A" : "B", store ? cx - 1 : cx, dy + 10, 8, Face::bold, glyphColour(state),
                 Align::centre);
            if (store) {
                cairo_arc(cr, e.width - 3, dy + 4, 1.5, 0, 2 * 3.14159265358979323846);
                source(cr, state == 0 ? hex(0xE0402E) : hex(0xFF6A4A));
                cairo_fill(cr);
            }
            break;
        }
        }
        cairo_restore(cr);
    }
}

// The letter spacing is settled once, before the loop, so the word keeps its width in all three
// images and does not jump on hover or press.
void defaultButton(const ArtEntry& e, cairo_t* cr)
{
    const double h = e.imageHeight();
    const char* word = e.id == barBitmap(kDefaultBankTag) ? "bank" : "preset";
    // Letter-spaced when the key has room for it.
    const int tracking = textWidth(cr, word, 7, Face::bold, 1) + 8 <= e.width ? 1 : 0;
    for (int state = 0; state < e.images; ++state) {
        const double y0 = state * h;
        cairo_save(cr);
        cairo_rectangle(cr, 0, y0, e.width, h);
        cairo_clip(cr);
        trayKey(cr, 1, y0 + 1, e.width - 2, h - 3, state, 0.5);
        // The word stays put when pressed: its descender already reaches
        // the key's lower edge.
        text(cr, word, e.width / 2.0, y0 + 7, 7, Face::bold, glyphColour(state), Align::centre, tracking);
        cairo_restore(cr);
    }
}

// Normal, hover left, hover right, pressed left, pressed right.
void rocker(const ArtEntry& e, cairo_t* cr)
{
    const double h = e.imageHeight();
    const double half = e.width / 2.0;
    for (int img = 0; img < e.images; ++img) {
        const double y0 = img * h;
        cairo_save(cr);
        cairo_rectangle(cr, 0, y0, e.width, h);
        cairo_clip(cr);
        // Only one half is ever hovered or pressed. Image 3, for example, gives left = 2 and right
        // = 0: the left half pressed, the right one normal.
        const int left = img == 1 ? 1 : img == 3 ? 2 : 0;
        const int right = img == 2 ? 1 : img == 4 ? 2 : 0;
        cairo_save(cr);
        cairo_rectangle(cr, 0, y0, std::floor(half), h);
        cairo_clip(cr);
        // The whole key is drawn twice, once per half in that half's state, each time clipped to
        // its side. The two halves so join as one key, with rounded corners only at its outer
        // ends.
        trayKey(cr, 1, y0 + 1, e.width - 2, h - 3, left);
        cairo_restore(cr);
        cairo_save(cr);
        // The width runs past the image's edge, but clips intersect, so the outer one still ends
        // it there.
        cairo_rectangle(cr, std::floor(half), y0, e.width, h);
        cairo_clip(cr);
        trayKey(cr, 1, y0 + 1, e.width - 2, h - 3, right);
        cairo_restore(cr);
        // The parting line between the halves.
        cairo_rectangle(cr, std::floor(half), y0 + 2, 1, h - 5);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.6);
        cairo_fill(cr);
        const double cy = y0 + (h - 2) / 2.0;
        source(cr, glyphColour(left));
        // At a width of 31 the left arrow has its base at 10.25 and its tip at 5.75, the right one
        // its base at 21.75 and its tip at 26.25. The extra half pixel follows the sunk key of the
        // pressed half only.
        cairo_move_to(cr, half / 2 + 2.5, cy - 3.5 + (left == 2 ? 0.5 : 0));
        cairo_line_to(cr, half / 2 + 2.5, cy + 3.5 + (left == 2 ? 0.5 : 0));
        cairo_line_to(cr, half / 2 - 2, cy + (left == 2 ? 0.5 : 0));
        cairo_close_path(cr);
        cairo_fill(cr);
        source(cr, glyphColour(right));
        cairo_move_to(cr, half * 1.5 - 1.5, cy - 3.5 + (right == 2 ? 0.5 : 0));
        cairo_line_to(cr, half * 1.5 - 1.5, cy + 3.5 + (right == 2 ? 0.5 : 0));
        cairo_line_to(cr, half * 1.5 + 3, cy + (right == 2 ? 0.5 : 0));
        cairo_close_path(cr);
        cairo_fill(cr);
        cairo_restore(cr);
    }
}

} // namespace

// Declared outside the unnamed namespace, since inside it these would be separate functions with
// internal linkage.
void drawMeterFace(const ArtEntry& e, cairo_t* cr);
void drawMeterCover(const ArtEntry& e, cairo_t* cr);
void drawClipLed(const ArtEntry& e, cairo_t* cr);

// Returns a new surface with all images of the entry stacked, which the caller owns. The
// background is read only for entries with onPanel set, and must then be the finished panel,
// because its pixels end up in the control's bitmap.
Surface drawEntry(const ArtEntry& e, cairo_surface_t* background)
{
    // These two views come as complete surfaces, so they leave before one is made here. Asking for
    // the background draws it afresh; a caller that already holds it can use its own.
    if (e.kind == Kind::background)
        return drawBackground();
    if (e.kind == Kind::about)
        return drawAbout();
    Surface s = newSurface(e.width, e.height, e.transparent);
    Context ctx = newContext(s.get());
    cairo_t* cr = ctx.get();
    // Each image of the stack gets the same piece of the panel, as the control stays in one place
    // whatever its state. This must come before the switch, whose drawing goes on top and leaves
    // the panel visible around the control.
    if (e.onPanel)
        for (int i = 0; i < e.images; ++i)
            copyPiece(background, e.place.x, e.place.y, cr, e.width, e.imageHeight(), i * e.imageHeight());
    switch (e.kind) {
    case Kind::knob:
        knobStrip(e, cr);
        break;
    case Kind::onOff:
        onOff(e, cr);
        break;
    case Kind::meterSwitch:
        meterSwitch(e, cr);
        break;
    case Kind::kickButton:
        kickButton(e, cr);
        break;
    case Kind::defaultButton:
        defaultButton(e, cr);
        break;
    case Kind::rocker:
        rocker(e, cr);
        break;
    case Kind::meterFace:
        drawMeterFace(e, cr);
        break;
    case Kind::meterCover:
        drawMeterCover(e, cr);
        break;
    case Kind::clipLed:
        drawClipLed(e, cr);
        break;
    // Both have returned above. They are listed so that the switch names every Kind without a
    // default, which lets the compiler warn when a new one has no drawing.
    case Kind::about:
    case Kind::background:
        break;
    }
    // Cairo may hold drawing back, so it is completed here before a caller reads the pixels.
    cairo_surface_flush(s.get());
    return s;
}

} // namespace qeb::art
