// Every bitmap of the effect's editor: its resource ID, its size, how many
// images it stacks from top to bottom, and where the editor draws it. The
// generator draws from this table and the resource test checks the
// committed files against it, so the two cannot drift apart.
#pragma once

#include <array>
#include <cstdint>

namespace qeb::art {

// What a bitmap is, which decides how it is drawn and what is checked.
enum class Kind {
    background,   // the window's panel; everything printed on it
    about,        // the about view, shown at the editor's top-left over the panel
    onOff,        // two states, off in the upper half
    meterSwitch,  // three positions from the top: in, drv, out
    meterFace,    // needle meter face, pivot at (64, 79)
    meterCover,   // drawn over the needles; transparent above its arch
    clipLed,      // lit, held, off from the top
    knob,         // 51 frames, 225 degrees to -45 degrees clockwise
    kickButton,   // normal, hover, pressed
    defaultButton,// normal, hover, pressed; text on the key
    rocker,       // normal, hover left, hover right, pressed left, pressed right
};

struct Point {
    int x;
    int y;
};

struct Rect {
    int left;
    int top;
    int right;  // exclusive
    int bottom; // exclusive
    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
};

struct ArtEntry {
    int32_t id;
    const char* name;
    Kind kind;
    int width;
    int height;
    int images;       // stacked vertically, each height / images high
    bool transparent; // has transparent parts; otherwise every pixel is opaque
    // Opaque controls are drawn onto the panel's own pixels at their place, so
    // their border matches the panel exactly wherever the editor puts them.
    bool onPanel;
    Point place;      // top-left corner in the editor window
    constexpr int imageHeight() const { return height / images; }
};

inline constexpr int kBackgroundWidth = 440;
inline constexpr int kBackgroundHeight = 420;
inline constexpr int kKnobFrames = 51;
inline constexpr int kAboutHeight = 128; // down to the top of the band titles

inline constexpr auto kArt = std::to_array<ArtEntry>({
    {13128, "background", Kind::background, kBackgroundWidth, kBackgroundHeight, 1, false, false, {0, 0}},
    {13143, "about view", Kind::about, kBackgroundWidth, kAboutHeight, 1, false, false, {0, 0}},
    {13129, "process", Kind::onOff, 37, 40, 2, false, true, {52, 324}},
    {13130, "low on", Kind::onOff, 37, 40, 2, false, true, {97, 266}},
    {13131, "high on", Kind::onOff, 37, 40, 2, false, true, {306, 266}},
    {13186, "output saturation", Kind::onOff, 37, 40, 2, false, true, {352, 324}},
    {13132, "meter tap", Kind::meterSwitch, 66, 72, 3, false, true, {188, 92}},
    {13151, "left meter face", Kind::meterFace, 128, 90, 1, false, false, {50, 31}},
    {13161, "right meter face", Kind::meterFace, 128, 90, 1, false, false, {260, 31}},
    {13152, "left meter cover", Kind::meterCover, 128, 21, 1, true, false, {50, 100}},
    {13162, "right meter cover", Kind::meterCover, 128, 21, 1, true, false, {260, 100}},
    {13153, "left clip LED", Kind::clipLed, 12, 36, 3, true, false, {108, 83}},
    {13163, "right clip LED", Kind::clipLed, 12, 36, 3, true, false, {318, 83}},
    {13171, "saturation", Kind::knob, 60, 59 * kKnobFrames, kKnobFrames, false, true, {191, 143}},
    {13172, "low freq", Kind::knob, 37, 37 * kKnobFrames, kKnobFrames, false, true, {52, 199}},
    {13173, "low warmth", Kind::knob, 37, 37 * kKnobFrames, kKnobFrames, false, true, {97, 161}},
    {13174, "low level", Kind::knob, 37, 37 * kKnobFrames, kKnobFrames, false, true, {142, 199}},
    {13175, "input", Kind::knob, 37, 37 * kKnobFrames, kKnobFrames, false, true, {142, 319}},
    {13176, "mix", Kind::knob, 37, 37 * kKnobFrames, kKnobFrames, false, true, {202, 319}},
    {13177, "output", Kind::knob, 37, 37 * kKnobFrames, kKnobFrames, false, true, {262, 319}},
    {13178, "high freq", Kind::knob, 37, 37 * kKnobFrames, kKnobFrames, false, true, {262, 199}},
    {13179, "high softness", Kind::knob, 37, 37 * kKnobFrames, kKnobFrames, false, true, {307, 161}},
    {13180, "high level", Kind::knob, 37, 37 * kKnobFrames, kKnobFrames, false, true, {352, 199}},
    {13181, "shape", Kind::knob, 37, 37 * kKnobFrames, kKnobFrames, false, true, {202, 236}},
    {19990, "default bank", Kind::defaultButton, 37, 30, 3, false, true, {29, 400}},
    {19899, "default preset", Kind::defaultButton, 47, 30, 3, false, true, {101, 400}},
    {19991, "recall A", Kind::kickButton, 12, 42, 3, false, true, {371, 398}},
    {19992, "recall B", Kind::kickButton, 12, 42, 3, false, true, {414, 398}},
    {19993, "save bank", Kind::kickButton, 12, 42, 3, false, true, {67, 398}},
    {19994, "load bank", Kind::kickButton, 12, 42, 3, false, true, {17, 398}},
    {19995, "store A", Kind::kickButton, 12, 42, 3, false, true, {349, 398}},
    {19996, "store B", Kind::kickButton, 12, 42, 3, false, true, {392, 398}},
    {19997, "previous / next", Kind::rocker, 31, 70, 5, false, true, {310, 398}},
    {19998, "load preset", Kind::kickButton, 12, 42, 3, false, true, {147, 398}},
    {19999, "save preset", Kind::kickButton, 12, 42, 3, false, true, {88, 398}},
});

// The entry of `id`; the background's for an ID the table does not hold.
constexpr const ArtEntry& artEntry(int32_t id)
{
    for (const ArtEntry& e : kArt)
        if (e.id == id)
            return e;
    return kArt[0];
}

// Panel areas where the editor draws text of its own over a piece of the
// background: they must stay plain (no legend, line or texture), or the text
// would fight with what is printed. The highSoftness read-out paints the
// panel one pixel higher than it sits, hence 199 for its top.
inline constexpr auto kPlainAreas = std::to_array<Rect>({
    {34, 378, 79, 388},   // latency in milliseconds
    {81, 378, 126, 388},  // latency in samples
    {253, 237, 308, 251}, // high freq
    {298, 199, 353, 214}, // high softness
    {343, 237, 398, 251}, // high level
    {44, 237, 99, 251},   // low freq
    {88, 199, 143, 213},  // low warmth
    {133, 237, 188, 251}, // low level
    {253, 357, 308, 371}, // output
    {133, 357, 188, 371}, // input
    {193, 357, 248, 371}, // mix
    {193, 274, 248, 288}, // shape
    {189, 202, 253, 216}, // saturation
    {171, 399, 289, 412}, // preset name field
});

// Where the meter's own code writes its read-outs, in face coordinates
// (left and right meter together), and the version spot of the about view.
inline constexpr auto kFaceTextAreas = std::to_array<Rect>({
    {9, 54, 58, 64},   // VU read-out
    {74, 54, 120, 64}, // peak read-out
    {58, 52, 70, 64},  // clip LED
});
inline constexpr Rect kAboutVersionArea = {316, 105, 416, 120};

// The needle pivot, in face coordinates, and the needles' radii.
inline constexpr double kPivotX = 64;
inline constexpr double kPivotY = 79;

} // namespace qeb::art
