#include "../gui/test_support.h"

#include <MyFrame.h>

#include <CSplashScreen.h>
#include <CButtons.h>

#include <gtest/gtest.h>

using namespace VSTGUI;
using namespace testing_support;

namespace {

constexpr uint32_t kPanel = 0x102030, kControl = 0x405060, kModal = 0x708090;

// Counts what reaches it and answers presses with a chosen result.
class CountingView : public CView
{
public:
    CountingView(const CRect& r, CColor c, CMouseEventResult answer = kMouseEventHandled)
        : CView(r), colour(c), downAnswer(answer)
    {
    }
    void draw(CDrawContext* context) override
    {
        ++draws;
        context->setFillColor(colour);
        context->drawRect(size, kDrawFilled);
        setDirty(false);
    }
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState&) override
    {
        ++downs;
        lastPoint = where;
        return downAnswer;
    }
    CMouseEventResult onMouseUp(CPoint&, const CButtonState&) override
    {
        ++ups;
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    CMouseEventResult onMouseMoved(CPoint&, const CButtonState&) override
    {
        ++moves;
        return kMouseEventNotHandled;
    }
    bool onWheel(const CPoint&, const CMouseWheelAxis&, const float&, const CButtonState&) override
    {
        ++wheels;
        return false;
    }
    CColor colour;
    CMouseEventResult downAnswer;
    int draws = 0, downs = 0, ups = 0, moves = 0, wheels = 0;
    CPoint lastPoint;
};

constexpr CColor rgb(uint32_t c) { return CColor{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 255}; }

class MyFrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = new MyFrame(CRect(0, 0, 100, 80), nullptr, nullptr);
        frame->setBackgroundColor(rgb(kPanel));
        control = new CountingView(CRect(10, 10, 50, 50), rgb(kControl));
        frame->addView(control);
        modal = new CountingView(CRect(40, 40, 60, 60), rgb(kModal), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        offscreen::render(frame);
    }
    void TearDown() override
    {
        frame->makeModal(nullptr);
        frame->close();
        modal->forget();
    }

    MyFrame* frame = nullptr;
    CountingView* control = nullptr;
    CountingView* modal = nullptr;
};

TEST_F(MyFrameTest, EmptySlotRoutesLikeThePlatformFrame)
{
    EXPECT_EQ(frame->getModal(), nullptr);
    EXPECT_EQ(offscreen::press(frame, CPoint(20, 20)), kMouseEventHandled);
    EXPECT_EQ(control->downs, 1);
    offscreen::release(frame, CPoint(20, 20));
    EXPECT_EQ(control->ups, 1);
    EXPECT_FALSE(offscreen::wheel(frame, CPoint(20, 20), 1));
    EXPECT_EQ(control->wheels, 1);
    EXPECT_FALSE(frame->idle());
}

TEST_F(MyFrameTest, EmptySlotLeavesThePlatformModalViewWorking)
{
    auto* about = new CountingView(CRect(0, 0, 30, 30), rgb(kModal));
    ASSERT_TRUE(frame->setModalView(about));
    offscreen::press(frame, CPoint(20, 20));
    EXPECT_EQ(about->downs, 1);
    EXPECT_EQ(control->downs, 0);
    offscreen::release(frame, CPoint(20, 20));
    frame->setModalView(nullptr);
    about->forget();
}

TEST_F(MyFrameTest, FilledSlotTakesEveryEventWithResultsUnchanged)
{
    frame->makeModal(modal);
    EXPECT_EQ(frame->getModal(), modal);
    EXPECT_EQ(offscreen::press(frame, CPoint(20, 20)), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(modal->lastPoint, CPoint(20, 20)) << "the same point, far outside the modal view";
    EXPECT_EQ(offscreen::release(frame, CPoint(20, 20)), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_EQ(offscreen::move(frame, CPoint(90, 5)), kMouseEventNotHandled);
    EXPECT_FALSE(offscreen::wheel(frame, CPoint(20, 20), 1));
    EXPECT_EQ(modal->downs, 1);
    EXPECT_EQ(modal->ups, 1);
    EXPECT_EQ(modal->moves, 1);
    EXPECT_EQ(modal->wheels, 1);
    EXPECT_EQ(control->downs + control->ups + control->moves + control->wheels, 0);
}

TEST_F(MyFrameTest, ModalViewIsDrawnOverEverything)
{
    frame->makeModal(modal);
    EXPECT_FALSE(frame->hasDamage()) << "filling the slot redraws nothing";
    frame->invalid();
    offscreen::render(frame);
    EXPECT_EQ(offscreen::pixel(frame, 45, 45), opaque(kModal));
    EXPECT_EQ(offscreen::pixel(frame, 20, 20), opaque(kControl));
    EXPECT_EQ(offscreen::pixel(frame, 80, 70), opaque(kPanel));
}

TEST_F(MyFrameTest, ModalViewTouchingTheUpdateEdgeIsDrawnOnePixelAwayIsNot)
{
    frame->makeModal(modal);
    auto* context = new CDrawContext(frame->getBackBuffer());
    struct Case
    {
        CRect update;
        int draws;
    };
    const Case cases[] = {
        {CRect(0, 0, 40, 40), 1},  // corner touches (40, 40)
        {CRect(60, 0, 80, 80), 1}, // left edge on the modal's right edge
        {CRect(0, 0, 39, 80), 0},  // one pixel to the left
        {CRect(0, 61, 100, 80), 0}, // one pixel below
        {CRect(45, 45, 50, 50), 1},
    };
    for (const Case& c : cases) {
        modal->draws = 0;
        frame->drawRect(context, c.update);
        EXPECT_EQ(modal->draws, c.draws) << c.update.left << "," << c.update.top;
    }
    context->forget();
}

TEST_F(MyFrameTest, EmptyUpdateRectangleDrawsNothingNotEvenTheModalView)
{
    frame->makeModal(modal);
    auto* context = new CDrawContext(frame->getBackBuffer());
    control->draws = 0;
    for (const CRect& update : {CRect(45, 45, 45, 55), CRect(45, 45, 55, 45), CRect(50, 50, 40, 60)})
        frame->drawRect(context, update);
    frame->drawRect(nullptr, CRect(0, 0, 100, 80));
    EXPECT_EQ(modal->draws, 0);
    EXPECT_EQ(control->draws, 0);
    context->forget();
}

TEST_F(MyFrameTest, DrawingRestoresTheClipAndTheContextCount)
{
    auto* context = new CDrawContext(frame->getBackBuffer());
    context->setClipRect(CRect(5, 5, 70, 70));
    frame->drawRect(context, CRect(0, 0, 30, 30));
    CRect clip;
    EXPECT_EQ(context->getClipRect(clip), CRect(5, 5, 70, 70));
    EXPECT_EQ(context->getNbReference(), 1);
    context->forget();
}

TEST_F(MyFrameTest, IdleRedrawsTheWholeFrameWhileTheSlotIsFilled)
{
    frame->makeModal(modal);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(frame->idle());
        EXPECT_EQ(offscreen::render(frame), CRect(0, 0, 100, 80));
    }
    frame->closeModal();
    offscreen::render(frame);
    EXPECT_FALSE(frame->idle());
    EXPECT_FALSE(frame->hasDamage());
}

TEST_F(MyFrameTest, CloseModalRedrawsEverythingEvenWhenEmpty)
{
    EXPECT_FALSE(frame->hasDamage());
    frame->closeModal();
    EXPECT_EQ(offscreen::render(frame), CRect(0, 0, 100, 80));
}

TEST_F(MyFrameTest, SlotOwnsNothing)
{
    frame->makeModal(modal);
    EXPECT_EQ(modal->getNbReference(), 1);
    EXPECT_FALSE(modal->isAttached());
    EXPECT_EQ(frame->getNbViews(), 1);
}

} // namespace
