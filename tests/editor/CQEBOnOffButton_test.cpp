#include "controls_support.h"

#include <CQEBOnOffButton.h>

#include <gtest/gtest.h>

using namespace VSTGUI;
using namespace testing_support;

namespace {

constexpr int32_t kBitmapId = 13129;
constexpr uint32_t kOff = 0x203040, kOn = 0xC0D0E0;

class OnOffButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        registerStrip(kBitmapId, 37, 20, {kOff, kOn});
        frame = makeFrame(200, 200, kBlackCColor, &editor);
        button = new CQEBOnOffButton(CRect(52, 60, 89, 80), &listener, 6, keeper.load(kBitmapId), 0);
        frame->addView(button);
    }
    void TearDown() override
    {
        frame->close();
        unregisterResource(kBitmapId);
    }
    uint32_t shown()
    {
        frame->idle();
        offscreen::render(frame);
        return offscreen::pixel(frame, 70, 70);
    }

    KnobModeEditor editor;
    OrderListener listener;
    BitmapKeeper keeper;
    CFrame* frame = nullptr;
    CQEBOnOffButton* button = nullptr;
};

TEST_F(OnOffButtonTest, ShowsTheLowerHalfFromOneHalfUp)
{
    struct Case
    {
        float value;
        uint32_t colour;
    };
    for (const Case& c : {Case{0.f, kOff}, Case{0.49f, kOff}, Case{0.5f, kOn}, Case{1.f, kOn}, Case{0.2f, kOff}}) {
        button->setValue(c.value);
        EXPECT_EQ(shown(), opaque(c.colour)) << c.value;
        EXPECT_FALSE(button->isDirty());
    }
}

TEST_F(OnOffButtonTest, LeftClickTogglesAsOneEdit)
{
    struct Case
    {
        float before;
        float after;
    };
    for (const Case& c : {Case{0.f, 1.f}, Case{1.f, 0.f}, Case{0.7f, 0.f}, Case{0.4f, 1.f}, Case{0.5f, 0.f}}) {
        button->setValue(c.before);
        listener.events.clear();
        editor.begins.clear();
        editor.ends.clear();
        EXPECT_EQ(offscreen::press(frame, CPoint(70, 70)), kMouseDownEventHandledButDontNeedMovedOrUpEvents);
        EXPECT_FLOAT_EQ(button->getValue(), c.after) << c.before;
        const std::vector<ControlEvent> edit{{'b', 6, c.after}, {'v', 6, c.after}, {'e', 6, c.after}};
        EXPECT_EQ(listener.events, edit) << c.before;
        EXPECT_EQ(editor.begins, std::vector<int32_t>{6});
        EXPECT_EQ(editor.ends, std::vector<int32_t>{6});
        offscreen::release(frame, CPoint(70, 70));
        EXPECT_EQ(listener.events.size(), 3u) << "the release does nothing";
    }
    EXPECT_EQ(shown(), opaque(kOff)) << "the frame's redraw of dirty views shows the last state";
}

TEST_F(OnOffButtonTest, RightClickIsNotHandled)
{
    button->setValue(1);
    for (CButtonState b : {CButtonState(kRButton), CButtonState(kRButton | kControl), CButtonState(kMButton)})
        EXPECT_EQ(offscreen::press(frame, CPoint(70, 70), b), kMouseEventNotHandled) << b;
    EXPECT_FLOAT_EQ(button->getValue(), 1.f);
    EXPECT_TRUE(listener.events.empty());
}

TEST_F(OnOffButtonTest, WithoutListenerOrBitmapItStillToggles)
{
    auto* bare = new CQEBOnOffButton(CRect(0, 0, 20, 20), nullptr, 14, nullptr, 5);
    frame->addView(bare);
    offscreen::click(frame, CPoint(10, 10));
    EXPECT_FLOAT_EQ(bare->getValue(), 1.f);
    frame->idle();
    offscreen::render(frame);
    EXPECT_FALSE(bare->isDirty());
    EXPECT_EQ(offscreen::pixel(frame, 10, 10), opaque(0));
    EXPECT_EQ(editor.ends, std::vector<int32_t>{14});
}

TEST_F(OnOffButtonTest, StyleTypeNamesAndCopies)
{
    EXPECT_EQ(button->getStyle(), 0);
    button->setStyle(0x123456789LL);
    button->setValue(1);
    auto* copy = static_cast<CQEBOnOffButton*>(button->newCopy());
    EXPECT_EQ(copy->getStyle(), 0x123456789LL);
    EXPECT_FLOAT_EQ(copy->getValue(), 1.f);
    EXPECT_EQ(copy->getTag(), 6);
    for (const char* name : {"CQEBOnOffButton", "CControl", "CView", "CBaseObject"})
        EXPECT_TRUE(copy->isTypeOf(name)) << name;
    EXPECT_FALSE(copy->isTypeOf("COnOffButton"));
    copy->forget();
}

} // namespace
