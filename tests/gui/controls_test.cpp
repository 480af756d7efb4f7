#include "test_support.h"

#include <vstgui.h>

#include <gtest/gtest.h>

#include <numbers>

using namespace VSTGUI;
using namespace testing_support;

namespace {

constexpr uint32_t kC0 = 0x100000, kC1 = 0x200000, kC2 = 0x300000, kC3 = 0x400000, kC4 = 0x500000;

class ControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerStrip(9201, 10, 10, {kC0, kC1, kC2, kC3, kC4});
        registerStrip(9202, 10, 10, {kC0, kC1});
        registerStrip(9203, 10, 10, {kC0, kC1, kC2});
        frame = makeFrame(100, 100);
        frame->setTimerHost(&clock);
    }
    void TearDown() override
    {
        frame->close();
        for (int id : {9201, 9202, 9203})
            unregisterResource(id);
    }
    CBitmap* bitmap(int id) { return keeper.load(id); }
    uint32_t shown(int x, int y)
    {
        frame->idle();
        offscreen::render(frame);
        return offscreen::pixel(frame, x, y);
    }

    CFrame* frame = nullptr;
    CManualTimerHost clock;
    RecordingListener listener;
    BitmapKeeper keeper;
};

TEST_F(ControlsTest, KnobValueFromPointFollowsTheDefaultSweep)
{
    auto* knob = new CKnob(CRect(0, 0, 40, 40), &listener, 1, nullptr, nullptr);
    frame->addView(knob);
    struct Case
    {
        CPoint p;
        float value;
    };
    const Case cases[] = {
        {{20, 0}, 0.5f},   // straight up
        {{0, 40}, 0.f},    // lower left, the start
        {{40, 40}, 1.f},   // lower right, the end
        {{0, 20}, 1.f / 6}, // left: 45 of 270 degrees
        {{21, 40}, 1.f},   // dead zone right of the bottom
        {{19, 40}, 0.f},   // dead zone left of it
    };
    for (const Case& c : cases) {
        CPoint p = c.p;
        EXPECT_NEAR(knob->valueFromPoint(p), c.value, 1e-5) << c.p.x << "," << c.p.y;
    }
    EXPECT_FLOAT_EQ(knob->getZoomFactor(), 1.5f);
}

TEST_F(ControlsTest, AnimKnobCountsFramesFromTheBitmapAndShowsTheOneBelow)
{
    auto* knob = new CAnimKnob(CRect(0, 0, 10, 10), &listener, 1, 99, 10, bitmap(9201));
    frame->addView(knob);
    EXPECT_EQ(knob->getNumSubPixmaps(), 5);
    const std::pair<float, uint32_t> cases[] = {{0.f, kC0}, {0.24f, kC0}, {0.25f, kC1}, {0.74f, kC2}, {1.f, kC4}};
    for (auto [value, colour] : cases) {
        knob->setValue(value);
        EXPECT_EQ(shown(5, 5), opaque(colour)) << value;
    }
}

TEST_F(ControlsTest, KnobWheelStepsByTheIncrementAndReports)
{
    auto* knob = new CKnob(CRect(0, 0, 10, 10), &listener, 4, nullptr, nullptr);
    frame->addView(knob);
    knob->setValue(0.5f);
    EXPECT_TRUE(offscreen::wheel(frame, CPoint(5, 5), 1));
    EXPECT_FLOAT_EQ(knob->getValue(), 0.6f);
    EXPECT_TRUE(offscreen::wheel(frame, CPoint(5, 5), -1, kShift));
    EXPECT_FLOAT_EQ(knob->getValue(), 0.59f);
    ASSERT_EQ(listener.reports.size(), 2u);
    EXPECT_EQ(listener.begins.size(), 2u);
    EXPECT_EQ(listener.ends.size(), 2u);
}

TEST_F(ControlsTest, CheckDefaultValueTakesOnlyLeftPlusControl)
{
    auto* knob = new CKnob(CRect(0, 0, 10, 10), &listener, 4, nullptr, nullptr);
    frame->addView(knob);
    knob->setDefaultValue(0.7f);
    knob->setValue(0.2f);
    EXPECT_FALSE(knob->checkDefaultValue(kLButton | kControl | kShift));
    EXPECT_FLOAT_EQ(knob->getValue(), 0.2f);
    EXPECT_TRUE(knob->checkDefaultValue(kLButton | kControl));
    EXPECT_FLOAT_EQ(knob->getValue(), 0.7f);
    EXPECT_EQ(listener.reports.size(), 1u);
    EXPECT_TRUE(knob->checkDefaultValue(kLButton | kControl));
    EXPECT_EQ(listener.reports.size(), 1u) << "unchanged value, no report";
}

TEST_F(ControlsTest, HorizontalSwitchPicksThePositionUnderThePointer)
{
    auto* sw = new CHorizontalSwitch(CRect(0, 0, 30, 10), &listener, 15, 3, 10, 3, bitmap(9203));
    frame->addView(sw);
    offscreen::click(frame, CPoint(25, 5));
    EXPECT_FLOAT_EQ(sw->getValue(), 1.f);
    EXPECT_EQ(shown(5, 5), opaque(kC2));
    offscreen::click(frame, CPoint(15, 5));
    EXPECT_FLOAT_EQ(sw->getValue(), 0.5f);
    EXPECT_EQ(shown(5, 5), opaque(kC1));
    offscreen::click(frame, CPoint(1, 5));
    EXPECT_FLOAT_EQ(sw->getValue(), 0.f);
    EXPECT_EQ(listener.reports.size(), 3u);
}

TEST_F(ControlsTest, KickButtonIsPressedOnlyWhileHeldInside)
{
    auto* kick = new CKickButton(CRect(0, 0, 10, 10), &listener, 7, 10, bitmap(9202));
    frame->addView(kick);
    offscreen::press(frame, CPoint(5, 5));
    EXPECT_FLOAT_EQ(kick->getValue(), 1.f);
    EXPECT_EQ(shown(5, 5), opaque(kC1));
    offscreen::move(frame, CPoint(10, 10), kLButton); // the edge still counts
    EXPECT_FLOAT_EQ(kick->getValue(), 1.f);
    offscreen::move(frame, CPoint(11, 5), kLButton);
    EXPECT_FLOAT_EQ(kick->getValue(), 0.f);
    offscreen::release(frame, CPoint(11, 5));
    EXPECT_EQ(shown(5, 5), opaque(kC0));
    ASSERT_EQ(listener.reports.size(), 2u);
    EXPECT_FLOAT_EQ(listener.reports[0].value, 1.f);
    EXPECT_FLOAT_EQ(listener.reports[1].value, 0.f);
}

TEST_F(ControlsTest, OnOffButtonTogglesWithEachLeftClick)
{
    auto* button = new COnOffButton(CRect(0, 0, 10, 10), &listener, 3, bitmap(9202));
    frame->addView(button);
    EXPECT_EQ(offscreen::click(frame, CPoint(5, 5)), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FLOAT_EQ(button->getValue(), 1.f);
    EXPECT_EQ(shown(5, 5), opaque(kC1));
    EXPECT_EQ(offscreen::click(frame, CPoint(5, 5), kRButton), kMouseEventNotHandled);
    offscreen::click(frame, CPoint(5, 5));
    EXPECT_FLOAT_EQ(button->getValue(), 0.f);
    EXPECT_EQ(listener.reports.size(), 2u);
}

TEST_F(ControlsTest, RockerTakesTheSideOfThePressAndRestsOnRelease)
{
    auto* rocker = new CRockerSwitch(CRect(0, 0, 20, 10), &listener, 9, 10, bitmap(9203));
    frame->addView(rocker);
    EXPECT_FLOAT_EQ(rocker->getMin(), -1.f);
    offscreen::press(frame, CPoint(3, 5));
    EXPECT_FLOAT_EQ(rocker->getValue(), -1.f);
    EXPECT_EQ(shown(5, 5), opaque(kC0));
    offscreen::release(frame, CPoint(3, 5));
    EXPECT_FLOAT_EQ(rocker->getValue(), 0.f);
    offscreen::press(frame, CPoint(10, 5));
    EXPECT_FLOAT_EQ(rocker->getValue(), 1.f) << "the centre counts as the right side";
    offscreen::release(frame, CPoint(10, 5));
}

TEST_F(ControlsTest, RockerWheelStepReturnsToRestAfter200ms)
{
    auto* rocker = new CRockerSwitch(CRect(0, 0, 20, 10), &listener, 9, 10, bitmap(9203));
    frame->addView(rocker);
    EXPECT_TRUE(offscreen::wheel(frame, CPoint(5, 5), 1));
    EXPECT_FLOAT_EQ(rocker->getValue(), -1.f);
    clock.advance(150);
    EXPECT_TRUE(offscreen::wheel(frame, CPoint(5, 5), 2)); // same side: no new report, timer restarts
    clock.advance(199);
    EXPECT_FLOAT_EQ(rocker->getValue(), -1.f);
    clock.advance(1);
    EXPECT_FLOAT_EQ(rocker->getValue(), 0.f);
    EXPECT_EQ(clock.activeTimers(), 0u);
    offscreen::wheel(frame, CPoint(5, 5), -1);
    EXPECT_FLOAT_EQ(rocker->getValue(), 1.f);
    ASSERT_EQ(listener.reports.size(), 3u);
    EXPECT_FLOAT_EQ(listener.reports[0].value, -1.f);
    EXPECT_FLOAT_EQ(listener.reports[1].value, 0.f);
    EXPECT_FLOAT_EQ(listener.reports[2].value, 1.f);
    frame->removeView(rocker); // leaving the frame stops its timer
    EXPECT_EQ(clock.activeTimers(), 0u);
}

TEST_F(ControlsTest, ParamDisplayShowsTheConvertedText)
{
    auto* display = new CParamDisplay(CRect(0, 0, 100, 20));
    display->setStringConvert([](float v, char* text) { std::snprintf(text, 256, "%d", static_cast<int>(v * 100)); });
    display->setFontColor(kWhiteCColor);
    display->setBackColor(kBlackCColor);
    display->setValue(2.f);
    EXPECT_FLOAT_EQ(display->getValue(), 1.f) << "clamped to its maximum";
    display->setMax(12000);
    display->setValue(13000);
    EXPECT_FLOAT_EQ(display->getValue(), 12000.f);
    frame->addView(display);
    offscreen::render(frame);
    int lit = 0;
    for (int x = 0; x < 100; ++x)
        for (int y = 0; y < 20; ++y)
            lit += offscreen::pixel(frame, x, y) != opaque(0);
    EXPECT_GT(lit, 10);
}

TEST_F(ControlsTest, SplashScreenShowsAndHidesItsModalView)
{
    auto* splash = new CSplashScreen(CRect(0, 0, 10, 10), &listener, 29, bitmap(9203), CRect(20, 20, 30, 30));
    frame->addView(splash);
    EXPECT_EQ(offscreen::click(frame, CPoint(5, 5), kRButton), kMouseEventNotHandled);
    offscreen::click(frame, CPoint(5, 5));
    ASSERT_NE(frame->getModalView(), nullptr);
    EXPECT_FLOAT_EQ(splash->getValue(), 1.f);
    EXPECT_EQ(shown(25, 25), opaque(kC0));
    offscreen::click(frame, CPoint(5, 5)); // the hot area lies outside the modal view
    EXPECT_NE(frame->getModalView(), nullptr);
    offscreen::click(frame, CPoint(25, 25));
    EXPECT_EQ(frame->getModalView(), nullptr);
    EXPECT_FLOAT_EQ(splash->getValue(), 0.f);
}

// Records what would reach the host.
class EditRecorder : public VSTGUIEditorInterface
{
public:
    void beginEdit(int32_t index) override { begins.push_back(index); }
    void endEdit(int32_t index) override { ends.push_back(index); }
    std::vector<int32_t> begins, ends;
};

TEST(ControlRemovalTest, ControlLeavingItsFrameMidEditEndsTheEdit)
{
    EditRecorder editor;
    RecordingListener listener;
    CFrame* frame = makeFrame(100, 100, kBlackCColor, &editor);
    auto* dragged = new CKnob(CRect(0, 0, 20, 20), &listener, 4, nullptr, nullptr);
    auto* idle = new CKnob(CRect(40, 0, 60, 20), &listener, 5, nullptr, nullptr);
    frame->addView(dragged);
    frame->addView(idle);
    offscreen::press(frame, CPoint(10, 10));
    offscreen::move(frame, CPoint(15, 10), kLButton);
    ASSERT_TRUE(dragged->isEditing());
    frame->close(); // the window closes during the drag
    EXPECT_EQ(editor.begins, std::vector<int32_t>{4});
    EXPECT_EQ(editor.ends, std::vector<int32_t>{4}) << "ended once, and only the control that edited";
    EXPECT_EQ(listener.ends, std::vector<int32_t>{4});
}

class CountingCallback : public ITimerCallback
{
public:
    void onTimer(uint64_t id) override
    {
        ++fired;
        if (host && fired == stopAfter)
            host->stopTimer(id);
    }
    int fired = 0;
    int stopAfter = 0;
    ITimerHost* host = nullptr;
};

TEST(ManualTimerHostTest, RepeatsOnTheFakeClock)
{
    CManualTimerHost clock;
    CountingCallback callback;
    const uint64_t id = clock.startTimer(33, &callback);
    ASSERT_NE(id, 0u);
    clock.advance(32);
    EXPECT_EQ(callback.fired, 0);
    clock.advance(1);
    EXPECT_EQ(callback.fired, 1);
    clock.advance(100);
    EXPECT_EQ(callback.fired, 4);
    clock.stopTimer(id);
    clock.advance(1000);
    EXPECT_EQ(callback.fired, 4);
    EXPECT_EQ(clock.startTimer(0, &callback), 0u);
}

TEST(ManualTimerHostTest, TimerStoppedInsideItsOwnTickNeverFiresAgain)
{
    CManualTimerHost clock;
    CountingCallback callback;
    callback.host = &clock;
    callback.stopAfter = 2;
    clock.startTimer(10, &callback);
    clock.advance(1000);
    EXPECT_EQ(callback.fired, 2);
    EXPECT_EQ(clock.activeTimers(), 0u);
}

} // namespace
