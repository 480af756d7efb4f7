#include "test_support.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <limits>

using namespace VSTGUI;
using namespace testing_support;

namespace {

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

class DrawingTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerStrip(9101, 10, 10, {kRed, kGreen, kBlue});
        registerStrip(9102, 10, 10, {kWhite});
        frame = makeFrame(40, 40, kBlackCColor);
    }
    void TearDown() override
    {
        frame->close();
        unregisterResource(9101);
        unregisterResource(9102);
    }
    CFrame* frame = nullptr;
};

// Shows one image of a strip, chosen by a number that tests change.
class StripView : public CView
{
public:
    StripView(const CRect& r, int32_t id) : CView(r)
    {
        auto* bitmap = new CBitmap(id);
        setBackground(bitmap);
        bitmap->forget();
    }
    void draw(CDrawContext* context) override
    {
        pBackground->draw(context, size, CPoint(0, image * 10));
        setDirty(false);
    }
    int image = 0;
};

TEST_F(DrawingTest, BackgroundAndSourceOffsetsPickTheImage)
{
    auto* a = new StripView(CRect(0, 0, 10, 10), 9101);
    auto* b = new StripView(CRect(10, 0, 20, 10), 9101);
    b->image = 2;
    frame->addView(a);
    frame->addView(b);
    offscreen::render(frame);
    EXPECT_EQ(offscreen::pixel(frame, 5, 5), opaque(kRed));
    EXPECT_EQ(offscreen::pixel(frame, 15, 5), opaque(kBlue));
    EXPECT_EQ(offscreen::pixel(frame, 30, 30), opaque(0x000000));
}

TEST_F(DrawingTest, LaterViewsLieOverEarlierOnes)
{
    frame->addView(new StripView(CRect(0, 0, 10, 10), 9101));
    frame->addView(new StripView(CRect(5, 0, 15, 10), 9102));
    offscreen::render(frame);
    EXPECT_EQ(offscreen::pixel(frame, 2, 2), opaque(kRed));
    EXPECT_EQ(offscreen::pixel(frame, 7, 2), opaque(kWhite));
}

TEST_F(DrawingTest, PaintingStaysInsideTheDamage)
{
    auto* a = new StripView(CRect(0, 0, 10, 10), 9101);
    frame->addView(a);
    offscreen::render(frame);
    a->image = 1;
    frame->invalidRect(CRect(0, 0, 5, 10)); // only the left half is repainted
    EXPECT_EQ(offscreen::render(frame), CRect(0, 0, 5, 10));
    EXPECT_EQ(offscreen::pixel(frame, 2, 5), opaque(kGreen));
    EXPECT_EQ(offscreen::pixel(frame, 7, 5), opaque(kRed));
}

TEST_F(DrawingTest, IdleInvalidatesOnlyDirtyViews)
{
    auto* a = new StripView(CRect(0, 0, 10, 10), 9101);
    auto* b = new StripView(CRect(20, 0, 30, 10), 9101);
    frame->addView(a);
    frame->addView(b);
    offscreen::render(frame);
    EXPECT_FALSE(frame->idle());
    a->image = 1;
    b->image = 1;
    a->setDirty(true);
    EXPECT_TRUE(frame->idle());
    EXPECT_EQ(offscreen::render(frame), CRect(0, 0, 10, 10));
    EXPECT_EQ(offscreen::pixel(frame, 5, 5), opaque(kGreen));
    EXPECT_EQ(offscreen::pixel(frame, 25, 5), opaque(kRed)) << "not dirty, not repainted";
}

TEST_F(DrawingTest, DirtyFrameRepaintsWhole)
{
    frame->addView(new StripView(CRect(0, 0, 10, 10), 9101));
    offscreen::render(frame);
    frame->setDirty(true);
    frame->idle();
    EXPECT_EQ(offscreen::render(frame), CRect(0, 0, 40, 40));
}

TEST_F(DrawingTest, ViewsAreClippedToTheirOwnRectangle)
{
    // A view that draws far beyond its rectangle only shows inside it.
    class Sprawling : public CView
    {
    public:
        using CView::CView;
        void draw(CDrawContext* context) override
        {
            context->setFillColor(kWhiteCColor);
            context->drawRect(CRect(0, 0, 40, 40), kDrawFilled);
        }
    };
    frame->addView(new Sprawling(CRect(10, 10, 20, 20)));
    offscreen::render(frame);
    EXPECT_EQ(offscreen::pixel(frame, 15, 15), opaque(kWhite));
    EXPECT_EQ(offscreen::pixel(frame, 5, 5), opaque(0));
    EXPECT_EQ(offscreen::pixel(frame, 25, 25), opaque(0));
}

TEST_F(DrawingTest, BitmapAlphaBlends)
{
    class HalfAlpha : public CView
    {
    public:
        HalfAlpha(const CRect& r, CBitmap* b) : CView(r) { setBackground(b); }
        void draw(CDrawContext* context) override { pBackground->draw(context, size, CPoint(0, 0), 0.5f); }
    };
    auto* bitmap = new CBitmap(9102);
    frame->addView(new HalfAlpha(CRect(0, 0, 10, 10), bitmap));
    bitmap->forget();
    offscreen::render(frame);
    const uint32_t p = offscreen::pixel(frame, 5, 5);
    EXPECT_NEAR(static_cast<int>((p >> 16) & 0xFF), 128, 1);
}

TEST_F(DrawingTest, NonFiniteCoordinatesAndOddTextLeaveTheContextUsable)
{
    class Hostile : public CView
    {
    public:
        using CView::CView;
        void draw(CDrawContext* context) override
        {
            const double nan = std::numeric_limits<double>::quiet_NaN();
            const double inf = std::numeric_limits<double>::infinity();
            context->drawRect(CRect(nan, 0, 10, 10), kDrawFilled);
            context->drawLine(CPoint(0, inf), CPoint(1e300, 5));
            context->setClipRect(CRect(-inf, 0, inf, nan));
            context->setLineWidth(nan);
            context->setFont(kNormalFont, nan);
            const char bytes[] = {'\x80', '\xdb', '\xff', '\x01', 'A', 0};
            context->drawString(bytes, CRect(0, 0, 40, 20));
            context->drawString(bytes, CRect(nan, 0, 40, 20));
            auto* offscreenContext = COffscreenContext::create(nullptr, nan, 10);
            EXPECT_EQ(offscreenContext, nullptr);
            status = cairo_status(context->getCairo());
        }
        cairo_status_t status = CAIRO_STATUS_NULL_POINTER;
    };
    auto* view = new Hostile(CRect(0, 0, 40, 40));
    frame->addView(view);
    offscreen::render(frame);
    EXPECT_EQ(view->status, CAIRO_STATUS_SUCCESS);
}

TEST_F(DrawingTest, OffscreenContextCopiesARegion)
{
    class ViaOffscreen : public CView
    {
    public:
        using CView::CView;
        void draw(CDrawContext* context) override
        {
            COffscreenContext* off = COffscreenContext::create(getFrame(), 40, 40);
            off->beginDraw();
            off->setFillColor(CColor{0, 0, 255, 255});
            off->drawRect(CRect(0, 0, 40, 40), kDrawFilled);
            off->endDraw();
            off->copyFrom(context, CRect(10, 10, 20, 20), CPoint(10, 10));
            off->forget();
        }
    };
    frame->addView(new ViaOffscreen(CRect(0, 0, 40, 40)));
    offscreen::render(frame);
    EXPECT_EQ(offscreen::pixel(frame, 15, 15), opaque(kBlue));
    EXPECT_EQ(offscreen::pixel(frame, 5, 5), opaque(0));
}

TEST_F(DrawingTest, ClearedPixelsOfAReusedOffscreenLetTheBackgroundThrough)
{
    class Reused : public CView
    {
    public:
        using CView::CView;
        void draw(CDrawContext* context) override
        {
            off->setFillColor(CColor{0, 0, 255, 255});
            off->drawRect(CRect(0, 0, 40, 40), kDrawFilled);
            off->clearRect(CRect(5, 5, 15, 15));
            // Only what lies inside the clip is cleared.
            off->setClipRect(CRect(20, 20, 30, 30));
            off->clearRect(CRect(25, 0, 40, 40));
            off->resetClipRect();
            off->clearRect(CRect(1, 1, 1, 9)); // empty: nothing
            off->endDraw();
            off->copyFrom(context, CRect(0, 0, 40, 40), CPoint(0, 0));
        }
        COffscreenContext* off = COffscreenContext::create(nullptr, 40, 40);
    };
    auto* view = new Reused(CRect(0, 0, 40, 40));
    frame->addView(view);
    offscreen::render(frame);
    EXPECT_EQ(offscreen::pixel(frame, 5, 5), opaque(0));
    EXPECT_EQ(offscreen::pixel(frame, 14, 14), opaque(0));
    EXPECT_EQ(offscreen::pixel(frame, 15, 15), opaque(kBlue));
    EXPECT_EQ(offscreen::pixel(frame, 4, 10), opaque(kBlue));
    EXPECT_EQ(offscreen::pixel(frame, 1, 5), opaque(kBlue));
    EXPECT_EQ(offscreen::pixel(frame, 27, 25), opaque(0));
    EXPECT_EQ(offscreen::pixel(frame, 27, 35), opaque(kBlue)) << "outside the clip";
    EXPECT_EQ(offscreen::pixel(frame, 35, 25), opaque(kBlue)) << "outside the clip";
    view->off->forget();
}

TEST_F(DrawingTest, TextIsDrawnInTheFontColour)
{
    class Label : public CView
    {
    public:
        using CView::CView;
        void draw(CDrawContext* context) override
        {
            context->setFont(kNormalFont);
            context->setFontColor(kWhiteCColor);
            context->drawString("HHHH", size, kCenterText);
        }
    };
    frame->addView(new Label(CRect(0, 0, 40, 20)));
    offscreen::render(frame);
    int lit = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            lit += offscreen::pixel(frame, x, y) != opaque(0);
    EXPECT_GT(lit, 20);
    int below = 0;
    for (int y = 20; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            below += offscreen::pixel(frame, x, y) != opaque(0);
    EXPECT_EQ(below, 0);
}

TEST_F(DrawingTest, PngOutputIsWritten)
{
    frame->addView(new StripView(CRect(0, 0, 10, 10), 9101));
    const std::string path = ::testing::TempDir() + "/frame.png";
    ASSERT_TRUE(offscreen::writePng(frame, path.c_str()));
    cairo_surface_t* image = cairo_image_surface_create_from_png(path.c_str());
    EXPECT_EQ(cairo_image_surface_get_width(image), 40);
    cairo_surface_destroy(image);
}

TEST(FontTest, HelveticaResolvesAtTheEditorSizes)
{
    EXPECT_EQ(kNormalFont->getSize(), 12);
    EXPECT_EQ(kNormalFontVerySmall->getSize(), 9);
    EXPECT_EQ(kNormalFont->getName(), "Helvetica");
    if (!kNormalFont->getFontFace())
        GTEST_SKIP() << "no font installed";
    EXPECT_EQ(kNormalFont->getFontFace(), kNormalFontVerySmall->getFontFace());
}

TEST(MacRomanTest, DecodesEveryByteToUtf8)
{
    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"Preset 1", "Preset 1"},      {"\x80", "\xC3\x84"},          {"\xDB", "\xE2\x82\xAC"},
        {"\xF0", "\xEF\xA3\xBF"},      {"\xA5", "\xE2\x80\xA2"},      {"\xCA", "\xC2\xA0"},
        {"\xFF", "\xCB\x87"},          {"ab\0cd", "ab"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(macRomanToUtf8(c.in), c.out) << c.in;
    EXPECT_EQ(unicodeToMacRoman('A'), 'A');
    EXPECT_EQ(unicodeToMacRoman(0x00C4), 0x80);
    EXPECT_EQ(unicodeToMacRoman(0x20AC), 0xDB);
    EXPECT_EQ(unicodeToMacRoman(0x4E00), -1);
    for (int byte = 1; byte < 256; ++byte) {
        const char in[2] = {static_cast<char>(byte), 0};
        EXPECT_FALSE(macRomanToUtf8(in).empty()) << byte;
    }
}

} // namespace
