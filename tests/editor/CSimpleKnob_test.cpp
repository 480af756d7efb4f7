#include "controls_support.h"

#include <CSimpleKnob.h>

#include <gtest/gtest.h>

#include <functional>
#include <numbers>

using namespace VSTGUI;
using namespace testing_support;

namespace {

constexpr int32_t kHandleId = 13190;
constexpr int32_t kTag = 3;

// Plays positions, each with an action to run first, then the release.
class ScriptedPointer : public CSimpleKnob::PointerSource
{
public:
    struct Step
    {
        CPoint where;
        CButtonState buttons;
        std::function<void()> before = {};
    };
    explicit ScriptedPointer(std::vector<Step> steps) : steps(std::move(steps)) {}
    void nextPointer(CPoint& where, CButtonState& buttons) override
    {
        ++calls;
        if (next >= steps.size()) {
            buttons = 0;
            return;
        }
        const Step& s = steps[next++];
        if (s.before)
            s.before();
        where = s.where;
        buttons = s.buttons;
    }
    std::vector<Step> steps;
    size_t next = 0;
    int calls = 0;
};

// The knob lies at (100, 100)-(140, 140): radius 20, centre (120, 120).
class SimpleKnobTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame = makeFrame(300, 300, kBlackCColor, &editor);
        knob = new CSimpleKnob(CRect(100, 100, 140, 140), &listener, kTag, nullptr, nullptr, CPoint(0, 0));
        frame->addView(knob);
    }
    void TearDown() override
    {
        if (frame)
            frame->close();
        unregisterResource(kHandleId);
    }
    float at(double x, double y)
    {
        CPoint p(x, y);
        return knob->valueFromPoint(p);
    }
    CPoint pointOf(float value)
    {
        knob->setValue(value);
        CPoint p;
        knob->valueToPoint(p);
        return p;
    }
    void drag(CPoint press, CButtonState buttons, std::vector<ScriptedPointer::Step> steps)
    {
        ScriptedPointer source(std::move(steps));
        knob->setPointerSource(&source);
        knob->mouse(nullptr, press, buttons);
        knob->setPointerSource(nullptr);
    }

    KnobModeEditor editor;
    OrderListener listener;
    BitmapKeeper keeper;
    CFrame* frame = nullptr;
    CSimpleKnob* knob = nullptr;
};

// Where a point at `degrees` on a circle of radius r about the centre lies, relative to the view.
CPoint onCircle(double degrees, double r = 15)
{
    const double a = degrees * std::numbers::pi / 180;
    return CPoint(20 + r * std::cos(a), 20 - r * std::sin(a));
}

TEST_F(SimpleKnobTest, ValueFromPointFollowsTheDefaultSweepAndSplitsTheDeadZone)
{
    struct Case
    {
        double degrees;
        float value;
    };
    const Case cases[] = {
        {225.5, 0.f},        // just inside the sweep at its start, lower left
        {90, 0.5f},          // straight up
        {0, 5.f / 6},        // right
        {180, 1.f / 6},      // left
        {-44.5, 1.f},        // lower right, the end of the sweep
        {250, 0.f},          // dead zone, left of 270 degrees: the minimum
        {269, 0.f},
        {271, 1.f},          // right of it: the maximum
        {300, 1.f},
    };
    for (const Case& c : cases) {
        CPoint p = onCircle(c.degrees);
        EXPECT_NEAR(knob->valueFromPoint(p), c.value, 0.004f) << c.degrees;
    }
    EXPECT_FLOAT_EQ(at(20, 0), 0.5f);
    EXPECT_FLOAT_EQ(knob->getStartAngle(), 3.9269907f);
    EXPECT_FLOAT_EQ(knob->getRangeAngle(), -4.712389f);
}

TEST_F(SimpleKnobTest, CounterClockwiseSweepMirrorsTheDefault)
{
    knob->setStartAngle(static_cast<float>(-std::numbers::pi / 4));
    knob->setRangeAngle(static_cast<float>(3 * std::numbers::pi / 2));
    struct Case
    {
        double degrees;
        float value;
    };
    const Case cases[] = {{-44.5, 0.f}, {90, 0.5f}, {180, 5.f / 6}, {224.5, 1.f}, {250, 1.f}, {300, 0.f}};
    for (const Case& c : cases) {
        CPoint p = onCircle(c.degrees);
        EXPECT_NEAR(knob->valueFromPoint(p), c.value, 0.004f) << c.degrees;
    }
    for (float v : {0.1f, 0.5f, 0.9f}) {
        CPoint p = pointOf(v);
        EXPECT_NEAR(knob->valueFromPoint(p), v, 0.015f) << v;
    }
}

TEST_F(SimpleKnobTest, PointOfAValueLeadsBackToIt)
{
    for (int i = 0; i <= 20; ++i) {
        const float v = i / 20.f;
        CPoint p = pointOf(v);
        EXPECT_EQ(p.x, std::trunc(p.x));
        EXPECT_NEAR(knob->valueFromPoint(p), v, 0.015f) << v;
    }
    EXPECT_EQ(pointOf(0.5f), CPoint(20, 3)) << "up, at the inset of 3 without a handle bitmap";
}

TEST_F(SimpleKnobTest, HandleBitmapSetsTheInset)
{
    registerStrip(kHandleId, 10, 6, {0x00FF00});
    CBitmap* handle = keeper.load(kHandleId);
    auto* withHandle = new CSimpleKnob(CRect(0, 0, 40, 40), nullptr, 1, nullptr, handle, CPoint(0, 0));
    withHandle->setValue(0.5f);
    CPoint p;
    withHandle->valueToPoint(p);
    EXPECT_EQ(p, CPoint(20, 7)) << "10 pixels wide: inset 7";
    EXPECT_EQ(handle->getNbReference(), 2);
    withHandle->setHandleBitmap(nullptr);
    EXPECT_EQ(handle->getNbReference(), 1);
    withHandle->valueToPoint(p);
    EXPECT_EQ(p.y, 7) << "no bitmap leaves the inset";
    withHandle->setInsetValue(12);
    withHandle->valueToPoint(p);
    EXPECT_EQ(p.y, 12);
    withHandle->forget();
}

TEST_F(SimpleKnobTest, DrawsTheHandleLineOrBitmapAtTheValue)
{
    knob->setValue(0.5f);
    frame->idle();
    offscreen::render(frame);
    EXPECT_FALSE(knob->isDirty());
    // The line runs from (120, 103) straight down to the centre.
    EXPECT_EQ(offscreen::pixel(frame, 120, 110) & 0xFFFFFF, 0xFFFFFFu) << "white";
    EXPECT_NE(offscreen::pixel(frame, 119, 110) & 0xFFFFFF, 0u) << "its shadow";
    EXPECT_EQ(offscreen::pixel(frame, 110, 130), opaque(0)) << "nothing elsewhere";

    registerStrip(kHandleId, 10, 6, {0x00FF00});
    knob->setHandleBitmap(keeper.load(kHandleId));
    frame->invalid();
    offscreen::render(frame);
    // Centred on (120, 107): (115, 104)-(125, 110).
    EXPECT_EQ(offscreen::pixel(frame, 115, 104), opaque(0x00FF00));
    EXPECT_EQ(offscreen::pixel(frame, 124, 109), opaque(0x00FF00));
    EXPECT_EQ(offscreen::pixel(frame, 120, 115), opaque(0)) << "no line with a bitmap";
}

TEST_F(SimpleKnobTest, ArrowKeysStepAndStopAtTheEnds)
{
    struct Case
    {
        unsigned char virt;
        unsigned char modifier;
        float before;
        float after;
    };
    const Case cases[] = {
        {kVKeyUp, 0, 0.5f, 0.6f},           {kVKeyRight, 0, 0.5f, 0.6f},
        {kVKeyUp, kModifierShift, 0.5f, 0.51f}, {kVKeyDown, 0, 0.5f, 0.4f},
        {kVKeyLeft, kModifierShift, 0.5f, 0.49f}, {kVKeyUp, 0, 0.95f, 1.f},
        {kVKeyDown, 0, 0.05f, 0.f},
    };
    for (const Case& c : cases) {
        knob->setValue(c.before);
        knob->setDirty(false);
        listener.events.clear();
        VstKeyCode key{0, c.virt, c.modifier};
        EXPECT_EQ(knob->onKeyDown(key), 1);
        EXPECT_NEAR(knob->getValue(), c.after, 1e-6);
        ASSERT_EQ(listener.changes().size(), 2u) << "once before, once after";
        EXPECT_FLOAT_EQ(listener.changes()[0], c.before);
    }
    // At an end nothing changes: only the call before.
    knob->setValue(1);
    knob->setDirty(false);
    listener.events.clear();
    VstKeyCode up{0, kVKeyUp, 0};
    knob->onKeyDown(up);
    EXPECT_EQ(listener.changes(), std::vector<float>{1.f});
    VstKeyCode other{0, kVKeyReturn, 0};
    EXPECT_EQ(knob->onKeyDown(other), -1);
}

TEST_F(SimpleKnobTest, WheelIsTakenAndChangesNothing)
{
    knob->setValue(0.3f);
    EXPECT_TRUE(knob->onWheel(nullptr, CPoint(120, 120), 3.f));
    EXPECT_FLOAT_EQ(knob->getValue(), 0.3f);
    EXPECT_FALSE(offscreen::wheel(frame, CPoint(120, 120), 1.f)) << "the platform's wheel is the view's default";
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(SimpleKnobTest, CopiesShareTheHandleBitmapInEitherOrder)
{
    registerStrip(kHandleId, 10, 6, {0x00FF00});
    CBitmap* handle = keeper.load(kHandleId);
    for (bool originalFirst : {true, false}) {
        auto* original = new CSimpleKnob(CRect(0, 0, 40, 40), nullptr, 1, nullptr, handle, CPoint(0, 0));
        original->setZoomFactor(3.f);
        auto* copy = static_cast<CSimpleKnob*>(original->newCopy());
        EXPECT_EQ(handle->getNbReference(), 3);
        EXPECT_FLOAT_EQ(copy->getZoomFactor(), 3.f);
        EXPECT_TRUE(copy->isTypeOf("CSimpleKnob"));
        EXPECT_TRUE(copy->isTypeOf("CControl"));
        EXPECT_FALSE(copy->isTypeOf("CKnob"));
        (originalFirst ? original : copy)->forget();
        EXPECT_EQ(handle->getNbReference(), 2);
        (originalFirst ? copy : original)->forget();
        EXPECT_EQ(handle->getNbReference(), 1);
    }
}

TEST_F(SimpleKnobTest, LinearDragSpansTwoHundredPixelsAndEndsItsEditAtRelease)
{
    knob->setValue(0.5f);
    knob->setDirty(false);
    CPoint press(120, 120);
    drag(press, kLButton,
         {{CPoint(120, 120), kLButton}, // unchanged: nothing
          {CPoint(170, 120), kLButton},
          {CPoint(170.6, 120), kLButton}, // the fraction of a pixel counts nothing
          {CPoint(200, 100), kLButton}});
    EXPECT_FLOAT_EQ(knob->getValue(), 1.f) << "100 px right and up, clamped";
    EXPECT_EQ(frame->getFocusView(), knob);
    EXPECT_EQ(editor.begins, std::vector<int32_t>{kTag});
    EXPECT_EQ(editor.ends, std::vector<int32_t>{kTag}) << "ended at the release";
    ASSERT_GE(listener.events.size(), 2u);
    EXPECT_EQ(listener.events.front().kind, 'b');
    EXPECT_EQ(listener.events.back().kind, 'e');
    EXPECT_FALSE(knob->isEditing());

    knob->setValue(0.5f);
    drag(press, kLButton, {{CPoint(170, 120), kLButton}});
    EXPECT_FLOAT_EQ(knob->getValue(), 0.75f);
    knob->setValue(0.5f);
    drag(press, kLButton | kShift, {{CPoint(180, 120), kLButton | kShift}});
    EXPECT_FLOAT_EQ(knob->getValue(), 0.7f) << "Shift: 300 px";
    knob->setValue(0.5f);
    drag(press, kLButton | kAlt, {{CPoint(180, 120), kLButton | kAlt}});
    EXPECT_FLOAT_EQ(knob->getValue(), 5.f / 6) << "Alt: circular, the pointer's angle";
}

TEST_F(SimpleKnobTest, CircularDragPinsAtTheEndItCameFrom)
{
    editor.mode = kCircularMode;
    knob->setValue(0.2f);
    knob->setDirty(false);
    drag(CPoint(138, 136), kLButton,
         {{CPoint(125, 139), kLButton}, {CPoint(115, 139), kLButton}, {CPoint(101, 120), kLButton}});
    EXPECT_FLOAT_EQ(knob->getValue(), 1.f) << "from the maximum across the gap";
    drag(CPoint(102, 136), kLButton, {{CPoint(125, 139), kLButton}, {CPoint(139, 120), kLButton}});
    EXPECT_FLOAT_EQ(knob->getValue(), 0.f) << "from the minimum across the gap";
    drag(CPoint(120, 101), kLButton, {});
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f) << "a press alone takes the pointer's angle";
    EXPECT_EQ(editor.ends.size(), 3u);
}

TEST_F(SimpleKnobTest, ControlClickGoesToTheDefaultWithoutADrag)
{
    knob->setDefaultValue(0.7f);
    knob->setValue(0.2f);
    knob->setDirty(false);
    ScriptedPointer source({{CPoint(200, 120), kLButton | kControl}});
    knob->setPointerSource(&source);
    CPoint press(120, 120);
    knob->mouse(nullptr, press, kLButton | kControl);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.7f);
    EXPECT_EQ(listener.changes(), (std::vector<float>{0.2f, 0.7f}));
    EXPECT_EQ(source.calls, 0) << "no pointer is read";
    EXPECT_TRUE(editor.begins.empty());

    knob->setValue(0.5f);
    knob->setDirty(false);
    knob->mouse(nullptr, press, kRButton);
    knob->setMouseEnabled(false);
    knob->mouse(nullptr, press, kLButton);
    EXPECT_FLOAT_EQ(knob->getValue(), 0.5f);
    EXPECT_TRUE(editor.begins.empty()) << "no drag without the left button or with the mouse off";
    knob->setPointerSource(nullptr);
}

TEST_F(SimpleKnobTest, FrameClosedMidDragEndsTheEditOnce)
{
    knob->setValue(0.5f);
    CPoint press(120, 120);
    ScriptedPointer source({{CPoint(140, 120), kLButton, [this] {
                                 frame->close();
                                 frame = nullptr;
                             }},
                            {CPoint(160, 120), kLButton}});
    knob->setPointerSource(&source);
    knob->mouse(nullptr, press, kLButton);
    knob = nullptr; // gone with the frame once the drag let go of it
    EXPECT_EQ(editor.begins, std::vector<int32_t>{kTag});
    EXPECT_EQ(editor.ends, std::vector<int32_t>{kTag});
    EXPECT_EQ(listener.count('e'), 1);
    EXPECT_EQ(source.next, 2u) << "the drag ran on to the release";
}

} // namespace
