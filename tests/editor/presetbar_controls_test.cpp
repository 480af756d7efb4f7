#include "../gui/test_support.h"

#include <CPSKickButton.h>
#include <CPSOnOffButton.h>
#include <CPSRockerSwitch.h>
#include <CSaveLoadButton.h>
#include <MyFrame.h>

#include <RunLoop.h>

#include <gtest/gtest.h>

using namespace VSTGUI;
using namespace testing_support;

namespace {

// Image k of every strip is the colour 0x0000k0 (+1 to avoid black).
constexpr uint32_t image(int k) { return 0x000011u + 0x10u * static_cast<uint32_t>(k); }

class PresetBarControlsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerStrip(19990, 40, 10, {image(0), image(1), image(2)});
        registerStrip(19997, 31, 14, {image(0), image(1), image(2), image(3), image(4)});
        frame = makeFrame(450, 420);
        frame->setTimerHost(&clock);
    }
    void TearDown() override
    {
        frame->close();
        unregisterResource(19990);
        unregisterResource(19997);
    }
    CBitmap* load(int id) { return keeper.load(id); }
    uint32_t shown(CPoint p)
    {
        frame->idle();
        offscreen::render(frame);
        return offscreen::pixel(frame, static_cast<int>(p.x), static_cast<int>(p.y));
    }
    CPSKickButton* kick(bool doubleClick, CControlListener* l)
    {
        auto* b = new CPSKickButton(CRect(29, 400, 69, 410), l, 1013, 10, load(19990), CPoint(0, 0), doubleClick);
        frame->addView(b);
        return b;
    }
    CSaveLoadButton* saveLoad(CControlListener* l)
    {
        auto* b = new CSaveLoadButton(CRect(17, 398, 57, 408), l, 1002, 10, load(19990), CPoint(0, 0));
        frame->addView(b);
        return b;
    }
    CPSRockerSwitch* rocker()
    {
        auto* r = new CPSRockerSwitch(CRect(310, 398, 341, 412), &listener, 1001, 14, load(19997), CPoint(0, 0),
                                      kHorizontal);
        frame->addView(r);
        return r;
    }

    CFrame* frame = nullptr;
    CManualTimerHost clock;
    RecordingListener listener;
    BitmapKeeper keeper;
};

// --- CPSKickButton ---

TEST_F(PresetBarControlsTest, KickButtonNeedingDoubleClickIgnoresASingleClick)
{
    CPSKickButton* b = kick(true, &listener);
    EXPECT_EQ(offscreen::press(frame, CPoint(40, 405)), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FALSE(b->isPressed());
    EXPECT_EQ(shown(CPoint(40, 405)), opaque(image(1))) << "hover, not pressed";
    EXPECT_TRUE(listener.reports.empty());
}

TEST_F(PresetBarControlsTest, KickButtonDoubleClickReportsOneOrHalfWithControl)
{
    kick(true, &listener);
    struct Case
    {
        CButtonState buttons;
        float value;
    };
    for (const Case& c : {Case{kLButton | kDoubleClick, 1.0f}, Case{kLButton | kDoubleClick | kControl, 0.5f}}) {
        listener.reports.clear();
        EXPECT_EQ(offscreen::press(frame, CPoint(40, 405), c.buttons), kMouseEventHandled);
        ASSERT_EQ(listener.reports.size(), 1u);
        EXPECT_FLOAT_EQ(listener.reports[0].value, c.value);
        EXPECT_EQ(shown(CPoint(40, 405)), opaque(image(2)));
        EXPECT_EQ(offscreen::release(frame, CPoint(40, 405), c.buttons), kMouseEventHandled);
        EXPECT_EQ(listener.reports.size(), 1u) << "the release reports nothing";
        EXPECT_EQ(shown(CPoint(40, 405)), opaque(image(1)));
    }
}

TEST_F(PresetBarControlsTest, KickButtonWithoutTheFlagTakesAnyLeftClickAndNoRightClick)
{
    CPSKickButton* b = kick(false, &listener);
    for (CButtonState buttons : {CButtonState(kLButton), CButtonState(kLButton | kControl)}) {
        offscreen::press(frame, CPoint(40, 405), buttons);
        EXPECT_FLOAT_EQ(b->getValue(), 1.0f);
        offscreen::release(frame, CPoint(40, 405), buttons);
        EXPECT_FLOAT_EQ(b->getValue(), 0.f);
    }
    EXPECT_EQ(offscreen::press(frame, CPoint(40, 405), kRButton), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FALSE(b->isPressed());
    ASSERT_EQ(listener.reports.size(), 2u);
    EXPECT_FLOAT_EQ(listener.reports[1].value, 1.0f);
}

TEST_F(PresetBarControlsTest, KickButtonHeldMovesAreTheBasesWithoutReports)
{
    CPSKickButton* b = kick(false, &listener);
    offscreen::press(frame, CPoint(40, 405));
    offscreen::move(frame, CPoint(100, 405), kLButton);
    EXPECT_FLOAT_EQ(b->getValue(), 0.f);
    EXPECT_EQ(shown(CPoint(40, 405)), opaque(image(2))) << "the image follows pressed, not the value";
    offscreen::move(frame, CPoint(69, 410), kLButton);
    EXPECT_FLOAT_EQ(b->getValue(), 1.f) << "edges included";
    EXPECT_EQ(listener.reports.size(), 1u);
    offscreen::release(frame, CPoint(69, 410));
}

TEST_F(PresetBarControlsTest, KickButtonHoverFollowsThePointerAndUsesTheImageOffset)
{
    CPSKickButton* b = kick(false, &listener);
    EXPECT_EQ(shown(CPoint(40, 405)), opaque(image(0)));
    offscreen::move(frame, CPoint(40, 405));
    EXPECT_TRUE(b->isHover());
    EXPECT_EQ(shown(CPoint(40, 405)), opaque(image(1)));
    offscreen::move(frame, CPoint(200, 200));
    EXPECT_FALSE(b->isHover());
    EXPECT_EQ(shown(CPoint(40, 405)), opaque(image(0)));

    auto* shifted = new CPSKickButton(CRect(100, 100, 140, 110), &listener, 1, 10, load(19990), CPoint(0, 10), false);
    frame->addView(shifted);
    EXPECT_EQ(shown(CPoint(110, 105)), opaque(image(1))) << "image 0 read from the offset";
}

TEST_F(PresetBarControlsTest, ControlsWithoutABitmapDrawNothingAndStillReact)
{
    auto* b = new CPSKickButton(CRect(0, 0, 10, 10), &listener, 1, 10, nullptr, CPoint(0, 0), false);
    frame->addView(b);
    offscreen::press(frame, CPoint(5, 5));
    EXPECT_EQ(shown(CPoint(5, 5)), opaque(0));
    EXPECT_EQ(listener.reports.size(), 1u);
    offscreen::release(frame, CPoint(5, 5));
}

// --- CSaveLoadButton ---

// Records the button's value while the listener runs.
class ValueDuringCall : public CControlListener
{
public:
    void valueChanged(CControl* control) override { values.push_back(control->getValue()); }
    std::vector<float> values;
};

TEST_F(PresetBarControlsTest, SaveLoadButtonReportsWhichButtonPressedIt)
{
    ValueDuringCall during;
    CSaveLoadButton* b = saveLoad(&during);
    struct Case
    {
        CButtonState buttons;
        float value;
    };
    const Case cases[] = {
        {kRButton, 0.5f},
        {kRButton | kControl, 1.0f},
        {kLButton, 1.0f},
        {kLButton | kRButton, 1.0f},
    };
    for (const Case& c : cases) {
        during.values.clear();
        EXPECT_EQ(offscreen::press(frame, CPoint(20, 400), c.buttons), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        ASSERT_EQ(during.values.size(), 1u);
        EXPECT_FLOAT_EQ(during.values[0], c.value) << c.buttons;
        EXPECT_FLOAT_EQ(b->getValue(), 0.f);
    }
    EXPECT_EQ(offscreen::press(frame, CPoint(20, 400), kMButton), kMouseEventNotHandled);
}

TEST_F(PresetBarControlsTest, SaveLoadButtonWithoutListenerIgnoresPresses)
{
    saveLoad(nullptr);
    EXPECT_EQ(offscreen::press(frame, CPoint(20, 400), kLButton), kMouseEventNotHandled);
}

TEST_F(PresetBarControlsTest, SaveLoadButtonIgnoresKeysAndShowsHover)
{
    CSaveLoadButton* b = saveLoad(&listener);
    VstKeyCode key{0, kVKeyReturn, 0};
    EXPECT_EQ(b->onKeyDown(key), -1);
    EXPECT_EQ(b->onKeyUp(key), -1);
    EXPECT_FLOAT_EQ(b->getValue(), 0.f);
    EXPECT_EQ(shown(CPoint(20, 400)), opaque(image(0)));
    offscreen::move(frame, CPoint(20, 400));
    EXPECT_EQ(shown(CPoint(20, 400)), opaque(image(1)));
    b->setValue(1);
    EXPECT_EQ(shown(CPoint(20, 400)), opaque(image(2)));
}

// --- CPSRockerSwitch ---

TEST_F(PresetBarControlsTest, RockerSidesMeetAtTheCentre)
{
    rocker();
    struct Case
    {
        double x;
        float value;
        uint32_t pressedImage;
    };
    for (const Case& c : {Case{325, -1.f, image(3)}, Case{325.5, 1.f, image(4)}, Case{310, -1.f, image(3)}}) {
        listener.reports.clear();
        EXPECT_EQ(offscreen::press(frame, CPoint(c.x, 405)), kMouseEventHandled);
        ASSERT_EQ(listener.reports.size(), 1u);
        EXPECT_FLOAT_EQ(listener.reports[0].value, c.value) << c.x;
        EXPECT_EQ(shown(CPoint(330, 405)), opaque(c.pressedImage));
        offscreen::release(frame, CPoint(c.x, 405));
        EXPECT_EQ(listener.reports.size(), 1u) << "the release reports nothing";
    }
}

TEST_F(PresetBarControlsTest, RockerPressDoesNotFollowThePointer)
{
    CPSRockerSwitch* r = rocker();
    offscreen::press(frame, CPoint(335, 405));
    offscreen::move(frame, CPoint(312, 405), kLButton);
    EXPECT_FLOAT_EQ(r->getValue(), 1.f);
    EXPECT_EQ(shown(CPoint(330, 405)), opaque(image(4)));
    offscreen::release(frame, CPoint(312, 405));
}

TEST_F(PresetBarControlsTest, RockerHoverShowsTheSideAndComesBackAfterRelease)
{
    CPSRockerSwitch* r = rocker();
    offscreen::move(frame, CPoint(315, 405));
    EXPECT_EQ(r->getHoverSide(), -1);
    EXPECT_EQ(shown(CPoint(330, 405)), opaque(image(1)));
    offscreen::move(frame, CPoint(335, 405));
    EXPECT_EQ(r->getHoverSide(), 1);
    EXPECT_EQ(shown(CPoint(330, 405)), opaque(image(2)));
    offscreen::press(frame, CPoint(335, 405));
    offscreen::release(frame, CPoint(335, 405));
    EXPECT_EQ(shown(CPoint(330, 405)), opaque(image(2))) << "the hover image of the pressed side";
    offscreen::move(frame, CPoint(100, 100));
    EXPECT_EQ(r->getHoverSide(), 0);
    EXPECT_EQ(shown(CPoint(330, 405)), opaque(image(0)));
    EXPECT_EQ(offscreen::press(frame, CPoint(315, 405), kRButton), kMouseEventNotHandled);
}

TEST_F(PresetBarControlsTest, RockerWheelHoldsTheSideFor200ms)
{
    CPSRockerSwitch* r = rocker();
    EXPECT_TRUE(offscreen::wheel(frame, CPoint(315, 405), 1));
    EXPECT_FLOAT_EQ(r->getValue(), -1.f);
    EXPECT_EQ(shown(CPoint(330, 405)), opaque(image(3)));
    clock.advance(199);
    EXPECT_FLOAT_EQ(r->getValue(), -1.f);
    clock.advance(1);
    EXPECT_FLOAT_EQ(r->getValue(), 0.f);
    EXPECT_TRUE(offscreen::wheel(frame, CPoint(315, 405), -1));
    EXPECT_FLOAT_EQ(r->getValue(), 1.f);
    clock.advance(200);
    ASSERT_EQ(listener.reports.size(), 4u);
    const float expected[] = {-1.f, 0.f, 1.f, 0.f};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(listener.reports[i].value, expected[i]);
}

TEST_F(PresetBarControlsTest, RockerWheelReturnsOnTheRunLoopOfTheThreadThatMadeTheFrame)
{
    auto clock = std::make_shared<qeb::os::FakeClock>();
    qeb::os::RunLoop loop(clock);
    loop.MakeCurrent();
    auto* bar = new MyFrame(CRect(0, 0, 450, 420), nullptr, nullptr);
    auto* r = new CPSRockerSwitch(CRect(310, 398, 341, 412), &listener, 1001, 14, load(19997), CPoint(0, 0),
                                  kHorizontal);
    bar->addView(r);
    EXPECT_TRUE(offscreen::wheel(bar, CPoint(330, 405), -1));
    EXPECT_FLOAT_EQ(r->getValue(), 1.f);
    clock->Set(0.199);
    loop.Pump();
    EXPECT_FLOAT_EQ(r->getValue(), 1.f);
    clock->Set(0.2);
    loop.Pump();
    EXPECT_FLOAT_EQ(r->getValue(), 0.f);
    ASSERT_EQ(listener.reports.size(), 2u);
    EXPECT_FLOAT_EQ(listener.reports[1].value, 0.f);
    EXPECT_EQ(loop.TimerCount(), 0u);
    bar->close();
}

// --- CPSOnOffButton ---

TEST_F(PresetBarControlsTest, OnOffButtonTogglesAndShowsHoverImages)
{
    auto* b = new CPSOnOffButton(CRect(0, 0, 40, 10), &listener, 7, load(19990));
    frame->addView(b);
    EXPECT_EQ(shown(CPoint(5, 5)), opaque(image(0)));
    EXPECT_EQ(offscreen::click(frame, CPoint(5, 5)), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
    EXPECT_FLOAT_EQ(b->getValue(), 1.f);
    EXPECT_EQ(shown(CPoint(5, 5)), opaque(image(2))) << "hovered and on";
    offscreen::click(frame, CPoint(5, 5));
    EXPECT_FLOAT_EQ(b->getValue(), 0.f);
    EXPECT_EQ(shown(CPoint(5, 5)), opaque(image(1))) << "hovered and off";
    offscreen::move(frame, CPoint(100, 100));
    EXPECT_EQ(shown(CPoint(5, 5)), opaque(image(0)));
    EXPECT_EQ(offscreen::click(frame, CPoint(5, 5), kRButton), kMouseEventNotHandled);
    ASSERT_EQ(listener.reports.size(), 2u);
    EXPECT_FLOAT_EQ(listener.reports[0].value, 1.f);
    EXPECT_FLOAT_EQ(listener.reports[1].value, 0.f);
}

TEST_F(PresetBarControlsTest, OnOffButtonBetweenStatesShowsImageZero)
{
    auto* b = new CPSOnOffButton(CRect(0, 0, 40, 10), &listener, 7, load(19990));
    frame->addView(b);
    b->setValue(0.5f);
    offscreen::move(frame, CPoint(5, 5));
    EXPECT_EQ(shown(CPoint(5, 5)), opaque(image(0)));
}

} // namespace
