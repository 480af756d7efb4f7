// Every bitmap of the effect's editor: its size, how many images it stacks
// from top to bottom and how it is drawn, with its resource ID and its place
// taken from the editor's own layout table. The generator draws from this
// table and the resource test checks the committed files against it, so the
// art, the test and the editor cannot drift apart.
#pragma once

#include <EditorLayout.h>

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

using Point = layout::Point;
using Rect = layout::Rect;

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
inline constexpr int kKnobFrames = layout::kKnobFrames;
inline constexpr int kAboutHeight = 128; // down to the top of the band titles
// The toolkit's very small font, in which the editor writes its read-outs and
// the preset name.
inline constexpr double kReadoutFontSize = 9;

// The rows of the layout's views, each with what only the art knows of it.
consteval ArtEntry onOffArt(int32_t tag, const char* name)
{
    const layout::ButtonPlace& b = layout::button(tag);
    return {b.bitmap, name, Kind::onOff, 37, 40, b.images, false, true, b.at};
}

consteval ArtEntry knobArt(int32_t tag, const char* name, int width, int height)
{
    const layout::KnobPlace& k = layout::knob(tag);
    return {k.bitmap, name, Kind::knob, width, height * kKnobFrames, kKnobFrames, false, true, k.at};
}

consteval ArtEntry barArt(int32_t tag, const char* name, Kind kind, int width, int height)
{
    const layout::BarControl& b = layout::barControl(tag);
    return {b.bitmap, name, kind, width, height, b.images, false, true, b.place.topLeft()};
}

inline constexpr const layout::MeterPlace& kLeftMeter = layout::kMeters[0];
inline constexpr const layout::MeterPlace& kRightMeter = layout::kMeters[1];

inline constexpr auto kArt = std::to_array<ArtEntry>({
    {layout::kBackgroundBitmap, "background", Kind::background, kBackgroundWidth, kBackgroundHeight, 1, false,
     false, {0, 0}},
    {layout::kAbout.bitmap, "about view", Kind::about, kBackgroundWidth, kAboutHeight, 1, false, false,
     layout::kAbout.at},
    onOffArt(kProcessParam, "process"),
    onOffArt(kLowOnParam, "low on"),
    onOffArt(kHighOnParam, "high on"),
    onOffArt(kOutSaturationParam, "output saturation"),
    {layout::button(kPrePostParam).bitmap, "meter tap", Kind::meterSwitch, 66, 72, layout::button(kPrePostParam).images,
     false, true, layout::button(kPrePostParam).at},
    {kLeftMeter.face, "left meter face", Kind::meterFace, 128, 90, 1, false, false, kLeftMeter.at},
    {kRightMeter.face, "right meter face", Kind::meterFace, 128, 90, 1, false, false, kRightMeter.at},
    {kLeftMeter.cover, "left meter cover", Kind::meterCover, 128, 21, 1, true, false, kLeftMeter.coverAt},
    {kRightMeter.cover, "right meter cover", Kind::meterCover, 128, 21, 1, true, false, kRightMeter.coverAt},
    {kLeftMeter.led, "left clip LED", Kind::clipLed, 12, 36, 3, true, false, kLeftMeter.ledAt},
    {kRightMeter.led, "right clip LED", Kind::clipLed, 12, 36, 3, true, false, kRightMeter.ledAt},
    knobArt(kSaturationParam, "saturation", 60, 59),
    knobArt(kLowFreqParam, "low freq", 37, 37),
    knobArt(kLowWarmthParam, "low warmth", 37, 37),
    knobArt(kLowLevelParam, "low level", 37, 37),
    knobArt(kInputParam, "input", 37, 37),
    knobArt(kMixParam, "mix", 37, 37),
    knobArt(kOutputParam, "output", 37, 37),
    knobArt(kHighFreqParam, "high freq", 37, 37),
    knobArt(kHighSoftnessParam, "high softness", 37, 37),
    knobArt(kHighLevelParam, "high level", 37, 37),
    knobArt(kShapeParam, "shape", 37, 37),
    barArt(kDefaultBankTag, "default bank", Kind::defaultButton, 37, 30),
    barArt(kDefaultPresetTag, "default preset", Kind::defaultButton, 47, 30),
    barArt(kRecallATag, "recall A", Kind::kickButton, 12, 42),
    barArt(kRecallBTag, "recall B", Kind::kickButton, 12, 42),
    barArt(kSaveBankTag, "save bank", Kind::kickButton, 12, 42),
    barArt(kLoadBankTag, "load bank", Kind::kickButton, 12, 42),
    barArt(kStoreATag, "store A", Kind::kickButton, 12, 42),
    barArt(kStoreBTag, "store B", Kind::kickButton, 12, 42),
    barArt(kPresetRockerTag, "previous / next", Kind::rocker, 31, 70),
    barArt(kLoadPresetTag, "load preset", Kind::kickButton, 12, 42),
    barArt(kSavePresetTag, "save preset", Kind::kickButton, 12, 42),
});

// The entry of `id`; the background's for an ID the table does not hold.
constexpr const ArtEntry& artEntry(int32_t id)
{
    for (const ArtEntry& e : kArt)
        if (e.id == id)
            return e;
    return kArt[0];
}

constexpr Rect unite(const Rect& a, const Rect& b)
{
    return {a.left < b.left ? a.left : b.left, a.top < b.top ? a.top : b.top,
            a.right > b.right ? a.right : b.right, a.bottom > b.bottom ? a.bottom : b.bottom};
}

// `r` in the coordinates of a bitmap placed at `origin`.
constexpr Rect within(const Rect& r, const Point& origin)
{
    return {r.left - origin.x, r.top - origin.y, r.right - origin.x, r.bottom - origin.y};
}

// What a read-out covers of the panel: its own place and the piece of the
// background it paints there, which for one of them starts a pixel higher.
constexpr Rect readoutArea(const layout::ReadoutPlace& r)
{
    const Point b = r.backOffset;
    return unite(r.place, {b.x, b.y, b.x + r.place.width(), b.y + r.place.height()});
}

// The name field's box, as the editor centres it on its line for its font.
constexpr Rect nameFieldArea()
{
    const layout::Box box = layout::nameFieldBox(kReadoutFontSize);
    return {static_cast<int>(box.left), static_cast<int>(box.top), static_cast<int>(box.right),
            static_cast<int>(box.bottom)};
}

// The bitmaps of the layout's views, by the tag each view reports.
consteval int32_t knobBitmap(int32_t tag) { return layout::knob(tag).bitmap; }
consteval int32_t buttonBitmap(int32_t tag) { return layout::button(tag).bitmap; }
consteval int32_t barBitmap(int32_t tag) { return layout::barControl(tag).bitmap; }

// Panel areas where the editor draws text of its own over a piece of the
// background: they must stay plain (no legend, line or texture), or the text
// would fight with what is printed. The two latency read-outs, each knob's
// read-out, and the preset name field.
inline constexpr auto kPlainAreas = [] {
    std::array<Rect, 2 + std::size(layout::kKnobs) + 1> areas{};
    std::size_t n = 0;
    areas[n++] = readoutArea(layout::kLatencyMsReadout);
    areas[n++] = readoutArea(layout::kLatencySamplesReadout);
    for (const layout::KnobPlace& k : layout::kKnobs)
        areas[n++] = readoutArea(k.readout);
    areas[n++] = nameFieldArea();
    return areas;
}();

constexpr Rect ledArea(const layout::MeterPlace& m)
{
    const ArtEntry& led = artEntry(m.led);
    return {m.ledAt.x, m.ledAt.y, m.ledAt.x + led.width, m.ledAt.y + led.imageHeight()};
}

// Where the meter's own code writes its read-outs, in face coordinates
// (left and right meter together), and the version spot of the about view.
inline constexpr auto kFaceTextAreas = std::to_array<Rect>({
    unite(within(kLeftMeter.vuText, kLeftMeter.at), within(kRightMeter.vuText, kRightMeter.at)),
    unite(within(kLeftMeter.peakText, kLeftMeter.at), within(kRightMeter.peakText, kRightMeter.at)),
    unite(within(ledArea(kLeftMeter), kLeftMeter.at), within(ledArea(kRightMeter), kRightMeter.at)),
});
inline constexpr Rect kAboutVersionArea = {layout::kAbout.versionAt.x, layout::kAbout.versionAt.y,
                                           layout::kAbout.versionAt.x + 100, layout::kAbout.versionAt.y + 15};

// The needle pivot, in face coordinates (the same in both meters).
inline constexpr double kPivotX = kLeftMeter.pivot.x - kLeftMeter.at.x;
inline constexpr double kPivotY = kLeftMeter.pivot.y - kLeftMeter.at.y;

} // namespace qeb::art
