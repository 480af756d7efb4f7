#include "controls_support.h"

#include <CAbout.h>
#include <CQEBOnOffButton.h>
#include <CSplashScreenMyView.h>
#include <MyFrame.h>

#include <gtest/gtest.h>

using namespace VSTGUI;
using namespace testing_support;

namespace {

constexpr int32_t kAboutId = 13143;
constexpr int32_t kButtonId = 13129;
constexpr uint32_t kPaper = 0xE8E0D0, kBackground = 0x405060;
const CPoint kHotArea(200, 380);
const CPoint kVersionPoint(316, 105);

// A pixel dark enough to be the version text on the light about bitmap.
bool dark(uint32_t p)
{
    const uint32_t r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
    return r + g + b < 3 * 0x80;
}

class AboutTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerStrip(kAboutId, 420, 130, {kPaper});
        registerStrip(kButtonId, 37, 20, {0x101010, 0x202020});
        frame = new MyFrame(CRect(0, 0, 440, 420), nullptr, &editor);
        frame->setBackgroundColor(CColor{0x40, 0x50, 0x60, 255});
        CBitmap* about = keeper.load(kAboutId);
        under = new CQEBOnOffButton(CRect(52, 60, 89, 80), &listener, 0, keeper.load(kButtonId), 0);
        outside = new CQEBOnOffButton(CRect(52, 324, 89, 344), &listener, 10, keeper.load(kButtonId), 0);
        box = new CAbout(CRect(131, 374, 312, 391), &listener, 29, about,
                         CRect(0, 0, about->getWidth(), about->getHeight()), CPoint(0, 0), kVersionPoint);
        frame->addView(under);
        frame->addView(outside);
        frame->addView(box);
        childCount = frame->getNbViews();
    }
    void TearDown() override
    {
        frame->close();
        unregisterResource(kAboutId);
        unregisterResource(kButtonId);
    }
    void paint()
    {
        frame->idle();
        offscreen::render(frame);
    }
    int darkPixels(int left, int top, int width, int height)
    {
        int n = 0;
        for (int y = top; y < top + height; ++y)
            for (int x = left; x < left + width; ++x)
                n += dark(offscreen::pixel(frame, x, y));
        return n;
    }

    KnobModeEditor editor;
    OrderListener listener;
    BitmapKeeper keeper;
    MyFrame* frame = nullptr;
    CQEBOnOffButton* under = nullptr;
    CQEBOnOffButton* outside = nullptr;
    CAbout* box = nullptr;
    int32_t childCount = 0;
};

TEST_F(AboutTest, FirstClickShowsTheViewWithTheVersionAtItsPoint)
{
    paint();
    EXPECT_EQ(offscreen::pixel(frame, 200, 380), opaque(kBackground)) << "the hot area draws nothing";
    EXPECT_EQ(offscreen::click(frame, kHotArea), kMouseEventHandled);
    EXPECT_FLOAT_EQ(box->getValue(), 1.f);
    CView* view = frame->getModalView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isTypeOf("CSplashScreenMyView"));
    EXPECT_EQ(view->getViewSize(), CRect(0, 0, 420, 130)) << "the bitmap at the editor's top-left corner";
    EXPECT_EQ(frame->getNbViews(), childCount + 1);
    EXPECT_EQ(frame->getView(childCount), view) << "added last, drawn over the others";
    EXPECT_EQ(frame->getModal(), nullptr) << "the frame's own slot stays empty";

    paint();
    EXPECT_EQ(offscreen::pixel(frame, 70, 70), opaque(kPaper)) << "over the button under it";
    EXPECT_EQ(offscreen::pixel(frame, 5, 5), opaque(kPaper));
    EXPECT_GT(darkPixels(316, 105, 60, 15), 20) << "\"v. 2.1.0\" at (316, 105)";
    EXPECT_EQ(darkPixels(316, 90, 100, 14), 0) << "nothing above the text's box";
    EXPECT_EQ(darkPixels(200, 105, 110, 15), 0) << "nothing left of its point";
    EXPECT_EQ(darkPixels(0, 0, 420, 100), 0);
    EXPECT_EQ(offscreen::pixel(frame, 430, 5), opaque(kBackground)) << "beside the view the editor shows";
}

TEST_F(AboutTest, WhileShownPressesReachNoControlAndARightClickLeavesItOpen)
{
    offscreen::click(frame, kHotArea);
    CView* view = frame->getModalView();
    listener.events.clear();
    for (CPoint p : {CPoint(70, 334), kHotArea, CPoint(430, 10)})
        EXPECT_EQ(offscreen::click(frame, p), kMouseEventNotHandled) << p.x << "," << p.y;
    EXPECT_FLOAT_EQ(outside->getValue(), 0.f);
    EXPECT_EQ(offscreen::click(frame, CPoint(70, 70), kRButton), kMouseEventNotHandled);
    EXPECT_EQ(frame->getModalView(), view);
    EXPECT_FLOAT_EQ(box->getValue(), 1.f);
    EXPECT_FLOAT_EQ(under->getValue(), 0.f) << "the button under the view saw nothing";
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(AboutTest, ClickOnTheViewClosesItAndTheNextClickOpensAFreshOne)
{
    offscreen::click(frame, kHotArea);
    paint();
    EXPECT_FALSE(frame->isDirty());
    // The view releases itself inside its own handler; under ASan any touch of
    // it afterwards, or a leak, fails the run.
    EXPECT_EQ(offscreen::press(frame, CPoint(70, 70)), kMouseEventHandled);
    EXPECT_EQ(frame->getModalView(), nullptr);
    EXPECT_FLOAT_EQ(box->getValue(), 0.f);
    EXPECT_TRUE(frame->isDirty()) << "the whole editor is drawn again";
    EXPECT_EQ(frame->getNbViews(), childCount);
    offscreen::release(frame, CPoint(70, 70));
    EXPECT_FLOAT_EQ(under->getValue(), 0.f) << "the closing click reaches no control under it";
    paint();
    for (CPoint q : {CPoint(5, 5), CPoint(330, 110), CPoint(419, 129)})
        EXPECT_EQ(offscreen::pixel(frame, static_cast<int>(q.x), static_cast<int>(q.y)), opaque(kBackground));

    offscreen::click(frame, kHotArea);
    ASSERT_NE(frame->getModalView(), nullptr);
    EXPECT_FLOAT_EQ(box->getValue(), 1.f);
    paint();
    EXPECT_GT(darkPixels(316, 105, 60, 15), 20);
    offscreen::click(frame, CPoint(400, 120)); // anywhere on it
    EXPECT_EQ(frame->getModalView(), nullptr);
}

TEST_F(AboutTest, RightClickOnTheHotAreaChangesNothing)
{
    EXPECT_EQ(offscreen::click(frame, kHotArea, kRButton), kMouseEventNotHandled);
    CPoint p = kHotArea;
    EXPECT_EQ(box->onMouseDown(p, kRButton), kMouseEventNotHandled);
    EXPECT_EQ(frame->getModalView(), nullptr);
    EXPECT_FLOAT_EQ(box->getValue(), 0.f);
}

TEST_F(AboutTest, FrameClosedWhileShownReleasesTheView)
{
    offscreen::click(frame, kHotArea);
    ASSERT_NE(frame->getModalView(), nullptr);
    // TearDown closes the frame with the view up: the frame releases it (a leak would fail under ASan).
}

TEST_F(AboutTest, BoxThatCannotShowItsViewStaysHidden)
{
    auto* other = new CQEBOnOffButton(CRect(0, 0, 10, 10), nullptr, 1, nullptr, 0);
    ASSERT_TRUE(frame->setModalView(other));
    CPoint p = kHotArea;
    EXPECT_EQ(box->onMouseDown(p, kLButton), kMouseEventHandled);
    EXPECT_FLOAT_EQ(box->getValue(), 0.f) << "a value of 1 would hold the meters still with no view shown";
    EXPECT_EQ(frame->getModalView(), other);

    auto* loose = new CAbout(CRect(0, 0, 10, 10), nullptr, 29, nullptr, CRect(0, 0, 10, 10), CPoint(0, 0), kVersionPoint);
    EXPECT_EQ(loose->onMouseDown(p, kLButton), kMouseEventHandled);
    EXPECT_FLOAT_EQ(loose->getValue(), 0.f) << "no frame, no view";
    loose->forget();
}

TEST_F(AboutTest, AViewShownNowhereIsNotReleasedByItsClick)
{
    auto* view = new CSplashScreenMyView(CRect(0, 0, 10, 10), box, kVersionPoint);
    EXPECT_EQ(view->getBackground(), box->getBackground()) << "the about bitmap";
    EXPECT_EQ(view->getTag(), 0);
    EXPECT_EQ(view->getListener(), nullptr);
    CPoint p(5, 5);
    EXPECT_EQ(view->onMouseDown(p, kRButton), kMouseEventNotHandled);
    EXPECT_EQ(view->onMouseDown(p, kLButton), kMouseEventHandled);
    EXPECT_EQ(view->getNbReference(), 1);
    auto* copy = static_cast<CSplashScreenMyView*>(view->newCopy());
    for (const char* name : {"CSplashScreenMyView", "CControl", "CView", "CBaseObject"})
        EXPECT_TRUE(copy->isTypeOf(name)) << name;
    copy->forget();
    view->forget();
}

} // namespace
