#include "controls_support.h"

#include <CAnimKnob3.h>

#include <gtest/gtest.h>

#include <cmath>

using namespace VSTGUI;
using namespace testing_support;

namespace {

constexpr int32_t kStripId = 13171;
constexpr int kFrames = 51;
constexpr int kSide = 40;
constexpr int32_t kTag = 11;
// Frame k of the strip is one colour of its own.
constexpr uint32_t frameColour(int k) { return 0x800011u | (static_cast<uint32_t>(k) << 8); }

// The knob lies at (100, 100)-(140, 140); its centre is (120, 120).
const CPoint kCentre(120, 120);

class AnimKnobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::vector<uint32_t> colours;
        for (int k = 0; k < kFrames; ++k)
            colours.push_back(frameColour(k));
        registerStrip(kStripId, kSide, kSide, colours);
        frame = makeFrame(300, 300, kBlackCColor, &editor);
        CBitmap* strip = keeper.load(kStripId);
        knob = new CAnimKnob3(CRect(100, 100, 100 + kSide, 100 + kSide), &listener, kTag, kFrames,
                              static_cast<int>(strip->getWidth()), static_cast<int>(strip->getHeight()) / kFrames,
                              strip, CPoint(0, 0));
        frame->addView(knob);
    }
    void TearDown() override
    {
        if (frame)
            frame->close();
        unregisterResource(kStripId);
    }
    // Which frame of the strip the knob shows.
    int shownFrame()
    {
        frame->idle();
        offscreen::render(frame);
        const uint32_t p = offscreen::pixel(frame, 120, 120);
        for (int k = 0; k < kFrames; ++k)
            if (p == opaque(frameColour(k)))
                return k;
        return -1;
    }
    void startAt(float value)
    {
        knob->setValue(value);
        shownFrame(); // drawn, so the drawn value is this one
        listener.events.clear();
        editor.begins.clear();
        editor.ends.clear();
    }
    float dragTo(CPoint p, CButtonState buttons = kLButton)
    {
        offscreen::move(frame, p, buttons);
        return knob->getValue();
    }

    KnobModeEditor editor;
    OrderListener listener;
    BitmapKeeper keeper;
    CFrame* frame = nullptr;
    CAnimKnob3* knob = nullptr;
};

TEST_F(AnimKnobTest, ShowsTheNearestFrameInSinglePrecision)
{
    struct Case
    {
        float value;
        int frame;
    };
    const Case cases[] = {{0.f, 0}, {0.0099f, 0}, {0.01f, 1}, {0.5f, 25}, {0.97f, 49}, {0.99f, 50}, {1.f, 50}};
    for (const Case& c : cases) {
        knob->setValue(c.value);
        EXPECT_EQ(shownFrame(), c.frame) << c.value;
    }
}

TEST_F(AnimKnobTest, DrawingWithoutABitmapStillCleansTheKnob)
{
    auto* bare = new CAnimKnob3(CRect(0, 0, 20, 20), &listener, 1, kFrames, 20, 20, nullptr, CPoint(0, 0));
    frame->addView(bare);
    bare->setValue(0.3f);
    EXPECT_TRUE(bare->isDirty());
    shownFrame();
    EXPECT_FALSE(bare->isDirty());
    EXPECT_EQ(offscreen::pixel(frame, 10, 10), opaque(0));
}

TEST_F(AnimKnobTest, OneFrameStripAlwaysShowsItsOnlyFrame)
{
    registerStrip(kStripId + 1, 20, 20, {frameColour(7)});
    auto* single = new CAnimKnob3(CRect(0, 0, 20, 20), &listener, 1, 1, 20, 20, keeper.load(kStripId + 1), CPoint(0, 0));
    frame->addView(single);
    for (float v : {0.f, 0.6f, 1.f}) {
        single->setValue(v);
        frame->idle();
        offscreen::render(frame);
        EXPECT_EQ(offscreen::pixel(frame, 10, 10), opaque(frameColour(7))) << v;
    }
    unregisterResource(kStripId + 1);
}

TEST_F(AnimKnobTest, LinearDragSpansTheRangeInFiveHundredPixels)
{
    startAt(0.5f);
    EXPECT_EQ(offscreen::press(frame, kCentre), kMouseEventHandled);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f) << "a linear press does not move the value";
    EXPECT_FLOAT_EQ(dragTo(kCentre + CPoint(100, -100)), 0.9f);
    EXPECT_EQ(shownFrame(), 45);
    EXPECT_FLOAT_EQ(dragTo(kCentre + CPoint(300, 0)), 1.f);
    // Measured from the press point: the value comes down only within 250 px.
    for (double x : {299., 260., 251., 250.})
        EXPECT_FLOAT_EQ(dragTo(kCentre + CPoint(x, 0)), 1.f) << x;
    EXPECT_NEAR(dragTo(kCentre + CPoint(249, 0)), 0.998f, 1e-6);
    EXPECT_NEAR(dragTo(kCentre + CPoint(-10, 30)), 0.42f, 1e-6) << "left and down lower it";
    EXPECT_FLOAT_EQ(dragTo(kCentre + CPoint(-300, 0)), 0.f);
    offscreen::release(frame, kCentre + CPoint(-300, 0));
    EXPECT_EQ(editor.begins, std::vector<int32_t>{kTag});
    EXPECT_EQ(editor.ends, std::vector<int32_t>{kTag});
}

TEST_F(AnimKnobTest, ShiftMidDragReBasesWithoutAJump)
{
    startAt(0.3f);
    offscreen::press(frame, kCentre);
    EXPECT_NEAR(dragTo(kCentre + CPoint(100, 0)), 0.5f, 1e-6);
    // The step onto the new rate is still counted at the old one: no jump.
    EXPECT_NEAR(dragTo(kCentre + CPoint(101, 0), kLButton | kShift), 0.502f, 1e-6);
    EXPECT_NEAR(dragTo(kCentre + CPoint(176, 0), kLButton | kShift), 0.602f, 1e-6) << "1/750 per pixel";
    EXPECT_NEAR(dragTo(kCentre + CPoint(177, 0)), 0.602f + 1.f / 750, 1e-6);
    EXPECT_NEAR(dragTo(kCentre + CPoint(227, 0)), 0.702f + 1.f / 750, 1e-6) << "1/500 per pixel again";
    offscreen::release(frame, kCentre + CPoint(227, 0));
}

TEST_F(AnimKnobTest, ShiftAtThePressAndSpeedScaleThePixelRange)
{
    startAt(0.2f);
    offscreen::press(frame, kCentre, kLButton | kShift);
    EXPECT_NEAR(dragTo(kCentre + CPoint(75, 0), kLButton | kShift), 0.3f, 1e-6);
    offscreen::release(frame, kCentre, kLButton | kShift);

    knob->setSpeed(2.0);
    startAt(0.2f);
    offscreen::press(frame, kCentre);
    EXPECT_NEAR(dragTo(kCentre + CPoint(0, -100)), 0.3f, 1e-6) << "1000 px for the range";
    offscreen::release(frame, kCentre);
}

TEST_F(AnimKnobTest, CircularDragFollowsTheAngle)
{
    editor.mode = kCircularMode;
    startAt(0.2f);
    offscreen::press(frame, CPoint(120, 100));
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f) << "the press jumps to the pointer: straight up";
    EXPECT_NEAR(dragTo(CPoint(139, 120)), 5.f / 6, 1e-5) << "right";
    EXPECT_NEAR(dragTo(CPoint(120, 101)), 0.5f, 1e-5) << "up";
    EXPECT_NEAR(dragTo(CPoint(101, 120)), 1.f / 6, 1e-5) << "left";
    offscreen::release(frame, CPoint(101, 120));
    EXPECT_EQ(listener.changes().size(), 4u);
}

TEST_F(AnimKnobTest, CircularDragPinsAtTheEndItCameFrom)
{
    editor.mode = kCircularMode;
    struct Case
    {
        const char* what;
        CPoint path[4];
        float pinned;
        CPoint back;
    };
    const Case cases[] = {
        // Lower right is the maximum; crossing the bottom gap to the left keeps
        // it, and so does a jump of more than half the range.
        {"from the maximum", {{139, 139}, {125, 139}, {115, 139}, {101, 120}}, 1.f, {125, 101}},
        // Lower left is the minimum; crossing to the right keeps it.
        {"from the minimum", {{101, 139}, {115, 139}, {125, 139}, {139, 120}}, 0.f, {115, 101}},
    };
    for (const Case& c : cases) {
        startAt(0.5f);
        offscreen::press(frame, c.path[0]);
        EXPECT_FLOAT_EQ(knob->getValue(), c.pinned) << c.what;
        for (int i = 1; i < 4; ++i)
            EXPECT_FLOAT_EQ(dragTo(c.path[i]), c.pinned) << c.what << " step " << i;
        // Back within half the range of the end the value follows again.
        CPoint local = c.back - CPoint(100, 100);
        EXPECT_FLOAT_EQ(dragTo(c.back), knob->valueFromPoint(local)) << c.what;
        EXPECT_NEAR(knob->getValue(), 0.5f, 0.06f) << c.what;
        offscreen::release(frame, c.back);
    }
}

TEST_F(AnimKnobTest, AltSwapsLinearAndCircularForEitherKnobMode)
{
    struct Case
    {
        int32_t mode;
        CButtonState buttons;
        bool circular;
    };
    const Case cases[] = {
        {kLinearMode, kLButton, false},
        {kLinearMode, kLButton | kAlt, true},
        {kCircularMode, kLButton, true},
        {kCircularMode, kLButton | kAlt, false},
        {1, kLButton, true}, // any mode but 2 counts as circular
    };
    for (const Case& c : cases) {
        editor.mode = c.mode;
        startAt(0.2f);
        // Straight up: 0.5 for a circular drag; for a linear one 20 px up from the press.
        offscreen::press(frame, CPoint(120, 100), c.buttons);
        const float after = dragTo(CPoint(120, 80), c.buttons);
        offscreen::release(frame, CPoint(120, 80), c.buttons);
        if (c.circular)
            EXPECT_FLOAT_EQ(after, 0.5f) << c.mode << " " << c.buttons;
        else
            EXPECT_NEAR(after, 0.24f, 1e-6) << c.mode << " " << c.buttons;
    }
}

TEST_F(AnimKnobTest, ControlClickSetsTheDefaultAndTellsOnlyOnAChange)
{
    knob->setDefaultValue(0.7f);
    startAt(0.2f);
    EXPECT_EQ(offscreen::press(frame, kCentre, kLButton | kControl), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.7f);
    const std::vector<ControlEvent> once{{'b', kTag, 0.2f}, {'v', kTag, 0.7f}, {'e', kTag, 0.7f}};
    EXPECT_EQ(listener.events, once);
    EXPECT_EQ(editor.ends, std::vector<int32_t>{kTag});
    offscreen::move(frame, kCentre + CPoint(50, 0), kLButton | kControl);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.7f) << "no drag follows";
    offscreen::release(frame, kCentre + CPoint(50, 0), kLButton | kControl);

    startAt(0.7f);
    offscreen::press(frame, kCentre, kLButton | kControl);
    EXPECT_EQ(listener.count('v'), 0) << "already at the default";
    EXPECT_EQ(listener.count('b'), 1);
    EXPECT_EQ(listener.count('e'), 1);
}

TEST_F(AnimKnobTest, ControlShiftClickIsAFineDrag)
{
    knob->setDefaultValue(0.7f);
    startAt(0.2f);
    EXPECT_EQ(offscreen::press(frame, kCentre, kLButton | kControl | kShift), kMouseEventHandled);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.2f);
    EXPECT_NEAR(dragTo(kCentre + CPoint(75, 0), kLButton | kControl | kShift), 0.3f, 1e-6);
    offscreen::release(frame, kCentre, kLButton | kControl | kShift);
}

TEST_F(AnimKnobTest, RightPressBracketsAnEditWithoutAChange)
{
    startAt(0.4f);
    EXPECT_EQ(offscreen::press(frame, kCentre, kRButton), kMouseEventHandled);
    offscreen::move(frame, kCentre + CPoint(80, -80), kRButton);
    EXPECT_EQ(offscreen::release(frame, kCentre + CPoint(80, -80), kRButton), kMouseEventHandled);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.4f);
    const std::vector<ControlEvent> bracket{{'b', kTag, 0.4f}, {'e', kTag, 0.4f}};
    EXPECT_EQ(listener.events, bracket);
    EXPECT_EQ(editor.begins, std::vector<int32_t>{kTag});
    EXPECT_EQ(editor.ends, std::vector<int32_t>{kTag});
}

TEST_F(AnimKnobTest, UnchangedPositionOrDrawnValueTellsNobody)
{
    startAt(0.5f);
    offscreen::press(frame, kCentre);
    dragTo(kCentre);
    dragTo(kCentre + CPoint(10, 10)); // right and down cancel out
    EXPECT_EQ(listener.count('v'), 0);
    dragTo(kCentre + CPoint(10, 0));
    dragTo(kCentre + CPoint(10, 0));
    EXPECT_EQ(listener.changes(), std::vector<float>{0.52f});
    dragTo(kCentre + CPoint(20, 10)); // the same value again
    EXPECT_EQ(listener.count('v'), 1);
    offscreen::release(frame, kCentre);
}

TEST_F(AnimKnobTest, DragCutByTheFrameClosingEndsItsEdit)
{
    startAt(0.5f);
    offscreen::press(frame, kCentre);
    dragTo(kCentre + CPoint(40, 0));
    ASSERT_TRUE(knob->isEditing());
    frame->close();
    frame = nullptr;
    EXPECT_EQ(editor.begins, std::vector<int32_t>{kTag});
    EXPECT_EQ(editor.ends, std::vector<int32_t>{kTag});
    ASSERT_FALSE(listener.events.empty());
    EXPECT_EQ(listener.events.back().kind, 'e');
}

TEST_F(AnimKnobTest, KnobRemovedMidDragEndsItsEditOnce)
{
    startAt(0.5f);
    offscreen::press(frame, kCentre);
    knob->remember();
    frame->removeView(knob);
    EXPECT_EQ(editor.ends, std::vector<int32_t>{kTag});
    EXPECT_FALSE(knob->isEditing());
    // The release that follows no longer reaches it; a stray one ends nothing more.
    offscreen::release(frame, kCentre);
    CPoint p = kCentre;
    knob->onMouseUp(p, kLButton);
    EXPECT_EQ(listener.count('e'), 1);
    knob->forget();
}

TEST_F(AnimKnobTest, CopiesAndTypeNames)
{
    knob->setSpeed(3.0);
    auto* copy = static_cast<CAnimKnob3*>(knob->newCopy());
    EXPECT_DOUBLE_EQ(copy->getSpeed(), 3.0);
    EXPECT_EQ(copy->getNumSubPixmaps(), kFrames);
    EXPECT_EQ(copy->getHeightOfOneImage(), kSide);
    for (const char* name : {"CAnimKnob3", "CAnimKnob", "CKnob", "CControl", "CView", "CBaseObject"})
        EXPECT_TRUE(copy->isTypeOf(name)) << name;
    EXPECT_FALSE(copy->isTypeOf("CSimpleKnob"));
    copy->forget();
}

} // namespace
