/*
 * Checks which view receives each mouse, wheel and key event that goes through a frame. Probe
 * views write what they get into one shared log, and the tests compare that log with the exact
 * expected sequence, so order matters as much as content. The offscreen helpers drive the frame as
 * a window would. Other views remove themselves or close the frame from inside a press, to show
 * that delivery survives the loss of its target.
 */
#include "test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace VSTGUI;
using namespace testing_support;

namespace {

// Logs every event it receives and answers presses with a chosen result.
class ProbeView : public CView
{
public:
    // The log is held by reference and shared between views, which is what puts their events in
    // one order. It must outlive them.
    ProbeView(const CRect& r, std::string n, std::vector<std::string>& log, CMouseEventResult answer)
        : CView(r), name(std::move(n)), events(log), downAnswer(answer)
    {
    }
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState&) override
    {
        record("down", where);
        where.offset(1000, 1000); // a handler may scribble on its point
        return downAnswer;
    }
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState&) override
    {
        record("up", where);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState&) override
    {
        record("moved", where);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseEntered(CPoint& where, const CButtonState&) override
    {
        record("entered", where);
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseExited(CPoint& where, const CButtonState&) override
    {
        record("exited", where);
        return kMouseEventHandled;
    }
    bool onWheel(const CPoint& where, const CMouseWheelAxis&, const float&, const CButtonState&) override
    {
        record("wheel", where);
        return true;
    }
    int32_t onKeyDown(VstKeyCode& key) override
    {
        // The character is logged as a number, so 'x' appears as 120.
        events.push_back(name + " key " + std::to_string(key.character));
        return 1;
    }

private:
    void record(const char* what, const CPoint& p)
    {
        // Coordinates are cut to whole numbers to keep the expected strings simple.
        events.push_back(name + " " + what + " " + std::to_string(static_cast<int>(p.x)) + "," +
                         std::to_string(static_cast<int>(p.y)));
    }
    std::string name;
    std::vector<std::string>& events;
    CMouseEventResult downAnswer;
};

class RoutingTest : public ::testing::Test
{
protected:
    void SetUp() override { frame = makeFrame(100, 100); }
    // Closing the frame frees the views still in it while the log, a member of the fixture, still
    // exists.
    void TearDown() override { frame->close(); }

    ProbeView* add(const CRect& r, const char* name, CMouseEventResult answer)
    {
        // The frame takes over the new view's only reference, so the returned pointer is borrowed
        // and ends with the frame.
        auto* view = new ProbeView(r, name, log, answer);
        frame->addView(view);
        return view;
    }

    CFrame* frame = nullptr;
    std::vector<std::string> log;
};

// The press enters a before pressing it. The drag to 70,10 lies over b but still goes to a, and so
// does the release. Only after the release is the hover worked out again, giving a's exit and b's
// entry at 80,10.
TEST_F(RoutingTest, HandledPressCapturesMovesAndReleaseEvenOutside)
{
    add(CRect(0, 0, 50, 50), "a", kMouseEventHandled);
    add(CRect(50, 0, 100, 50), "b", kMouseEventHandled);
    offscreen::press(frame, CPoint(10, 10));
    offscreen::move(frame, CPoint(70, 10), kLButton);
    offscreen::release(frame, CPoint(80, 10));
    EXPECT_EQ(log, (std::vector<std::string>{"a entered 10,10", "a down 10,10", "a moved 70,10",
                                             "a up 80,10", "a exited 80,10", "b entered 80,10"}));
}

// With this answer a hears nothing of the release. The drag to 60,10 still updates the hover, so a
// is exited and b entered, but b gets no "moved".
TEST_F(RoutingTest, AnswerThreeCapturesNothing)
{
    add(CRect(0, 0, 50, 50), "a", kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    add(CRect(50, 0, 100, 50), "b", kMouseEventHandled);
    offscreen::press(frame, CPoint(10, 10));
    offscreen::release(frame, CPoint(10, 10));
    offscreen::move(frame, CPoint(60, 10), kLButton); // a drag nobody captured reaches nobody
    EXPECT_EQ(log, (std::vector<std::string>{"a entered 10,10", "a down 10,10", "a exited 60,10",
                                             "b entered 60,10"}));
}

// The view added last lies on top and is asked first. Since it declines, the press goes on to the
// one below, which takes it and so gets the release. The hover stays with the top view, hence no
// "entered" for the lower one.
TEST_F(RoutingTest, AnswerTwoPassesThePressToTheViewBelow)
{
    add(CRect(0, 0, 50, 50), "below", kMouseEventHandled);
    add(CRect(0, 0, 50, 50), "above", kMouseEventNotHandled);
    offscreen::press(frame, CPoint(5, 6));
    offscreen::release(frame, CPoint(5, 6));
    EXPECT_EQ(log, (std::vector<std::string>{"above entered 5,6", "above down 5,6", "below down 5,6",
                                             "below up 5,6"}));
}

// The top probe shifts its point by 1000 in each direction. If the point were shared, the lower
// one would log 1007,1008.
TEST_F(RoutingTest, EachHandlerGetsItsOwnCopyOfThePoint)
{
    add(CRect(0, 0, 50, 50), "below", kMouseEventNotHandled);
    add(CRect(0, 0, 50, 50), "above", kMouseEventNotHandled);
    CPoint where(7, 8);
    // Called on the frame itself, so the test can check that the caller's own point is unchanged
    // too.
    frame->onMouseDown(where, kLButton);
    EXPECT_EQ(where, CPoint(7, 8));
    EXPECT_EQ(log, (std::vector<std::string>{"above entered 7,8", "above down 7,8", "below down 7,8"}));
}

// The first move gives both "entered" and "moved", the second only "moved", and the one to 90,90
// leaves a for an empty area. The final exit logs nothing because no view is hovered any more.
TEST_F(RoutingTest, HoverEntersAndExitsWithButtonlessMoves)
{
    add(CRect(0, 0, 50, 50), "a", kMouseEventHandled);
    offscreen::move(frame, CPoint(10, 10));
    offscreen::move(frame, CPoint(20, 10));
    offscreen::move(frame, CPoint(90, 90));
    CPoint out(200, 200);
    frame->onMouseExited(out, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"a entered 10,10", "a moved 10,10", "a moved 20,10",
                                             "a exited 90,90"}));
}

// Here the view is still hovered when the pointer leaves the window, so it gets the exit with the
// outside point, -1,10.
TEST_F(RoutingTest, LeavingTheWindowExitsTheHoveredView)
{
    add(CRect(0, 0, 50, 50), "a", kMouseEventHandled);
    offscreen::move(frame, CPoint(10, 10));
    CPoint out(-1, 10);
    frame->onMouseExited(out, 0);
    EXPECT_EQ(log.back(), "a exited -1,10");
    EXPECT_EQ(frame->getMouseOverView(), nullptr);
}

// The view under the modal one covers the whole frame, yet never appears in the log. Presses and
// wheel steps outside the modal rectangle are dropped instead of falling through.
TEST_F(RoutingTest, PlatformModalViewTakesEveryEventAndNothingElseDoes)
{
    add(CRect(0, 0, 100, 100), "under", kMouseEventHandled);
    auto* modal = new ProbeView(CRect(20, 20, 60, 60), "modal", log, kMouseEventHandled);
    ASSERT_TRUE(frame->setModalView(modal));
    offscreen::press(frame, CPoint(5, 5)); // outside the modal view: nobody
    offscreen::press(frame, CPoint(30, 30));
    offscreen::release(frame, CPoint(30, 30));
    EXPECT_TRUE(offscreen::wheel(frame, CPoint(30, 30), 1));
    EXPECT_FALSE(offscreen::wheel(frame, CPoint(5, 5), 1));
    EXPECT_EQ(log, (std::vector<std::string>{"modal entered 30,30", "modal down 30,30", "modal up 30,30",
                                             "modal wheel 30,30"}));
    ASSERT_TRUE(frame->setModalView(nullptr));
    EXPECT_EQ(frame->getModalView(), nullptr);
    EXPECT_FALSE(modal->isAttached()) << "removed, not released";
    // Clearing the modal view detaches it but leaves its reference with the test, which has to
    // release it.
    modal->forget();
}

TEST_F(RoutingTest, SecondModalViewIsRefused)
{
    auto* first = new ProbeView(CRect(0, 0, 10, 10), "first", log, kMouseEventHandled);
    auto* second = new ProbeView(CRect(0, 0, 10, 10), "second", log, kMouseEventHandled);
    ASSERT_TRUE(frame->setModalView(first));
    EXPECT_FALSE(frame->setModalView(second));
    // A refused view was not taken over, so the caller still owns it.
    second->forget();
}

// Without a focus view a key returns -1; with one, the probe's own answer of 1 comes back. The
// last press lands on b, which ends a's focus without giving it to b.
TEST_F(RoutingTest, KeysGoToTheFocusViewOnly)
{
    ProbeView* a = add(CRect(0, 0, 50, 50), "a", kMouseEventHandled);
    add(CRect(50, 0, 100, 50), "b", kMouseEventHandled);
    EXPECT_EQ(offscreen::key(frame, 'x'), -1) << "no focus, nobody takes keys";
    frame->setFocusView(a);
    EXPECT_EQ(offscreen::key(frame, 'x'), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"a key 120"}));
    frame->onKeyboardFocusLost();
    EXPECT_EQ(frame->getFocusView(), a) << "a window losing the keys keeps its focus view for the host's keys";
    offscreen::press(frame, CPoint(60, 10));
    EXPECT_EQ(frame->getFocusView(), nullptr) << "a press elsewhere ends the focus";
}

// Removes and releases itself while the frame is still delivering its press.
class SelfDestroyingView : public CView
{
public:
    using CView::CView;
    CMouseEventResult onMouseDown(CPoint&, const CButtonState&) override
    {
        // Passing true also gives up the parent's reference, so nothing after this call may touch
        // the object's members.
        getParentView()->removeView(this, true);
        return kMouseEventHandled;
    }
};

// The view answers "handled" after removing itself, so the frame could be left with a capture on a
// view that is gone. The drag and release that follow must not reach it.
TEST_F(RoutingTest, ViewMayDestroyItselfInsideItsHandler)
{
    frame->addView(new SelfDestroyingView(CRect(0, 0, 50, 50)));
    EXPECT_EQ(offscreen::press(frame, CPoint(10, 10)), kMouseEventHandled);
    offscreen::move(frame, CPoint(12, 10), kLButton);
    offscreen::release(frame, CPoint(12, 10));
    EXPECT_EQ(frame->getNbViews(), 0);
}

// Shown as the platform modal view; a click takes it down and releases its
// only reference while the frame is still delivering that click.
class ClosingModalView : public CView
{
public:
    using CView::CView;
    CMouseEventResult onMouseDown(CPoint&, const CButtonState& buttons) override
    {
        // Other buttons are declined and change nothing, so the view stays up.
        if (!(buttons & kLButton))
            return kMouseEventNotHandled;
        // Read before the view is taken down, because a detached view has no frame to ask.
        CFrame* frame = getFrame();
        frame->setDirty(true);
        frame->setModalView(nullptr);
        // Clearing the modal view did not release it, so this drops the last reference. Only a
        // constant is returned afterwards.
        forget();
        return kMouseEventHandled;
    }
};

// While the modal view is up, the move and the right click leave no trace in the log. The left
// press closes it, and the drag to 12,10 then enters the view below. That view took no press, so
// it gets neither "moved" nor "up".
TEST_F(RoutingTest, ModalViewMayTakeItselfDownInsideItsHandler)
{
    add(CRect(0, 0, 100, 100), "under", kMouseEventHandled);
    ASSERT_TRUE(frame->setModalView(new ClosingModalView(CRect(0, 0, 50, 50))));
    offscreen::move(frame, CPoint(10, 10));
    EXPECT_EQ(offscreen::press(frame, CPoint(10, 10), kRButton), kMouseEventNotHandled);
    EXPECT_NE(frame->getModalView(), nullptr) << "a right click leaves it open";
    EXPECT_EQ(offscreen::press(frame, CPoint(10, 10)), kMouseEventHandled);
    offscreen::move(frame, CPoint(12, 10), kLButton);
    offscreen::release(frame, CPoint(12, 10));
    EXPECT_EQ(frame->getModalView(), nullptr);
    EXPECT_EQ(frame->getNbViews(), 1);
    EXPECT_EQ(log, (std::vector<std::string>{"under entered 12,10"}));
    offscreen::press(frame, CPoint(10, 10));
    EXPECT_EQ(log.back(), "under down 10,10") << "the views below take clicks again";
}

// Notes the releases of the button that reach it, and its own end.
class NotingFrame : public CFrame
{
public:
    explicit NotingFrame(std::vector<std::string>& log) : CFrame(CRect(0, 0, 100, 100), nullptr, nullptr), log(log)
    {
    }
    // Marks the moment the last reference goes, so the log shows whether the releases came before
    // it.
    ~NotingFrame() override { log.push_back("frame gone"); }
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override
    {
        log.push_back("up");
        return CFrame::onMouseUp(where, buttons);
    }

private:
    std::vector<std::string>& log;
};

// Closes its frame when pressed, as an editor the host closes from inside a
// click does.
class FrameClosingView : public CView
{
public:
    using CView::CView;
    CMouseEventResult onMouseDown(CPoint&, const CButtonState&) override
    {
        // Gives up the frame's reference from inside its own press. Whoever delivers the press
        // must hold another one until the release has been sent.
        getFrame()->close();
        return kMouseEventHandled;
    }
};

// The first press closes the frame, yet a click must still deliver one release and a double click
// two, with the frame's end coming last. Each gesture therefore has to keep the frame alive until
// it is through.
TEST(OffscreenClickTest, APressThatClosesTheFrameLeavesItForTheRelease)
{
    using Gesture = CMouseEventResult (*)(CFrame*, CPoint, CButtonState);
    struct Case
    {
        const char* name;
        Gesture gesture;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"click", offscreen::click, {"up", "frame gone"}},
        {"double click", offscreen::doubleClick, {"up", "up", "frame gone"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh for each case and declared before the frame, whose destructor writes to it.
        std::vector<std::string> log;
        auto* frame = new NotingFrame(log);
        frame->addView(new FrameClosingView(CRect(0, 0, 50, 50)));
        // The frame is not closed afterwards: it is gone once the gesture returns and must not be
        // used again.
        c.gesture(frame, CPoint(10, 10), kLButton);
        EXPECT_EQ(log, c.log);
    }
}

// The box starts at 40,40, so the frame's 50,52 becomes 10,12. The point is relative to the
// container and not to the probe's own corner, which would give 5,7.
TEST_F(RoutingTest, NestedContainerGetsPointsInItsOwnCoordinates)
{
    auto* box = new CViewContainer(CRect(40, 40, 90, 90));
    frame->addView(box);
    box->addView(new ProbeView(CRect(5, 5, 20, 20), "inner", log, kMouseEventHandled));
    offscreen::press(frame, CPoint(50, 52));
    offscreen::release(frame, CPoint(50, 52));
    EXPECT_EQ(log, (std::vector<std::string>{"inner entered 10,12", "inner down 10,12", "inner up 10,12"}));
}

// The hidden and disabled views lie on top of "below", so the press has to pass through both to
// reach it.
TEST_F(RoutingTest, InvisibleAndDisabledViewsAreSkipped)
{
    add(CRect(0, 0, 50, 50), "below", kMouseEventHandled);
    add(CRect(0, 0, 50, 50), "hidden", kMouseEventHandled)->setVisible(false);
    add(CRect(0, 0, 50, 50), "disabled", kMouseEventHandled)->setMouseEnabled(false);
    offscreen::press(frame, CPoint(1, 1));
    EXPECT_EQ(log, (std::vector<std::string>{"below entered 1,1", "below down 1,1"}));
    // Ends the capture before the frame is closed; its log entry is not checked.
    offscreen::release(frame, CPoint(1, 1));
}

} // namespace
