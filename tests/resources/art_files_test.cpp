// The committed editor bitmaps (resources/<id>.png) against the table the
// generator draws them from, and against the layout they must fit: sizes and
// frame counts, transparency, seams with the panel, plain areas under the
// editor's own texts, and what each image of a strip shows.
#include "art_table.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using qeb::art::ArtEntry;
using qeb::art::barBitmap;
using qeb::art::buttonBitmap;
using qeb::art::kArt;
using qeb::art::Kind;
using qeb::art::kLeftMeter;
using qeb::art::kRightMeter;
using qeb::art::Rect;

struct Pixel {
    int r, g, b, a;
    double luminance() const { return 0.299 * r + 0.587 * g + 0.114 * b; }
};

struct Image {
    int width = 0;
    int height = 0;
    bool hasAlpha = false;
    std::vector<Pixel> pixels;
    bool loaded() const { return width > 0; }
    const Pixel& at(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

std::string pathOf(const std::string& dir, int32_t id) { return dir + "/" + std::to_string(id) + ".png"; }

Image load(const std::string& path)
{
    Image image;
    cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
    if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
        const cairo_format_t format = cairo_image_surface_get_format(s);
        image.width = cairo_image_surface_get_width(s);
        image.height = cairo_image_surface_get_height(s);
        image.hasAlpha = format == CAIRO_FORMAT_ARGB32;
        const int stride = cairo_image_surface_get_stride(s);
        const unsigned char* data = cairo_image_surface_get_data(s);
        image.pixels.reserve(static_cast<std::size_t>(image.width) * image.height);
        for (int y = 0; y < image.height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(data + y * stride);
            for (int x = 0; x < image.width; ++x) {
                const uint32_t p = row[x];
                const int a = image.hasAlpha ? static_cast<int>(p >> 24) : 255;
                image.pixels.push_back({static_cast<int>((p >> 16) & 0xff), static_cast<int>((p >> 8) & 0xff),
                                        static_cast<int>(p & 0xff), a});
            }
        }
    }
    cairo_surface_destroy(s);
    return image;
}

const Image& committed(int32_t id)
{
    static std::map<int32_t, Image> cache; // its nodes stay put as it grows
    auto it = cache.find(id);
    if (it == cache.end())
        it = cache.emplace(id, load(pathOf(QEB_RESOURCES_DIR, id))).first;
    return it->second;
}

const ArtEntry& entry(int32_t id)
{
    for (const ArtEntry& e : kArt)
        if (e.id == id)
            return e;
    ADD_FAILURE() << "no entry " << id;
    return kArt[0];
}

const Image& panel() { return committed(layout::kBackgroundBitmap); }

int channelDistance(const Pixel& a, const Pixel& b)
{
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b), std::abs(a.a - b.a)});
}

// The largest spread of any channel over a rectangle of an image.
int spread(const Image& image, const Rect& r)
{
    int lo[3] = {255, 255, 255}, hi[3] = {0, 0, 0};
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            const Pixel& p = image.at(x, y);
            const int c[3] = {p.r, p.g, p.b};
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(lo[i], c[i]);
                hi[i] = std::max(hi[i], c[i]);
            }
        }
    return std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
}

// The largest step between neighbouring pixels over a rectangle: a line, a
// legend or a texture shows as a step, a smooth shading does not.
int roughness(const Image& image, const Rect& r)
{
    int worst = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            if (x + 1 < r.right)
                worst = std::max(worst, channelDistance(image.at(x, y), image.at(x + 1, y)));
            if (y + 1 < r.bottom)
                worst = std::max(worst, channelDistance(image.at(x, y), image.at(x, y + 1)));
        }
    return worst;
}

double darkest(const Image& image, const Rect& r)
{
    double lum = 255;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            lum = std::min(lum, image.at(x, y).luminance());
    return lum;
}

// How many pixels of image `i` and image `j` of a strip differ.
int differingPixels(const Image& image, const ArtEntry& e, int i, int j, int left = 0, int right = -1)
{
    if (right < 0)
        right = e.width;
    const int h = e.imageHeight();
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = left; x < right; ++x)
            if (channelDistance(image.at(x, i * h + y), image.at(x, j * h + y)) > 0)
                ++n;
    return n;
}

// --- the table ---

// Every bitmap the editor loads, with the place the layout and the preset bar
// give it and the size of one image there.
struct LayoutBitmap {
    int32_t id;
    int x, y;        // where the view sits
    int width;       // of one image
    int imageHeight; // of one image
    int images;
};

constexpr LayoutBitmap kLayout[] = {
    {13129, 52, 324, 37, 20, 2},   {13130, 97, 266, 37, 20, 2},   {13131, 306, 266, 37, 20, 2},
    {13186, 352, 324, 37, 20, 2},  {13132, 188, 92, 66, 24, 3},   {13151, 50, 31, 128, 90, 1},
    {13161, 260, 31, 128, 90, 1},  {13152, 50, 100, 128, 21, 1},  {13162, 260, 100, 128, 21, 1},
    {13153, 108, 83, 12, 12, 3},   {13163, 318, 83, 12, 12, 3},   {13171, 191, 143, 60, 59, 51},
    {13172, 52, 199, 37, 37, 51},  {13173, 97, 161, 37, 37, 51},  {13174, 142, 199, 37, 37, 51},
    {13175, 142, 319, 37, 37, 51}, {13176, 202, 319, 37, 37, 51}, {13177, 262, 319, 37, 37, 51},
    {13178, 262, 199, 37, 37, 51}, {13179, 307, 161, 37, 37, 51}, {13180, 352, 199, 37, 37, 51},
    {13181, 202, 236, 37, 37, 51},
    // The preset bar's rectangles fix these sizes exactly.
    {19990, 29, 400, 37, 10, 3},   {19899, 101, 400, 47, 10, 3},  {19991, 371, 398, 12, 14, 3},
    {19992, 414, 398, 12, 14, 3},  {19993, 67, 398, 12, 14, 3},   {19994, 17, 398, 12, 14, 3},
    {19995, 349, 398, 12, 14, 3},  {19996, 392, 398, 12, 14, 3},  {19997, 310, 398, 31, 14, 5},
    {19998, 147, 398, 12, 14, 3},  {19999, 88, 398, 12, 14, 3},
};

TEST(ArtTable, HoldsEveryBitmapOfTheEditorOnce)
{
    std::set<int32_t> ids;
    for (const ArtEntry& e : kArt)
        EXPECT_TRUE(ids.insert(e.id).second) << "twice: " << e.id;
    std::set<int32_t> expected = {13128, 13143};
    for (const LayoutBitmap& b : kLayout)
        expected.insert(b.id);
    EXPECT_EQ(ids, expected);
}

TEST(ArtTable, EachBitmapHasItsSizeAndPlaceInTheLayout)
{
    for (const LayoutBitmap& b : kLayout) {
        SCOPED_TRACE(b.id);
        const ArtEntry& e = entry(b.id);
        EXPECT_EQ(e.place.x, b.x);
        EXPECT_EQ(e.place.y, b.y);
        EXPECT_EQ(e.width, b.width);
        EXPECT_EQ(e.images, b.images);
        EXPECT_EQ(e.height % e.images, 0);
        EXPECT_EQ(e.imageHeight(), b.imageHeight);
        // Everything lies inside the window.
        EXPECT_LE(e.place.x + e.width, qeb::art::kBackgroundWidth);
        EXPECT_LE(e.place.y + e.imageHeight(), qeb::art::kBackgroundHeight);
    }
    // The window reaches the preset bar's last button (x 426) and its bottom (y 412).
    EXPECT_GE(qeb::art::kBackgroundWidth, 426);
    EXPECT_GE(qeb::art::kBackgroundHeight, 412);
    // The about view holds the version text at (316, 105), 100 x 15, and
    // covers no more than the window.
    const ArtEntry& about = entry(13143);
    EXPECT_GE(about.width, 416);
    EXPECT_GE(about.height, 120);
    EXPECT_LE(about.width, qeb::art::kBackgroundWidth);
    EXPECT_LE(about.height, qeb::art::kBackgroundHeight);
}

// --- the files ---

TEST(ArtFiles, EachFileHasTheTablesSizeAndTransparency)
{
    for (const ArtEntry& e : kArt) {
        SCOPED_TRACE(e.id);
        const Image& image = committed(e.id);
        ASSERT_TRUE(image.loaded()) << pathOf(QEB_RESOURCES_DIR, e.id);
        EXPECT_EQ(image.width, e.width);
        EXPECT_EQ(image.height, e.height);
        EXPECT_EQ(image.height % e.images, 0);
        int clear = 0, solid = 0;
        for (const Pixel& p : image.pixels) {
            clear += p.a == 0;
            solid += p.a == 255;
        }
        if (e.transparent) {
            EXPECT_TRUE(image.hasAlpha);
            EXPECT_GT(clear, 0) << "no transparent part";
            EXPECT_GT(solid, 0) << "nothing solid";
        } else {
            EXPECT_EQ(solid, image.width * image.height) << "an opaque bitmap has see-through pixels";
        }
    }
}

TEST(ArtFiles, ControlsMeetThePanelWithoutASeam)
{
    // A control drawn onto the panel shows the panel's own pixels along its
    // whole border, in every image.
    const Image& bg = panel();
    ASSERT_TRUE(bg.loaded());
    for (const ArtEntry& e : kArt) {
        if (!e.onPanel)
            continue;
        SCOPED_TRACE(e.id);
        const Image& image = committed(e.id);
        ASSERT_TRUE(image.loaded());
        const int h = e.imageHeight();
        for (int i = 0; i < e.images; ++i) {
            int worst = 0, worstX = 0, worstY = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < e.width; ++x) {
                    if (x != 0 && y != 0 && x != e.width - 1 && y != h - 1)
                        continue;
                    const int d = channelDistance(image.at(x, i * h + y), bg.at(e.place.x + x, e.place.y + y));
                    if (d > worst) {
                        worst = d;
                        worstX = x;
                        worstY = y;
                    }
                }
            EXPECT_LE(worst, 2) << "image " << i << " at (" << worstX << ", " << worstY << ")";
        }
    }
}

TEST(ArtFiles, PanelIsPlainAndLightUnderTheEditorsTexts)
{
    const Image& bg = panel();
    ASSERT_TRUE(bg.loaded());
    for (const Rect& r : qeb::art::kPlainAreas) {
        SCOPED_TRACE(testing::Message() << r.left << "," << r.top << "-" << r.right << "," << r.bottom);
        EXPECT_LE(spread(bg, r), 4);
        EXPECT_GE(darkest(bg, r), 150) << "too dark for the dark read-out text";
    }
}

TEST(ArtFiles, MeterFacesAreLightWhereTheMeterWritesItsText)
{
    for (int32_t id : {kLeftMeter.face, kRightMeter.face}) {
        SCOPED_TRACE(id);
        const Image& face = committed(id);
        ASSERT_TRUE(face.loaded());
        for (const Rect& r : qeb::art::kFaceTextAreas) {
            EXPECT_LE(roughness(face, r), 3);
            EXPECT_GE(darkest(face, r), 170);
        }
    }
}

TEST(ArtFiles, MeterScaleMarksSitWhereTheNeedlePointsForTheirLevel)
{
    // The needle's angle for X dB is that of the value 10^(X/20): -20 dB at
    // about 145 degrees, -10 at 130.5, 0 at 72.5, +3 at 32.7, counted
    // counter-clockwise from +x about the pivot at face (64, 79).
    struct Mark {
        double dB, degrees;
    };
    const Mark marks[] = {{-20, 145.1}, {-10, 130.5}, {0, 72.5}, {3, 32.7}};
    auto darkestAlong = [](const Image& face, double degrees) {
        double lum = 255;
        for (double r = 56; r <= 60; r += 0.5) {
            const double a = degrees * M_PI / 180.0;
            const int x = static_cast<int>(std::floor(qeb::art::kPivotX + r * std::cos(a)));
            const int y = static_cast<int>(std::floor(qeb::art::kPivotY - r * std::sin(a)));
            lum = std::min(lum, face.at(x, y).luminance());
        }
        return lum;
    };
    for (int32_t id : {kLeftMeter.face, kRightMeter.face}) {
        SCOPED_TRACE(id);
        const Image& face = committed(id);
        ASSERT_TRUE(face.loaded());
        for (const Mark& m : marks) {
            const double needle = (5 * M_PI / 6 - (2 * M_PI / 3) * std::pow(std::pow(10.0, m.dB / 20) / 1.44, 1.2)) *
                                  180.0 / M_PI;
            EXPECT_NEAR(needle, m.degrees, 0.3) << m.dB << " dB";
            EXPECT_LT(darkestAlong(face, needle), 130) << "no mark for " << m.dB << " dB";
        }
        // Between the -10 and -7 dB marks the card shows through.
        EXPECT_GT(darkestAlong(face, 125.5), 170);
    }
}

TEST(ArtFiles, ProductNameIsPrintedOnTheAboutHotArea)
{
    // A click on the about box's hot area opens the about view: the name
    // there tells the user so.
    const Image& bg = panel();
    ASSERT_TRUE(bg.loaded());
    EXPECT_LT(darkest(bg, layout::kAbout.hotArea), 90);
}

// The middle, left to right, of what is printed in ink over a rectangle of
// the panel: the pixels far darker than its enamel. NaN when there are none.
double inkMiddle(const Image& image, const Rect& r)
{
    int left = r.right, right = r.left - 1;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (image.at(x, y).luminance() < 120) {
                left = std::min(left, x);
                right = std::max(right, x);
            }
    return right < left ? NAN : (left + right + 1) / 2.0;
}

TEST(ArtFiles, LegendsAreCentredOnThePlacesTheyName)
{
    // The legends follow the editor's places: moving a view in the layout
    // and drawing the art again moves its legend along.
    const Rect& ms = layout::kLatencyMsReadout.place;
    const Rect& samples = layout::kLatencySamplesReadout.place;
    const Rect& hot = layout::kAbout.hotArea;
    const struct {
        const char* legend;
        Rect printedIn;
        double middle;
    } cases[] = {
        // Over the two latency read-outs, together.
        {"latency", {ms.left, ms.top - 10, samples.right, ms.top}, (ms.left + samples.right) / 2.0},
        {"Qeb Glowmere2", hot, (hot.left + hot.right) / 2.0},
    };
    const Image& bg = panel();
    ASSERT_TRUE(bg.loaded());
    // Within two pixels: letters do not sit symmetrically in their advances.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.legend);
        EXPECT_NEAR(inkMiddle(bg, c.printedIn), c.middle, 2);
    }
}

TEST(ArtFiles, AboutViewLeavesTheVersionSpotClearAndLight)
{
    const Image& about = committed(layout::kAbout.bitmap);
    ASSERT_TRUE(about.loaded());
    EXPECT_LE(spread(about, qeb::art::kAboutVersionArea), 6);
    EXPECT_GE(darkest(about, qeb::art::kAboutVersionArea), 170);
}

// The direction of a knob frame's pointer, degrees counter-clockwise from +x,
// from the pointer's pixels on the dark knob: cream on the small knobs, red
// on the big one.
double pointerAngle(const Image& image, const ArtEntry& e, int frame)
{
    const int h = e.imageHeight();
    const double cx = e.width / 2.0, cy = h / 2.0;
    const bool big = e.width > 45;
    const double reach = big ? 18 : 11;
    double sx = 0, sy = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < e.width; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            if (std::hypot(dx, dy) > reach)
                continue;
            const Pixel& p = image.at(x, frame * h + y);
            const bool pointer = big ? p.r - std::max(p.g, p.b) > 60 : p.luminance() > 170;
            if (pointer) {
                sx += dx;
                sy -= dy;
            }
        }
    return std::atan2(sy, sx) * 180.0 / M_PI;
}

TEST(ArtFiles, KnobPointersSweep270DegreesClockwiseFromLowerLeft)
{
    for (const ArtEntry& e : kArt) {
        if (e.kind != Kind::knob)
            continue;
        SCOPED_TRACE(e.id);
        ASSERT_EQ(e.images, 51);
        const Image& image = committed(e.id);
        ASSERT_TRUE(image.loaded());
        for (int frame : {0, 10, 25, 40, 50}) {
            const double expected = 225.0 - 5.4 * frame;
            double d = std::fmod(pointerAngle(image, e, frame) - expected + 540.0, 360.0) - 180.0;
            EXPECT_NEAR(d, 0.0, 8.0) << "frame " << frame;
        }
        for (int frame = 1; frame < e.images; ++frame)
            EXPECT_GT(differingPixels(image, e, frame - 1, frame), 0) << "frame " << frame;
    }
}

TEST(ArtFiles, OnOffButtonsShowOffInTheUpperHalf)
{
    for (int32_t id : {buttonBitmap(kProcessParam), buttonBitmap(kLowOnParam), buttonBitmap(kHighOnParam),
                       buttonBitmap(kOutSaturationParam)}) {
        SCOPED_TRACE(id);
        const ArtEntry& e = entry(id);
        const Image& image = committed(id);
        ASSERT_TRUE(image.loaded());
        const int h = e.imageHeight();
        const Rect lamp{e.width / 2 - 4, h / 2 - 2, e.width / 2 + 4, h / 2 + 1};
        auto brightness = [&](int state) {
            double sum = 0;
            for (int y = lamp.top; y < lamp.bottom; ++y)
                for (int x = lamp.left; x < lamp.right; ++x)
                    sum += image.at(x, state * h + y).luminance();
            return sum / (lamp.width() * lamp.height());
        };
        EXPECT_GT(brightness(1), brightness(0) + 60) << "the lower half is the lit one";
    }
}

TEST(ArtFiles, ClipLedsShowLitHeldOffFromTheTop)
{
    for (int32_t id : {kLeftMeter.led, kRightMeter.led}) {
        SCOPED_TRACE(id);
        const ArtEntry& e = entry(id);
        const Image& image = committed(id);
        ASSERT_TRUE(image.loaded());
        const int h = e.imageHeight();
        auto red = [&](int state) {
            const Pixel& p = image.at(e.width / 2, state * h + h / 2);
            return p.r;
        };
        EXPECT_GT(red(0), red(1));
        EXPECT_GT(red(1), red(2));
    }
}

TEST(ArtFiles, MeterSwitchShowsInDrvOutFromLeftToRight)
{
    const ArtEntry& e = entry(buttonBitmap(kPrePostParam));
    const Image& image = committed(e.id);
    ASSERT_TRUE(image.loaded());
    const int h = e.imageHeight();
    for (int position = 0; position < 3; ++position) {
        // The light slider sits in the third of the switch that a click there
        // selects; the rest of the slot along the middle rows is dark.
        double sum = 0;
        int n = 0;
        for (int y = h / 2 - 2; y < h / 2 + 2; ++y)
            for (int x = 5; x < e.width - 5; ++x)
                if (image.at(x, position * h + y).luminance() > 120) {
                    sum += x;
                    ++n;
                }
        ASSERT_GT(n, 0);
        const double third = e.width / 3.0;
        EXPECT_GT(sum / n, third * position) << position;
        EXPECT_LT(sum / n, third * (position + 1)) << position;
    }
}

TEST(ArtFiles, PresetBarButtonsChangeWithEveryState)
{
    for (const ArtEntry& e : kArt) {
        if (e.kind != Kind::kickButton && e.kind != Kind::defaultButton)
            continue;
        SCOPED_TRACE(e.id);
        const Image& image = committed(e.id);
        ASSERT_TRUE(image.loaded());
        // Normal, hover, pressed: three different pictures.
        EXPECT_GT(differingPixels(image, e, 0, 1), 0);
        EXPECT_GT(differingPixels(image, e, 0, 2), 0);
        EXPECT_GT(differingPixels(image, e, 1, 2), 0);
    }
}

TEST(ArtFiles, RockerLightsOnlyTheSideItsImageIsFor)
{
    const ArtEntry& e = entry(barBitmap(kPresetRockerTag));
    const Image& image = committed(e.id);
    ASSERT_TRUE(image.loaded());
    const int half = e.width / 2;
    // Images 1 and 3 (hover and pressed left) change only the left half,
    // images 2 and 4 (right) only the right half.
    for (int img : {1, 3}) {
        EXPECT_GT(differingPixels(image, e, 0, img, 0, half), 0) << img;
        EXPECT_EQ(differingPixels(image, e, 0, img, half + 1, e.width), 0) << img;
    }
    for (int img : {2, 4}) {
        EXPECT_EQ(differingPixels(image, e, 0, img, 0, half), 0) << img;
        EXPECT_GT(differingPixels(image, e, 0, img, half + 1, e.width), 0) << img;
    }
    EXPECT_GT(differingPixels(image, e, 1, 3), 0);
    EXPECT_GT(differingPixels(image, e, 2, 4), 0);
}

// --- the generator ---

std::vector<char> bytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ArtGenerator, DrawsTheCommittedArtTheSameEveryTime)
{
    namespace fs = std::filesystem;
    const std::string first = std::string(QEB_ART_SCRATCH) + "/first";
    const std::string second = std::string(QEB_ART_SCRATCH) + "/second";
    for (const std::string& dir : {first, second}) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        const std::string command = std::string("\"") + QEB_ART_GENERATOR + "\" \"" + dir + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    for (const ArtEntry& e : kArt) {
        SCOPED_TRACE(e.id);
        const std::vector<char> a = bytes(pathOf(first, e.id));
        ASSERT_FALSE(a.empty());
        EXPECT_EQ(a, bytes(pathOf(second, e.id))) << "two runs differ";
        // The committed file is what the generator draws now: regenerate with
        // `cmake --build <build> --target qeb_art` after changing it. Glyphs
        // may come out a shade different under another font rasteriser.
        const Image drawn = load(pathOf(first, e.id));
        const Image& kept = committed(e.id);
        ASSERT_TRUE(kept.loaded());
        ASSERT_EQ(drawn.width, kept.width);
        ASSERT_EQ(drawn.height, kept.height);
        std::size_t off = 0;
        for (std::size_t i = 0; i < drawn.pixels.size(); ++i)
            off += channelDistance(drawn.pixels[i], kept.pixels[i]) > 48;
        EXPECT_LE(off, drawn.pixels.size() / 200) << "the committed art is stale";
    }
}

} // namespace
