#include "meter_test_support.h"

#include <CClickButton.h>
#include <CHMeter.h>
#include <CLED.h>
#include <COldVuMeter.h>
#include <EditorColours.h>
#include <drawText.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>

using namespace VSTGUI;
using namespace testing_support;
using namespace meter_support;

namespace {

constexpr int32_t kFaceId = 9161, kLedId = 9162, kOnId = 9163, kOffId = 9164, kStatesId = 9165;
constexpr uint32_t kFace = 0xFFFFFF, kLedOff = 0x303030, kLedOn = 0x00E000, kOnImage = 0xC0C0F0, kOffImage = 0x806040;
constexpr uint32_t kBackground = 0x102030;
constexpr uint32_t state(int k) { return 0x200000u + 0x30u * static_cast<uint32_t>(k + 1); }

constexpr double deg(double d) { return d * std::numbers::pi / 180; }

class SpareControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerStrip(kFaceId, 100, 80, {kFace});
        registerStrip(kLedId, 10, 8, {kLedOff, kLedOn});
        registerStrip(kOnId, 20, 60, {kOnImage});
        registerStrip(kOffId, 20, 60, {kOffImage});
        // Three images of 10 rows and one spare row: 31 high, so a third of
        // it is not a whole number.
        std::vector<uint32_t> pixels;
        for (int y = 0; y < 31; ++y)
            for (int x = 0; x < 8; ++x)
                pixels.push_back(0xFF000000u | state(std::min(y / 10, 2)));
        registerPixelResource(kStatesId, 8, 31, pixels.data());
        frame = makeFrame(300, 200, colourOf(kBackground));
    }
    void TearDown() override
    {
        frame->close();
        for (int32_t id : {kFaceId, kLedId, kOnId, kOffId, kStatesId})
            unregisterResource(id);
    }
    template <class View>
    View* add(View* view)
    {
        frame->addView(view);
        return view;
    }
    void paint(CView* view)
    {
        view->setDirty(true);
        frame->idle();
        offscreen::render(frame);
    }
    uint32_t px(int x, int y) { return offscreen::pixel(frame, x, y); }
    // The two-needle meter draws a line on pixel centres and the same line
    // one pixel right: the pixel in the middle of that pair at radius r.
    Rgb at(CPoint pivot, double angle, double r)
    {
        return rgbAt(frame, int(std::floor(pivot.x + 1 + r * std::cos(angle))),
                     int(std::floor(pivot.y + 0.5 - r * std::sin(angle))));
    }

    CFrame* frame = nullptr;
    RecordingListener listener;
    BitmapKeeper keeper;
};

// --- COldVuMeter ---

const CPoint kVuPivot(60, 90);

COldVuMeter* makeVu(BitmapKeeper& keeper)
{
    CRect size(10.8, 20.4, 200, 200);
    CRect led(15.5, 25.9, 16, 26);
    return new COldVuMeter(size, keeper.load(kFaceId), led, keeper.load(kLedId), kVuPivot, 5, 61);
}

TEST_F(SpareControlsTest, OldVuMeterConstructionAndTheCapOfTen)
{
    COldVuMeter* meter = makeVu(keeper);
    EXPECT_EQ(meter->getFaceRect(), CRect(10, 20, 110, 100));
    EXPECT_EQ(meter->getLedRect(), CRect(15, 25, 25, 33));
    EXPECT_EQ(meter->getNeedleStart(), 5.f);
    EXPECT_EQ(meter->getNeedleEnd(), 60.f);
    EXPECT_EQ(meter->getValue1(), 1e-8f);
    EXPECT_EQ(meter->getValue(), 0.f);
    meter->setValue1(20);
    EXPECT_EQ(meter->getValue1(), 10.f) << "the cap here is 10";
    meter->setValue1(0.25f);
    meter->setValue2(0);
    EXPECT_EQ(meter->getValue2(), 1e-9f);
    EXPECT_EQ(meter->getValue(), 0.25f + 1e-9f);
    meter->setValue3(0.5f);
    EXPECT_EQ(meter->getValue(), 0.25f + 1e-9f + 0.5f);
    meter->setValue3(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(meter->getValue3(), 1e-9f) << "not a number rests the needle";
    for (const char* name : {"COldVuMeter", "CControl", "CView", "CBaseObject"})
        EXPECT_TRUE(meter->isTypeOf(name)) << name;
    EXPECT_FALSE(meter->isTypeOf("COldVuMeter2"));
    meter->forget();
}

TEST(OldVuMeterAngleTest, ZeroDecibelsAtFortyFiveAndMinusThirtyEightAtOneThirtyFive)
{
    EXPECT_NEAR(COldVuMeter::firstNeedleAngle(1.0f), deg(45), 1e-9);
    EXPECT_NEAR(COldVuMeter::firstNeedleAngle(0.0126f), deg(135), deg(0.05));
    EXPECT_EQ(COldVuMeter::firstNeedleAngle(0.0103f), 2.4237387344221384) << "stops at 138.9 degrees";
    EXPECT_EQ(COldVuMeter::firstNeedleAngle(1e-8f), 2.4237387344221384);
    EXPECT_EQ(COldVuMeter::firstNeedleAngle(10.f), 0.7178538978080065);
    EXPECT_NEAR(COldVuMeter::firstNeedleAngle(0.0105f), deg(138.9), deg(0.3)) << "still on the scale";
    EXPECT_FLOAT_EQ(COldVuMeter::secondNeedleAngle(1.0f), float(deg(45)));
    EXPECT_EQ(COldVuMeter::secondNeedleAngle(0.0103f), float(2.4237387344221384));
}

TEST_F(SpareControlsTest, OldVuMeterDrawsTwoGreyNeedlesAndTheLedStraightIntoTheContext)
{
    COldVuMeter* meter = add(makeVu(keeper));
    // The dark needle at 0 dB (45 degrees), the red one at -38 dB (135).
    meter->setValue1(1.0f);
    meter->setValue2(0.5f);
    meter->setValue3(0.0126f);
    paint(meter);
    for (double r : {15.0, 30.0, 50.0}) {
        EXPECT_TRUE(near(at(kVuPivot, deg(45), r), kGreyBlackCColor, 8)) << r;
        EXPECT_TRUE(near(at(kVuPivot, deg(135), r), kGreyRedCColor, 8)) << r;
        EXPECT_EQ(px(int(kVuPivot.x), int(kVuPivot.y - r)), opaque(kFace)) << "nothing straight up";
    }
    EXPECT_EQ(px(20, 28), opaque(kLedOff)) << "0.5 is off";
    meter->setValue2(0.51f);
    paint(meter);
    EXPECT_EQ(px(20, 28), opaque(kLedOn));
    EXPECT_EQ(px(20, 33), opaque(kFace)) << "half the strip high";
    // Both needles on one angle: the dark one lies over the red one.
    meter->setValue3(1.0f);
    paint(meter);
    EXPECT_TRUE(near(at(kVuPivot, deg(45), 30), kGreyBlackCColor, 8));
}

TEST_F(SpareControlsTest, OldVuMeterStopsBelowTheScale)
{
    COldVuMeter* meter = add(makeVu(keeper));
    meter->setValue1(0.001f);
    paint(meter);
    EXPECT_TRUE(near(at(kVuPivot, 2.4237387344221384, 40), kGreyBlackCColor, 8));
    EXPECT_EQ(meter->getValue2(), 1e-8f) << "drawing raises the values to 1e-8";
}

TEST_F(SpareControlsTest, InertSpareControlsDrawNothing)
{
    add(new COldVuMeter());
    add(new CLED());
    add(new CHMeter());
    frame->invalid();
    offscreen::render(frame);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            ASSERT_EQ(px(x, y), opaque(kBackground)) << x << "," << y;
}

// --- CHMeter ---

// The bar is 50 high, from 20 to 70 below the meter's origin (40, 30).
CHMeter* makeBar(BitmapKeeper& keeper)
{
    return new CHMeter(CRect(40.6, 30.2, 60, 120), keeper.load(kOnId), keeper.load(kOffId), CRect(2, 20, 18, 70));
}

int markRow(CFrame* frame, int x)
{
    for (int y = 45; y < 110; ++y)
        if (offscreen::pixel(frame, x, y) == opaque(0))
            return y;
    return -1;
}

TEST_F(SpareControlsTest, HMeterPlacesItsMarkAFifthOfTheBarPerDecade)
{
    CHMeter* meter = add(makeBar(keeper));
    EXPECT_EQ(meter->getOnRect(), CRect(40, 30, 60, 90));
    EXPECT_EQ(meter->getBarRect(), CRect(42, 50, 58, 100));
    struct Case
    {
        float value;
        int row;
    };
    const Case cases[] = {
        {1.0f, 50}, {std::pow(10.f, -0.6f), 50}, {std::pow(10.f, -3.1f), 75}, {std::pow(10.f, -5.6f), 100},
        {1e-12f, 100}, {0.f, 100},
    };
    for (const Case& c : cases) {
        meter->setValue(c.value);
        paint(meter);
        EXPECT_EQ(markRow(frame, 50), c.row) << c.value;
        EXPECT_EQ(px(45, c.row == 50 ? 60 : 50), opaque(kOnImage));
        EXPECT_LE(meter->getValue(), 0.f) << "the value became the mark's offset";
    }
    meter->setValue(1.0f);
    paint(meter);
    EXPECT_EQ(meter->getValue(), 0.f);
    paint(meter);
    EXPECT_EQ(markRow(frame, 50), 100) << "drawn again without a new value, the mark sits at the bottom";
}

TEST_F(SpareControlsTest, HMeterOffShowsTheOffImageAndTheBottomEdge)
{
    CHMeter* meter = add(makeBar(keeper));
    meter->setOff();
    EXPECT_FALSE(meter->isOn());
    EXPECT_EQ(meter->getValue(), 0.1f);
    EXPECT_EQ(meter->getOldValue(), 0.f);
    EXPECT_TRUE(meter->isDirty());
    for (float v : {1.0f, 0.001f}) {
        meter->setValue(v);
        paint(meter);
        EXPECT_EQ(markRow(frame, 50), 100) << v;
        EXPECT_EQ(px(45, 60), opaque(kOffImage));
    }
    meter->setOn();
    EXPECT_TRUE(meter->isOn());
    EXPECT_EQ(meter->getValue(), 0.f);
    EXPECT_EQ(meter->getOldValue(), 0.1f);
    EXPECT_TRUE(meter->isDirty());
    frame->idle();
    offscreen::render(frame);
    EXPECT_EQ(px(45, 60), opaque(kOnImage));
    for (const char* name : {"CHMeter", "CControl", "CView", "CBaseObject"})
        EXPECT_TRUE(meter->isTypeOf(name)) << name;
}

TEST_F(SpareControlsTest, HMeterAndLedHoldNoReferenceAndTheOldVuMeterItsOwn)
{
    auto* image = new CBitmap(kOnId);
    auto* bar = new CHMeter(CRect(0, 0, 10, 10), image, image, CRect(0, 0, 5, 5));
    auto* led = new CLED(CRect(0, 0, 10, 10), image);
    auto* vu = new COldVuMeter(CRect(0, 0, 10, 10), image, CRect(0, 0, 1, 1), image, CPoint(5, 5), 1, 5);
    EXPECT_EQ(image->getNbReference(), 3);
    CBaseObject* copies[] = {bar->newCopy(), led->newCopy(), vu->newCopy()};
    EXPECT_EQ(image->getNbReference(), 5);
    for (CBaseObject* o : copies)
        o->forget();
    bar->forget();
    led->forget();
    vu->forget();
    EXPECT_EQ(image->getNbReference(), 1);
    image->forget();
}

// --- CLED ---

TEST_F(SpareControlsTest, LedIsOnOnlyAboveOneHalf)
{
    auto* led = add(new CLED(CRect(100.7, 100.2, 130, 130), keeper.load(kLedId)));
    EXPECT_EQ(led->getLedRect(), CRect(100, 100, 110, 108)) << "the control's own rectangle clips its first part";
    struct Case
    {
        float value;
        uint32_t colour;
    };
    for (const Case& c : {Case{0.f, kLedOff}, Case{0.5f, kLedOff}, Case{0.51f, kLedOn}, Case{1.f, kLedOn}}) {
        led->setValue(c.value);
        paint(led);
        EXPECT_EQ(px(101, 101), opaque(c.colour)) << c.value;
        EXPECT_EQ(px(109, 107), opaque(c.colour)) << c.value;
        EXPECT_EQ(px(105, 108), opaque(kBackground)) << "half the strip high";
    }
    for (const char* name : {"CLED", "CControl", "CView", "CBaseObject"})
        EXPECT_TRUE(led->isTypeOf(name)) << name;
}

// --- CClickButton ---

TEST_F(SpareControlsTest, ClickButtonStepsThroughItsStatesAndWrapsAround)
{
    auto* button = add(new CClickButton(CRect(200, 20, 208, 30), &listener, 7, keeper.load(kStatesId), 3));
    EXPECT_EQ(button->getMax(), 2.f);
    CPoint where(204, 25);
    const float expected[] = {1, 2, 0, 1};
    float before = 0;
    for (float after : expected) {
        listener.reports.clear();
        button->mouse(nullptr, where, kRButton); // any button counts
        EXPECT_EQ(button->getValue(), after);
        ASSERT_EQ(listener.reports.size(), 2u);
        EXPECT_EQ(listener.reports[0].value, before) << "told before the step";
        EXPECT_EQ(listener.reports[1].value, after) << "and after it";
        EXPECT_EQ(listener.reports[1].tag, 7);
        before = after;
    }
}

TEST_F(SpareControlsTest, ClickButtonShowsTheImageOfItsValue)
{
    auto* button = add(new CClickButton(CRect(200, 20, 208, 30), &listener, 7, keeper.load(kStatesId), 3));
    for (int k : {0, 1, 2}) {
        button->setValue(float(k));
        paint(button);
        // A third of 31 rows, cut to whole pixels: images start at rows 0, 10, 20.
        EXPECT_EQ(px(200, 20), opaque(state(k))) << k;
        EXPECT_EQ(px(207, 29), opaque(state(k))) << k;
    }
}

TEST_F(SpareControlsTest, ClickButtonDrawsItselfIntoTheClickContext)
{
    auto* button = add(new CClickButton(CRect(200, 20, 208, 30), nullptr, 7, keeper.load(kStatesId), 3));
    offscreen::render(frame);
    auto* context = new CDrawContext(frame->getBackBuffer());
    CPoint where(204, 25);
    button->mouse(context, where, kLButton);
    context->forget();
    EXPECT_EQ(px(203, 24), opaque(state(1))) << "drawn at the click, before any redraw";
}

TEST_F(SpareControlsTest, ClickButtonIgnoresTheFrameAndADisabledMouse)
{
    auto* button = add(new CClickButton(CRect(200, 20, 208, 30), &listener, 7, keeper.load(kStatesId), 3));
    offscreen::click(frame, CPoint(204, 25));
    EXPECT_EQ(button->getValue(), 0.f) << "the toolkit never calls the old-style handler";
    button->setMouseEnabled(false);
    CPoint where(204, 25);
    button->mouse(nullptr, where, kLButton);
    EXPECT_EQ(button->getValue(), 0.f);
    EXPECT_TRUE(listener.reports.empty());
}

TEST_F(SpareControlsTest, ClickButtonOfOneStateOrNoneStaysAtZero)
{
    for (int states : {1, 0, -3}) {
        auto* button = new CClickButton(CRect(0, 0, 8, 10), &listener, 1, nullptr, states);
        EXPECT_EQ(button->getStates(), 1);
        CPoint where(4, 4);
        button->mouse(nullptr, where, kLButton);
        EXPECT_EQ(button->getValue(), 0.f) << states;
        EXPECT_TRUE(button->isTypeOf("CClickButton"));
        button->forget();
    }
}

// --- drawText ---

class TextView : public CView
{
public:
    TextView(const CRect& r, const CFontDesc* f, CHoriTxtAlign a, CColor c) : CView(r), font(f), align(a), colour(c) {}
    void draw(CDrawContext* context) override
    {
        context->setFont(kNormalFont, 20, kBoldFace); // what the text must not keep
        drawText(context, size, font, align, colour, "Hi");
        setDirty(false);
    }
    const CFontDesc* font;
    CHoriTxtAlign align;
    CColor colour;
};

struct Ink
{
    int count = 0, left = 1 << 20, right = -1, top = 1 << 20, bottom = -1;
    bool allInColour = true;
};

Ink inkIn(CFrame* frame, const CRect& r, CColor colour)
{
    Ink ink;
    for (int y = int(r.top); y < int(r.bottom); ++y)
        for (int x = int(r.left); x < int(r.right); ++x) {
            const Rgb p = rgbAt(frame, x, y);
            if (p.r == 0x10 && p.g == 0x20 && p.b == 0x30)
                continue;
            ++ink.count;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.top = std::min(ink.top, y);
            ink.bottom = std::max(ink.bottom, y);
            // Blended with the background, a red text moves red far more
            // than green or blue, and upwards.
            const int dr = p.r - 0x10, dg = p.g - 0x20, db = p.b - 0x30;
            if (colour.red > colour.blue && !(dr > 0 && dr >= 4 * std::abs(dg) && dr >= 4 * std::abs(db)))
                ink.allInColour = false;
        }
    return ink;
}

TEST_F(SpareControlsTest, DrawTextUsesTheFontAtItsOwnSizePlainInTheColourAndAlignment)
{
    if (!kNormalFont->getFontFace())
        GTEST_SKIP() << "no font installed";
    const CColor red{240, 40, 40, 255};
    const CRect left(0, 0, 100, 20), right(0, 30, 100, 50), small(0, 60, 100, 80), bold(0, 90, 100, 110);
    CFontDesc boldSmall("Helvetica", 9, kBoldFace);
    add(new TextView(left, kNormalFont, kLeftText, red));
    add(new TextView(right, kNormalFont, kRightText, red));
    add(new TextView(small, kNormalFontVerySmall, kLeftText, red));
    add(new TextView(bold, &boldSmall, kLeftText, red));
    offscreen::render(frame);
    const Ink l = inkIn(frame, left, red), r = inkIn(frame, right, red), s = inkIn(frame, small, red),
              b = inkIn(frame, bold, red);
    ASSERT_GT(l.count, 10);
    EXPECT_TRUE(l.allInColour);
    EXPECT_LT(l.left, 4);
    EXPECT_GT(r.right, 95);
    EXPECT_NEAR(r.right - r.left, l.right - l.left, 1) << "the same text";
    EXPECT_LT(s.bottom - s.top, l.bottom - l.top) << "9 px is smaller than 12 px";
    EXPECT_EQ(b.count, s.count) << "the style is always plain";
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 100; ++x)
            ASSERT_EQ(px(x, y + 90), px(x, y + 60)) << x << "," << y;
}

} // namespace
