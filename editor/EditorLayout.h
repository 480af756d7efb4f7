// Where every view of the editor window sits, which bitmap it draws and which
// tag it reports: the one table that the editor, the preset bar, the art
// generator (tools/art) and the resource test read, so that moving a control
// is one edit here. Plain constexpr data, in window pixels with the origin at
// the background's top-left corner; it needs neither the toolkit nor the
// effect's class, so the art generator includes it without linking either.
#pragma once

#include <Glowmere2Parameters.h>

#include <cstddef>
#include <cstdint>
#include <iterator>

// Tags of the preset bar.
enum PresetBarTag : int32_t
{
    kPresetNameTag = 1000,
    kPresetRockerTag = 1001,
    kLoadBankTag = 1002,
    kSaveBankTag = 1003,
    kLoadPresetTag = 1004,
    kSavePresetTag = 1005,
    kPresetMenuTag = 1012,
    kDefaultBankTag = 1013,
    kDefaultPresetTag = 1014,
    kStoreATag = 1015,
    kStoreBTag = 1016,
    kRecallATag = 1017,
    kRecallBTag = 1018,
};

namespace layout {

struct Point
{
    int x;
    int y;
};

struct Rect
{
    int left;
    int top;
    int right;  // exclusive
    int bottom; // exclusive
    constexpr int width() const { return right - left; }
    constexpr int height() const { return bottom - top; }
    constexpr Point topLeft() const { return {left, top}; }
};

// The window's background: the frame's, and the back bitmap of every read-out,
// the name field and the preset menu.
inline constexpr int32_t kBackgroundBitmap = 13128;

// The two needle meters both report this tag, the about box its own.
inline constexpr int32_t kMeterTag = 30;
inline constexpr int32_t kAboutTag = 29;

// A knob strip holds this many frames, stacked from the top.
inline constexpr int kKnobFrames = 51;

// --- the effect's views, in the order the editor adds them ------------------------

// A read-out paints the piece of the background under `backOffset`, the
// size of its place; for all but one that is its own top-left corner.
struct ReadoutPlace
{
    Rect place;
    Point backOffset;
};
inline constexpr ReadoutPlace kLatencyMsReadout{{34, 378, 79, 388}, {34, 378}};
inline constexpr ReadoutPlace kLatencySamplesReadout{{81, 378, 126, 388}, {81, 378}};

// A needle meter: its three bitmaps (loaded LED, face, cover), where the face,
// the LED and the cover sit, the needles' pivot and the two texts it writes.
struct MeterPlace
{
    int32_t face, cover, led;
    Point at;
    Point ledAt;
    Point coverAt;
    Point pivot;
    Rect peakText;
    Rect vuText;
};
inline constexpr MeterPlace kMeters[] = {
    {13151, 13152, 13153, {50, 31}, {108, 83}, {50, 100}, {114, 110}, {124, 85, 169, 95}, {59, 85, 108, 95}},
    {13161, 13162, 13163, {260, 31}, {318, 83}, {260, 100}, {324, 110}, {334, 85, 380, 95}, {271, 85, 317, 95}},
};

// The on/off buttons (two states stacked) and the three-position switch.
enum class ButtonKind { kOnOff, kSwitch };
struct ButtonPlace
{
    int32_t tag;
    int32_t bitmap;
    Point at;
    ButtonKind kind;
    int images;
};
inline constexpr ButtonPlace kButtons[] = {
    {kProcessParam, 13129, {52, 324}, ButtonKind::kOnOff, 2},
    {kLowOnParam, 13130, {97, 266}, ButtonKind::kOnOff, 2},
    {kHighOnParam, 13131, {306, 266}, ButtonKind::kOnOff, 2},
    {kPrePostParam, 13132, {188, 92}, ButtonKind::kSwitch, 3},
    {kOutSaturationParam, 13186, {352, 324}, ButtonKind::kOnOff, 2},
};

// What a knob's read-out writes, and whether it shows the parameter's plain
// value (in the read-out's units) or its normalised one.
enum class ReadoutText { kHz, kPercent, kdB, kShape };
enum class ReadoutSource { kNormalised, kPlain };

// A knob and its read-out. No maximum (0) leaves the read-out's own 1.
struct KnobPlace
{
    int32_t tag;
    int32_t bitmap;
    Point at;
    float defaultValue;
    ReadoutPlace readout;
    float maximum;
    ReadoutText text;
    ReadoutSource source;
};
inline constexpr KnobPlace kKnobs[] = {
    {kHighFreqParam, 13178, {262, 199}, 0.7f, {{253, 237, 308, 251}, {253, 237}}, 12000, ReadoutText::kHz,
     ReadoutSource::kPlain},
    {kHighSoftnessParam, 13179, {307, 161}, 0.0f, {{298, 200, 353, 214}, {298, 199}}, 0, ReadoutText::kPercent,
     ReadoutSource::kNormalised},
    {kHighLevelParam, 13180, {352, 199}, 0.5f, {{343, 237, 398, 251}, {343, 237}}, 20, ReadoutText::kdB,
     ReadoutSource::kPlain},
    {kLowFreqParam, 13172, {52, 199}, 0.3f, {{44, 237, 99, 251}, {44, 237}}, 500, ReadoutText::kHz,
     ReadoutSource::kPlain},
    {kLowWarmthParam, 13173, {97, 161}, 0.0f, {{88, 199, 143, 213}, {88, 199}}, 40, ReadoutText::kPercent,
     ReadoutSource::kNormalised},
    {kLowLevelParam, 13174, {142, 199}, 0.5f, {{133, 237, 188, 251}, {133, 237}}, 20, ReadoutText::kdB,
     ReadoutSource::kPlain},
    {kOutputParam, 13177, {262, 319}, 0.5f, {{253, 357, 308, 371}, {253, 357}}, 4, ReadoutText::kdB,
     ReadoutSource::kPlain},
    {kInputParam, 13175, {142, 319}, 0.5f, {{133, 357, 188, 371}, {133, 357}}, 4, ReadoutText::kdB,
     ReadoutSource::kPlain},
    {kMixParam, 13176, {202, 319}, 1.0f, {{193, 357, 248, 371}, {193, 357}}, 0, ReadoutText::kPercent,
     ReadoutSource::kNormalised},
    {kShapeParam, 13181, {202, 236}, 3.0f / 7.0f, {{193, 274, 248, 288}, {193, 274}}, 8, ReadoutText::kShape,
     ReadoutSource::kPlain},
    {kSaturationParam, 13171, {191, 143}, 0.25f, {{189, 202, 253, 216}, {189, 202}}, 32, ReadoutText::kPercent,
     ReadoutSource::kNormalised},
};

// The about box: its hot area, the bitmap it opens at the window's top-left
// corner, and where that view writes the version.
struct AboutPlace
{
    int32_t bitmap;
    Rect hotArea;
    Point at;
    Point versionAt;
};
inline constexpr AboutPlace kAbout{13143, {131, 374, 312, 391}, {0, 0}, {316, 105}};

// --- the preset bar ------------------------------------------------------------------

// The name field is built on this line of the bar; its box is centred on the
// line's middle and reaches half the font's size and two pixels more either way.
inline constexpr Rect kNameLine{171, 400, 289, 411};
struct Box
{
    double left, top, right, bottom;
};
constexpr Box nameFieldBox(double fontSize)
{
    const double centre = (static_cast<double>(kNameLine.top) + kNameLine.bottom) / 2;
    return {static_cast<double>(kNameLine.left), centre - fontSize / 2 - 2, static_cast<double>(kNameLine.right),
            centre + fontSize / 2 + 2};
}

inline constexpr Rect kPresetMenu{290, 397, 300, 411};

// A bitmap control of the bar: its tag, bitmap, number of stacked images and
// place.
enum class BarKind { kRocker, kSaveLoad, kKick, kDoubleClickKick };
struct BarControl
{
    int32_t tag;
    int32_t bitmap;
    int images;
    Rect place;
    BarKind kind;
};
inline constexpr BarControl kPresetRocker{kPresetRockerTag, 19997, 5, {310, 398, 341, 412}, BarKind::kRocker};

// The bar's buttons, in the order of creation, so a later one lies above.
inline constexpr BarControl kBarButtons[] = {
    {kLoadBankTag, 19994, 3, {17, 398, 29, 412}, BarKind::kSaveLoad},
    {kSaveBankTag, 19993, 3, {67, 398, 79, 412}, BarKind::kSaveLoad},
    {kDefaultBankTag, 19990, 3, {29, 400, 66, 410}, BarKind::kDoubleClickKick},
    {kLoadPresetTag, 19998, 3, {147, 398, 159, 412}, BarKind::kSaveLoad},
    {kSavePresetTag, 19999, 3, {88, 398, 100, 412}, BarKind::kSaveLoad},
    {kDefaultPresetTag, 19899, 3, {101, 400, 148, 410}, BarKind::kDoubleClickKick},
    {kRecallATag, 19991, 3, {371, 398, 383, 412}, BarKind::kKick},
    {kStoreATag, 19995, 3, {349, 398, 361, 412}, BarKind::kKick},
    {kRecallBTag, 19992, 3, {414, 398, 426, 412}, BarKind::kKick},
    {kStoreBTag, 19996, 3, {392, 398, 404, 412}, BarKind::kKick},
};

// --- look-ups -------------------------------------------------------------------------

// Where the row of `tag` stands in a table of rows that carry one; N when no
// row does. An index rather than a pointer, so that the art's constant
// look-ups below stay constant in the sanitizer builds too.
template <typename Row, std::size_t N>
constexpr std::size_t indexOfTag(const Row (&rows)[N], int32_t tag)
{
    for (std::size_t i = 0; i < N; ++i)
        if (rows[i].tag == tag)
            return i;
    return N;
}

// The row of `tag`; null when none carries it. For tags that arrive at run
// time (a control's, a parameter index), where a miss is a tag with no row.
template <typename Row, std::size_t N>
constexpr const Row* findByTag(const Row (&rows)[N], int32_t tag)
{
    const std::size_t i = indexOfTag(rows, tag);
    return i < N ? &rows[i] : nullptr;
}

// Reached only by a constant look-up of a tag that no row of its table
// carries. Not being constexpr, it stops the compilation at that look-up
// instead of letting the art draw some other row's place.
void noRowCarriesThisTag();

template <typename Row, std::size_t N>
consteval const Row& rowOfTag(const Row (&rows)[N], int32_t tag)
{
    const std::size_t i = indexOfTag(rows, tag);
    if (i == N)
        noRowCarriesThisTag();
    return rows[i];
}

// For the art that is drawn to these places: the row of `tag`, known when
// the program is compiled.
consteval const KnobPlace& knob(int32_t tag) { return rowOfTag(kKnobs, tag); }
consteval const ButtonPlace& button(int32_t tag) { return rowOfTag(kButtons, tag); }

// The rocker stands apart from the bar's buttons.
consteval const BarControl& barControl(int32_t tag)
{
    return tag == kPresetRocker.tag ? kPresetRocker : rowOfTag(kBarButtons, tag);
}

} // namespace layout
