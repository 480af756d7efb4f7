// The effect's editor as a host drives it: through the plug-in's dispatcher,
// offscreen, on a run loop with a fake clock.
#include "editor_fixture.h"

#include <ADEditor.h>
#include <CAbout.h>
#include <CAnimKnob3.h>
#include <COldVuMeter2.h>
#include <CPSKickButton.h>
#include <CPSRockerSwitch.h>
#include <CQEBOnOffButton.h>
#include <CSaveLoadButton.h>
#include <MyFrame.h>
#include <QEB_Rnvt_Timer.h>

#include <CButtons.h>
#include <COptionMenu.h>
#include <CParamDisplay.h>
#include <CTextEdit.h>

#include <value_text.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ostream>
#include <string>
#include <typeinfo>

using namespace VSTGUI;
using namespace editor_testing;

namespace {

// Any non-null window: without a display the frame draws offscreen.
void* const kParent = reinterpret_cast<void*>(0x1);

// Distinct values for the named parameters, set before the window opens.
constexpr float kValues[16] = {0.7f, 0.9f, 0.35f, 1.0f, 0.6f, 0.5f, 0.3f, 0.8f,
                               0.45f, 0.2f, 0.65f, 1.0f, 0.15f, 0.55f, 0.4f, 0.6f};

class ADEditorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        effect = std::make_unique<Glowmere2>(RecordingHost::callback, Glowmere2Parts{ADEditor::make});
        ASSERT_NE(editor(), nullptr);
    }
    void TearDown() override
    {
        if (effect)
            dispatch(*effect, effEditClose);
        effect.reset();
    }
    ADEditor* editor() const { return static_cast<ADEditor*>(effect->getEditor()); }
    CFrame* frame() const { return editor()->getFrame(); }
    bool open() { return dispatch(*effect, effEditOpen, 0, 0, kParent) != 0; }
    void close() { dispatch(*effect, effEditClose); }
    void idle() { dispatch(*effect, effEditIdle); }
    // One timer interval passes and the host sends its idle.
    void tick()
    {
        loop.advance(kEditorTimerInterval);
        idle();
    }
    meterhistorystruct& history() { return const_cast<meterhistorystruct&>(effect->getMeterHistory()); }
    // The meters read this entry from here on.
    void putHistory(double vuLeft, double clipLeft, double ppmLeft, double peakLeft, double vuMaxLeft)
    {
        meterhistorystruct& h = history();
        const int32_t r = h.readIndex.load();
        h.vuLeft[r] = vuLeft;
        h.clipLeft[r] = clipLeft;
        h.ppmLeft[r] = ppmLeft;
        h.peakMax2sLeft = peakLeft;
        h.vuMax2sLeft = vuMaxLeft;
    }
    std::string text(CParamDisplay* readout)
    {
        char buffer[256] = {};
        readout->getStringConvert()(readout->getValue(), buffer);
        return buffer;
    }

    FakeClockLoop loop;
    SyntheticArt art;
    RecordingHost host;
    std::unique_ptr<Glowmere2> effect;
};

// --- construction, open and close ---

TEST_F(ADEditorTest, RectangleIsTheBackgroundsSizeBeforeTheFirstOpen)
{
    ERect* rect = nullptr;
    ASSERT_EQ(dispatch(*effect, effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 420);
    EXPECT_EQ(rect->right, 440);
    EXPECT_TRUE(effect->getAeffect()->flags & effFlagsHasEditor);
}

TEST_F(ADEditorTest, OpenRefusesWithoutAParent)
{
    EXPECT_EQ(dispatch(*effect, effEditOpen, 0, 0, nullptr), 0);
    EXPECT_EQ(frame(), nullptr);
    EXPECT_EQ(loop.loop.TimerCount(), 0u);
}

TEST(ADEditorWithoutArt, OpenRefusesWithoutTheBackground)
{
    unsetenv("DISPLAY");
    FakeClockLoop loop;
    SyntheticArt art(false);
    RecordingHost host;
    Glowmere2 effect(RecordingHost::callback, Glowmere2Parts{ADEditor::make});
    EXPECT_EQ(dispatch(effect, effEditOpen, 0, 0, kParent), 0);
    EXPECT_EQ(effect.getEditor()->isOpen(), false);
    EXPECT_EQ(loop.loop.TimerCount(), 0u);
    ERect* rect = nullptr;
    dispatch(effect, effEditGetRect, 0, 0, &rect);
    EXPECT_EQ(rect->right, 0);
}

struct ExpectedView
{
    const std::type_info& type;
    int32_t tag;
    CRect place;
    // The value open gives it: a parameter's normalised or plain value, a
    // fixed number, or the current preset.
    enum Source { kFixed, kNormalised, kPlain, kPreset } source;
    int32_t parameter;
    float value; // kFixed: the value; kPlain: the read-out's maximum (0: none)
};

TEST_F(ADEditorTest, LayoutHasEveryViewInOrderWithClassTagPlaceAndValue)
{
    for (int i = 0; i < 16; ++i)
        effect->setParameter(i, kValues[i]);
    effect->setPresetNo(0);
    for (int i = 0; i < 16; ++i)
        effect->setParameter(i, kValues[i]);
    ASSERT_TRUE(open());

    using E = ExpectedView;
    const auto& display = typeid(CParamDisplay);
    const auto& knob = typeid(CAnimKnob3);
    const auto& onOff = typeid(CQEBOnOffButton);
    const ExpectedView expected[] = {
        {display, 0, CRect(34, 378, 79, 388), E::kFixed, 0, 0.f},
        {display, 0, CRect(81, 378, 126, 388), E::kFixed, 0, 0.f},
        {typeid(COldVuMeter2), 30, CRect(50, 31, 178, 121), E::kFixed, 0, 1e-5f},
        {typeid(COldVuMeter2), 30, CRect(260, 31, 388, 121), E::kFixed, 0, 1e-5f},
        {onOff, 0, CRect(52, 324, 89, 344), E::kNormalised, 0, 0},
        {onOff, 6, CRect(97, 266, 134, 286), E::kNormalised, 6, 0},
        {onOff, 10, CRect(306, 266, 343, 286), E::kNormalised, 10, 0},
        {typeid(CHorizontalSwitch), 15, CRect(188, 92, 254, 116), E::kNormalised, 15, 0},
        {onOff, 14, CRect(352, 324, 389, 344), E::kNormalised, 14, 0},
        {knob, 11, CRect(262, 199, 299, 236), E::kNormalised, 11, 0},
        {display, 0, CRect(253, 237, 308, 251), E::kPlain, 11, 12000},
        {knob, 12, CRect(307, 161, 344, 198), E::kNormalised, 12, 0},
        {display, 0, CRect(298, 200, 353, 214), E::kNormalised, 12, 0},
        {knob, 13, CRect(352, 199, 389, 236), E::kNormalised, 13, 0},
        {display, 0, CRect(343, 237, 398, 251), E::kPlain, 13, 20},
        {knob, 7, CRect(52, 199, 89, 236), E::kNormalised, 7, 0},
        {display, 0, CRect(44, 237, 99, 251), E::kPlain, 7, 500},
        {knob, 8, CRect(97, 161, 134, 198), E::kNormalised, 8, 0},
        {display, 0, CRect(88, 199, 143, 213), E::kNormalised, 8, 0},
        {knob, 9, CRect(142, 199, 179, 236), E::kNormalised, 9, 0},
        {display, 0, CRect(133, 237, 188, 251), E::kPlain, 9, 20},
        {knob, 3, CRect(262, 319, 299, 356), E::kNormalised, 3, 0},
        {display, 0, CRect(253, 357, 308, 371), E::kPlain, 3, 4},
        {knob, 1, CRect(142, 319, 179, 356), E::kNormalised, 1, 0},
        {display, 0, CRect(133, 357, 188, 371), E::kPlain, 1, 4},
        {knob, 2, CRect(202, 319, 239, 356), E::kNormalised, 2, 0},
        {display, 0, CRect(193, 357, 248, 371), E::kNormalised, 2, 0},
        {knob, 5, CRect(202, 236, 239, 273), E::kNormalised, 5, 0},
        {display, 0, CRect(193, 274, 248, 288), E::kPlain, 5, 8},
        {knob, 4, CRect(191, 143, 251, 202), E::kNormalised, 4, 0},
        {display, 0, CRect(189, 202, 253, 216), E::kNormalised, 4, 0},
        {typeid(CAbout), 29, CRect(131, 374, 312, 391), E::kFixed, 0, 0.f},
        {typeid(CTextEdit), 1000, CRect(171, 399, 289, 412), E::kFixed, 0, 0.f},
        {typeid(COptionMenu), 1012, CRect(290, 397, 300, 411), E::kPreset, 0, 0},
        {typeid(CPSRockerSwitch), 1001, CRect(310, 398, 341, 412), E::kFixed, 0, 0.f},
        {typeid(CSaveLoadButton), 1002, CRect(17, 398, 29, 412), E::kFixed, 0, 0.f},
        {typeid(CSaveLoadButton), 1003, CRect(67, 398, 79, 412), E::kFixed, 0, 0.f},
        {typeid(CPSKickButton), 1013, CRect(29, 400, 66, 410), E::kFixed, 0, 0.f},
        {typeid(CSaveLoadButton), 1004, CRect(147, 398, 159, 412), E::kFixed, 0, 0.f},
        {typeid(CSaveLoadButton), 1005, CRect(88, 398, 100, 412), E::kFixed, 0, 0.f},
        {typeid(CPSKickButton), 1014, CRect(101, 400, 148, 410), E::kFixed, 0, 0.f},
        {typeid(CPSKickButton), 1017, CRect(371, 398, 383, 412), E::kFixed, 0, 0.f},
        {typeid(CPSKickButton), 1015, CRect(349, 398, 361, 412), E::kFixed, 0, 0.f},
        {typeid(CPSKickButton), 1018, CRect(414, 398, 426, 412), E::kFixed, 0, 0.f},
        {typeid(CPSKickButton), 1016, CRect(392, 398, 404, 412), E::kFixed, 0, 0.f},
    };
    ASSERT_EQ(frame()->getNbViews(), 45);
    ASSERT_EQ(std::size(expected), 45u);
    for (int i = 0; i < 45; ++i) {
        SCOPED_TRACE("view " + std::to_string(i + 1));
        const ExpectedView& e = expected[i];
        auto* control = dynamic_cast<CControl*>(frame()->getView(i));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(typeid(*control), e.type);
        EXPECT_EQ(control->getTag(), e.tag);
        EXPECT_EQ(control->getViewSize(), e.place);
        float value = e.value;
        switch (e.source) {
        case E::kFixed: break;
        case E::kNormalised: value = effect->getParameter(e.parameter); break;
        case E::kPlain:
            value = effect->getParameterValue(e.parameter);
            if (e.value > 0)
                value = std::min(value, e.value);
            break;
        case E::kPreset: value = static_cast<float>(effect->getPresetNo()); break;
        }
        EXPECT_FLOAT_EQ(control->getValue(), value);
    }
    // The sources that are not the hook's: unquantised switch and buttons, the
    // shape knob's normalised value.
    EXPECT_FLOAT_EQ(editor()->getPrePostSwitch()->getValue(), 0.6f);
    EXPECT_FLOAT_EQ(editor()->getButton(0)->getValue(), 0.7f);
    EXPECT_FLOAT_EQ(editor()->getKnob(5)->getValue(), 0.5f);
    EXPECT_EQ(frame()->getBackground()->getResourceDescription().id, 13128);
    EXPECT_EQ(frame()->getKnobMode(), 2);
    EXPECT_TRUE(dynamic_cast<MyFrame*>(frame()));
}

TEST_F(ADEditorTest, KnobsHaveTheirDefaultsAndFiftyOneFrames)
{
    ASSERT_TRUE(open());
    const std::pair<int, float> defaults[] = {{11, 0.7f}, {12, 0.f}, {13, 0.5f}, {7, 0.3f}, {8, 0.f}, {9, 0.5f},
                                              {3, 0.5f},  {1, 0.5f}, {2, 1.f},   {5, 3.f / 7.f}, {4, 0.25f}};
    for (auto [tag, value] : defaults) {
        CAnimKnob3* knob = editor()->getKnob(tag);
        ASSERT_NE(knob, nullptr) << tag;
        EXPECT_FLOAT_EQ(knob->getDefaultValue(), value) << tag;
        EXPECT_EQ(knob->getNumSubPixmaps(), 51) << tag;
        EXPECT_EQ(knob->getListener(), static_cast<CControlListener*>(editor()));
    }
    EXPECT_FLOAT_EQ(editor()->getKnob(5)->getDefaultValue(), 0.42857143f);
    EXPECT_EQ(editor()->getKnob(4)->getHeightOfOneImage(), 59);
    EXPECT_EQ(editor()->getKnob(11)->getHeightOfOneImage(), 37);
    EXPECT_FLOAT_EQ(editor()->getMeter(0)->getDefaultValue(), 0.0001f);
    EXPECT_FLOAT_EQ(editor()->getMeter(1)->getDefaultValue(), 0.0001f);
    EXPECT_EQ(editor()->getPrePostSwitch()->getNumSubPixmaps(), 3);
}

TEST_F(ADEditorTest, ReadoutsPaintTheBackgroundUnderThemInTheirColours)
{
    ASSERT_TRUE(open());
    struct Expected
    {
        CParamDisplay* readout;
        CPoint backOffset;
        CColor colour;
        float maximum;
    };
    const CColor darkGrey{90, 85, 70, 255};
    const Expected expected[] = {
        {editor()->getLatencyMsReadout(), CPoint(34, 378), darkGrey, 1},
        {editor()->getLatencySamplesReadout(), CPoint(81, 378), darkGrey, 1},
        {editor()->getReadout(11), CPoint(253, 237), kBlackCColor, 12000},
        {editor()->getReadout(12), CPoint(298, 199), kBlackCColor, 1},
        {editor()->getReadout(13), CPoint(343, 237), kBlackCColor, 20},
        {editor()->getReadout(7), CPoint(44, 237), kBlackCColor, 500},
        {editor()->getReadout(8), CPoint(88, 199), kBlackCColor, 40},
        {editor()->getReadout(9), CPoint(133, 237), kBlackCColor, 20},
        {editor()->getReadout(3), CPoint(253, 357), kBlackCColor, 4},
        {editor()->getReadout(1), CPoint(133, 357), kBlackCColor, 4},
        {editor()->getReadout(2), CPoint(193, 357), kBlackCColor, 1},
        {editor()->getReadout(5), CPoint(193, 274), kBlackCColor, 8},
        {editor()->getReadout(4), CPoint(189, 202), kBlackCColor, 32},
    };
    for (const Expected& e : expected) {
        ASSERT_NE(e.readout, nullptr);
        SCOPED_TRACE(e.readout->getViewSize().left);
        EXPECT_EQ(e.readout->getBackground()->getResourceDescription().id, 13128);
        EXPECT_EQ(e.readout->getBackOffset(), e.backOffset);
        EXPECT_EQ(e.readout->getFontColor(), e.colour);
        EXPECT_FLOAT_EQ(e.readout->getMax(), e.maximum);
        EXPECT_EQ(e.readout->getFont(), kNormalFontVerySmall);
        EXPECT_EQ(e.readout->getHoriAlign(), kCenterText);
        EXPECT_EQ(e.readout->getListener(), nullptr);
        EXPECT_NE(e.readout->getStringConvert(), nullptr);
    }
    EXPECT_EQ(editor()->getLatencyMsReadout()->getStringConvert(),
              static_cast<CParamDisplay::StringConvert>(msStringConvert));
    EXPECT_EQ(editor()->getLatencySamplesReadout()->getStringConvert(),
              static_cast<CParamDisplay::StringConvert>(smpStringConvert));
    for (int i : {11, 7})
        EXPECT_EQ(editor()->getReadout(i)->getStringConvert(), static_cast<CParamDisplay::StringConvert>(HzStringConvert));
    for (int i : {13, 9, 3, 1})
        EXPECT_EQ(editor()->getReadout(i)->getStringConvert(), static_cast<CParamDisplay::StringConvert>(dBStringConvert));
    for (int i : {12, 8, 2, 4})
        EXPECT_EQ(editor()->getReadout(i)->getStringConvert(),
                  static_cast<CParamDisplay::StringConvert>(percentStringConvert));
    EXPECT_EQ(editor()->getReadout(5)->getStringConvert(), static_cast<CParamDisplay::StringConvert>(shapeStringConvert));
}

TEST_F(ADEditorTest, ReadoutTextsKeepToTheirMaxima)
{
    ASSERT_TRUE(open());
    effect->setParameter(11, 1.0f);
    EXPECT_EQ(text(editor()->getReadout(11)), "12000Hz");
    effect->setParameter(11, 0.0f);
    EXPECT_NE(text(editor()->getReadout(11)), "1Hz");
    EXPECT_GT(editor()->getReadout(11)->getValue(), 1.f);
    // Reopened at the top of the range: the maximum comes before the value.
    effect->setParameter(11, 1.0f);
    close();
    ASSERT_TRUE(open());
    EXPECT_EQ(text(editor()->getReadout(11)), "12000Hz");
    for (int i : {1, 3}) {
        effect->setParameter(i, 1.0f);
        EXPECT_FLOAT_EQ(editor()->getReadout(i)->getValue(), std::min(effect->getParameterValue(i), 4.f));
        EXPECT_LE(editor()->getReadout(i)->getValue(), 4.f);
    }
    effect->setParameter(5, 1.0f);
    EXPECT_EQ(text(editor()->getReadout(5)), "digital");
    effect->setParameter(2, 0.5f);
    EXPECT_EQ(text(editor()->getReadout(2)), "50%");
    EXPECT_EQ(text(editor()->getLatencySamplesReadout()), "0smps");
    EXPECT_EQ(text(editor()->getLatencyMsReadout()), "0ms");
}

TEST_F(ADEditorTest, AboutBoxIsLastBeforeTheBarWithItsDisplayArea)
{
    ASSERT_TRUE(open());
    CAbout* about = editor()->getAbout();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(frame()->getView(31), about);
    EXPECT_EQ(about->getDisplayArea(), CRect(0, 0, 440, 120));
    EXPECT_EQ(about->getBackground()->getResourceDescription().id, 13143);
}

TEST_F(ADEditorTest, SecondOpenClosesTheFirstWindow)
{
    ASSERT_TRUE(open());
    CAnimKnob3* first = editor()->getKnob(4);
    first->remember();
    ASSERT_TRUE(open());
    EXPECT_EQ(frame()->getNbViews(), 45);
    EXPECT_EQ(loop.loop.TimerCount(), 1u);
    EXPECT_NE(editor()->getKnob(4), first);
    EXPECT_FALSE(first->isAttached()) << "the first window's views were released";
    first->forget();
}

TEST_F(ADEditorTest, CloseDropsEveryPointerAndReopenBuildsAFreshSet)
{
    ASSERT_TRUE(open());
    close();
    EXPECT_EQ(frame(), nullptr);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(editor()->getKnob(i), nullptr);
        EXPECT_EQ(editor()->getButton(i), nullptr);
        EXPECT_EQ(editor()->getReadout(i), nullptr);
    }
    EXPECT_EQ(editor()->getPrePostSwitch(), nullptr);
    EXPECT_EQ(editor()->getMeter(0), nullptr);
    EXPECT_EQ(editor()->getMeter(1), nullptr);
    EXPECT_EQ(editor()->getAbout(), nullptr);
    EXPECT_EQ(editor()->getLatencyMsReadout(), nullptr);
    EXPECT_EQ(editor()->getNameEdit(), nullptr);
    EXPECT_EQ(loop.loop.TimerCount(), 0u);
    close(); // twice is harmless
    idle();
    ASSERT_TRUE(open());
    EXPECT_EQ(frame()->getNbViews(), 45);
}

TEST_F(ADEditorTest, HundredOpenCloseCycles)
{
    for (int i = 0; i < 100; ++i) {
        ASSERT_TRUE(open());
        tick();
        close();
    }
    EXPECT_EQ(loop.loop.TimerCount(), 0u);
}

// --- the hook ---

TEST_F(ADEditorTest, HookTableForEveryIndex)
{
    ASSERT_TRUE(open());
    struct Case
    {
        int index;
        float set;
        float control;
        float readout; // NaN: no read-out; -1: the plain value (clamped)
    };
    const float none = std::nanf("");
    const Case cases[] = {
        {0, 0.7f, 1.f, none},   {0, 0.3f, 0.f, none},   {6, 0.6f, 1.f, none},  {10, 0.2f, 0.f, none},
        {14, 0.9f, 1.f, none},  {1, 0.3f, 0.3f, -1},    {2, 0.4f, 0.4f, 0.4f}, {3, 0.8f, 0.8f, -1},
        {4, 0.2f, 0.2f, 0.2f},  {7, 0.1f, 0.1f, -1},    {8, 0.9f, 0.9f, 0.9f}, {9, 0.6f, 0.6f, -1},
        {11, 0.5f, 0.5f, -1},   {12, 0.35f, 0.35f, 0.35f}, {13, 0.95f, 0.95f, -1},
        {15, 0.24f, 0.f, none}, {15, 0.25f, 0.5f, none}, {15, 0.74f, 0.5f, none}, {15, 0.75f, 1.f, none},
        {15, 1.f, 1.f, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("index " + std::to_string(c.index) + " value " + std::to_string(c.set));
        effect->setParameter(c.index, c.set);
        CControl* control = c.index == 15 ? static_cast<CControl*>(editor()->getPrePostSwitch())
                            : editor()->getButton(c.index) ? static_cast<CControl*>(editor()->getButton(c.index))
                                                           : editor()->getKnob(c.index);
        ASSERT_NE(control, nullptr);
        EXPECT_FLOAT_EQ(control->getValue(), c.control);
        CParamDisplay* readout = editor()->getReadout(c.index);
        if (std::isnan(c.readout)) {
            EXPECT_EQ(readout, nullptr);
        } else if (c.readout < 0) {
            ASSERT_NE(readout, nullptr);
            EXPECT_FLOAT_EQ(readout->getValue(), std::min(effect->getParameterValue(c.index), readout->getMax()));
        } else {
            ASSERT_NE(readout, nullptr);
            EXPECT_FLOAT_EQ(readout->getValue(), c.readout);
        }
    }
}

TEST_F(ADEditorTest, ShapeKnobShowsWholeShapes)
{
    ASSERT_TRUE(open());
    for (float v = 0.f; v <= 1.f; v += 0.03f) {
        effect->setParameter(5, v);
        const float shown = editor()->getKnob(5)->getValue();
        const float steps = shown * 7.f;
        EXPECT_NEAR(steps, std::round(steps), 1e-5) << v;
        EXPECT_FLOAT_EQ(shown, effect->getParameterValue(5) / 7.f);
        EXPECT_FLOAT_EQ(editor()->getReadout(5)->getValue(), effect->getParameterValue(5));
    }
}

TEST_F(ADEditorTest, IndicesWithoutAViewAndAClosedEditorChangeNothing)
{
    ASSERT_TRUE(open());
    auto snapshot = [&] {
        std::vector<float> values;
        for (int i = 0; i < frame()->getNbViews(); ++i)
            values.push_back(static_cast<CControl*>(frame()->getView(i))->getValue());
        return values;
    };
    const auto before = snapshot();
    for (int index : {16, 20, 27, 31, 32, -1, -100, 1000})
        editor()->setParameter(index, 0.5f);
    for (int index : {16, 27, 31, 32})
        effect->setParameter(index, 0.9f);
    EXPECT_EQ(snapshot(), before);

    close();
    effect->setParameter(4, 0.77f);
    editor()->setParameter(4, 0.77f);
    editor()->setParameter(-1, 0.f);
    ASSERT_TRUE(open());
    EXPECT_FLOAT_EQ(editor()->getKnob(4)->getValue(), 0.77f);
}

// --- the control road ---

TEST_F(ADEditorTest, KnobDragAutomatesTheParameterWithBeginAndEnd)
{
    ASSERT_TRUE(open());
    effect->setParameter(4, 0.5f);
    host.clear();
    offscreen::press(frame(), CPoint(220, 170));
    offscreen::move(frame(), CPoint(220, 120), kLButton);
    offscreen::release(frame(), CPoint(220, 120));
    const auto begins = host.of(audioMasterBeginEdit);
    const auto automates = host.of(audioMasterAutomate);
    const auto ends = host.of(audioMasterEndEdit);
    ASSERT_EQ(begins.size(), 1u);
    EXPECT_EQ(begins[0].index, 4);
    ASSERT_FALSE(automates.empty());
    EXPECT_EQ(automates.back().index, 4);
    EXPECT_FLOAT_EQ(automates.back().value, 0.6f);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].index, 4);
    EXPECT_FLOAT_EQ(effect->getParameter(4), 0.6f);
    EXPECT_FLOAT_EQ(editor()->getKnob(4)->getValue(), 0.6f);
}

TEST_F(ADEditorTest, ButtonClickTogglesTheParameter)
{
    ASSERT_TRUE(open());
    effect->setParameter(6, 1.f);
    offscreen::click(frame(), CPoint(110, 275));
    EXPECT_FLOAT_EQ(effect->getParameter(6), 0.f);
    EXPECT_FLOAT_EQ(editor()->getButton(6)->getValue(), 0.f);
}

TEST_F(ADEditorTest, OnlyHostParametersReachTheHostAsEdits)
{
    ASSERT_TRUE(open());
    host.clear();
    offscreen::click(frame(), CPoint(100, 60));  // a meter: tag 30
    offscreen::click(frame(), CPoint(335, 405)); // the rocker: 1001
    offscreen::click(frame(), CPoint(200, 380)); // the about box: 29
    offscreen::click(frame(), CPoint(200, 380));
    for (VstInt32 opcode : {audioMasterBeginEdit, audioMasterEndEdit})
        for (const HostCall& c : host.of(opcode))
            EXPECT_TRUE(c.index >= 0 && c.index < 28) << c.index;
    editor()->beginEdit(30);
    editor()->endEdit(30);
    editor()->beginEdit(28);
    editor()->beginEdit(-1);
    EXPECT_TRUE(host.of(audioMasterBeginEdit).empty());
    EXPECT_TRUE(host.of(audioMasterEndEdit).empty());
    editor()->beginEdit(27);
    editor()->endEdit(27);
    EXPECT_EQ(host.of(audioMasterBeginEdit).size(), 1u);
    EXPECT_EQ(host.of(audioMasterEndEdit).size(), 1u);
}

TEST_F(ADEditorTest, CloseDuringAKnobDragEndsTheEdit)
{
    ASSERT_TRUE(open());
    host.clear();
    offscreen::press(frame(), CPoint(220, 170));
    offscreen::move(frame(), CPoint(220, 150), kLButton);
    close();
    const auto ends = host.of(audioMasterEndEdit);
    ASSERT_EQ(host.of(audioMasterBeginEdit).size(), 1u);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].index, 4);
}

// A window closed while its name is being edited keeps the name, as a focus
// loss does. The rename tells the host, which may close the editor, or close
// and open it, from inside that call: nothing is closed twice, a window opened
// there stays open and works.
TEST_F(ADEditorTest, CloseDuringARenameKeepsTheName)
{
    enum class Answer { None, Close, CloseAndOpen };
    for (const Answer answer : {Answer::None, Answer::Close, Answer::CloseAndOpen}) {
        SCOPED_TRACE(static_cast<int>(answer));
        ASSERT_TRUE(open());
        char before[kVstMaxProgNameLen + 1] = {};
        dispatch(*effect, effGetProgramName, 0, 0, before);
        offscreen::click(frame(), CPoint(230, 405));
        ASSERT_TRUE(editor()->getNameEdit()->isEditing());
        offscreen::key(frame(), 'k', 0);
        int answered = 0;
        host.setAnswer(audioMasterUpdateDisplay, [&] {
            if (answer == Answer::None || answered++)
                return;
            close();
            if (answer == Answer::CloseAndOpen)
                open();
        });
        close();
        host.setAnswer(audioMasterUpdateDisplay, {});
        char after[kVstMaxProgNameLen + 1] = {};
        dispatch(*effect, effGetProgramName, 0, 0, after);
        EXPECT_EQ(std::string(after), std::string(before) + "k");
        if (answer != Answer::CloseAndOpen) {
            EXPECT_EQ(frame(), nullptr);
            EXPECT_EQ(loop.loop.TimerCount(), 0u);
        } else {
            ASSERT_NE(frame(), nullptr) << "the window the host opened stays";
            EXPECT_EQ(editor()->getNameEdit()->getText(), std::string(before) + "k");
            effect->setParameter(6, 1.f);
            offscreen::click(frame(), CPoint(110, 275));
            EXPECT_FLOAT_EQ(effect->getParameter(6), 0.f);
            close();
        }
        // The next round starts from the old name.
        dispatch(*effect, effSetProgramName, 0, 0, before);
    }
}

TEST_F(ADEditorTest, EffectDestroyedWithTheWindowOpenDuringADrag)
{
    ASSERT_TRUE(open());
    tick();
    host.clear();
    offscreen::press(frame(), CPoint(220, 170));
    offscreen::move(frame(), CPoint(220, 150), kLButton);
    effect.reset();
    EXPECT_EQ(loop.loop.TimerCount(), 0u) << "the timer stopped before the editor went";
    const auto ends = host.of(audioMasterEndEdit);
    ASSERT_EQ(ends.size(), 1u);
    EXPECT_EQ(ends[0].index, 4);
    loop.advance(1.0);
    loop.loop.Pump();
}

// --- an editor the host opens from inside its own close ---

// What the window is in the middle of when the host closes it, the call of
// that close the host answers by opening the editor again, and how the
// editor opened there goes in the end.
enum class Unfinished { kKnobPressed, kNameEdited };
enum class Goes { kHostCloses, kEffectDestroyedDuringADrag };

struct OpenInsideCloseCase
{
    const char* name;
    Unfinished unfinished;
    VstInt32 answeredCall;
    Goes goes;
};

void PrintTo(const OpenInsideCloseCase& c, std::ostream* out) { *out << c.name; }

const OpenInsideCloseCase kOpenInsideCloseCases[] = {
    {"KnobEndEditThenHostCloses", Unfinished::kKnobPressed, audioMasterEndEdit, Goes::kHostCloses},
    {"KnobEndEditThenEffectGoes", Unfinished::kKnobPressed, audioMasterEndEdit, Goes::kEffectDestroyedDuringADrag},
    {"RenameUpdateThenHostCloses", Unfinished::kNameEdited, audioMasterUpdateDisplay, Goes::kHostCloses},
    {"RenameUpdateThenEffectGoes", Unfinished::kNameEdited, audioMasterUpdateDisplay,
     Goes::kEffectDestroyedDuringADrag},
};

class ADEditorOpenInsideCloseTest : public ADEditorTest, public ::testing::WithParamInterface<OpenInsideCloseCase>
{
protected:
    std::string programName()
    {
        char name[kVstMaxProgNameLen + 1] = {};
        dispatch(*effect, effGetProgramName, 0, 0, name);
        return name;
    }
};

TEST_P(ADEditorOpenInsideCloseTest, TheEditorOpenedThereStaysWorksAndGoesAtItsOwnClose)
{
    const OpenInsideCloseCase& c = GetParam();
    ASSERT_TRUE(open());
    const std::string name = programName();
    if (c.unfinished == Unfinished::kKnobPressed) {
        offscreen::press(frame(), CPoint(220, 170));
    } else {
        offscreen::click(frame(), CPoint(230, 405));
        offscreen::key(frame(), 'k', 0);
    }
    int answers = 0;
    host.setAnswer(c.answeredCall, [&] {
        if (!answers++) {
            EXPECT_TRUE(open());
        }
    });
    close();
    host.setAnswer(c.answeredCall, {});
    ASSERT_EQ(answers, 1) << "the close made no such call";
    ASSERT_NE(frame(), nullptr) << "the window the host opened stays";
    EXPECT_TRUE(editor()->isOpen());
    EXPECT_EQ(loop.loop.TimerCount(), 1u) << "the new window's timer, and the old one's gone";
    if (c.unfinished == Unfinished::kNameEdited) {
        EXPECT_EQ(programName(), name + "k") << "the closed window's name is kept";
    }

    // The mouse: a drag is one edit, heard whole; "low on" switches.
    effect->setParameter(4, 0.5f);
    host.clear();
    offscreen::press(frame(), CPoint(220, 170));
    offscreen::move(frame(), CPoint(220, 120), kLButton);
    offscreen::release(frame(), CPoint(220, 120));
    EXPECT_EQ(host.of(audioMasterBeginEdit).size(), 1u);
    ASSERT_FALSE(host.of(audioMasterAutomate).empty());
    EXPECT_FLOAT_EQ(host.of(audioMasterAutomate).back().value, 0.6f);
    EXPECT_EQ(host.of(audioMasterEndEdit).size(), 1u);
    EXPECT_FLOAT_EQ(effect->getParameter(4), 0.6f);
    effect->setParameter(6, 1.f);
    offscreen::click(frame(), CPoint(110, 275));
    EXPECT_FLOAT_EQ(effect->getParameter(6), 0.f);
    // The keys: a letter typed into the name field, committed by Return.
    const std::string before = programName();
    offscreen::click(frame(), CPoint(230, 405));
    offscreen::key(frame(), 'x', 0);
    offscreen::key(frame(), 0, kVKeyReturn);
    EXPECT_EQ(programName(), before + "x");
    // Its timers run at the host's idles: the rocker a wheel step tilted
    // comes back to rest at the first idle after its time.
    offscreen::wheel(frame(), CPoint(335, 405), 1);
    ASSERT_NE(editor()->getPresetRocker()->getValue(), 0.f);
    loop.advance(CRockerSwitch::kWheelReturnMs / 1000.0);
    idle();
    EXPECT_FLOAT_EQ(editor()->getPresetRocker()->getValue(), 0.f);

    // At its own close it goes whole, a drag in progress ending there.
    host.clear();
    offscreen::press(frame(), CPoint(220, 170));
    if (c.goes == Goes::kHostCloses) {
        close();
        EXPECT_EQ(frame(), nullptr);
        EXPECT_FALSE(editor()->isOpen());
    } else {
        effect.reset();
    }
    EXPECT_EQ(host.of(audioMasterEndEdit).size(), 1u);
    EXPECT_EQ(loop.loop.TimerCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ADEditorOpenInsideCloseTest, ::testing::ValuesIn(kOpenInsideCloseCases),
                         [](const ::testing::TestParamInfo<OpenInsideCloseCase>& info) { return info.param.name; });

TEST_F(ADEditorTest, MeterClickResetsBothHoldsOnlyWhenOneHolds)
{
    ASSERT_TRUE(open());
    COldVuMeter2* left = editor()->getMeter(0);
    COldVuMeter2* right = editor()->getMeter(1);
    offscreen::render(frame());
    frame()->idle();
    offscreen::render(frame());
    ASSERT_FALSE(frame()->hasDamage());

    offscreen::click(frame(), CPoint(100, 60));
    EXPECT_FALSE(frame()->hasDamage()) << "neither holds: nothing is redrawn";

    right->setValue2(1.f);
    right->setValue2(0.f);
    ASSERT_TRUE(right->getHold());
    ASSERT_FALSE(left->getHold());
    offscreen::click(frame(), CPoint(100, 60));
    EXPECT_FALSE(left->getHold());
    EXPECT_FALSE(right->getHold());
    EXPECT_TRUE(left->isDirty());
    EXPECT_TRUE(right->isDirty());
    EXPECT_EQ(offscreen::render(frame()), CRect(0, 0, 440, 420)) << "the whole frame";
}

// --- idle, refresh, suspend and resume ---

TEST_F(ADEditorTest, IdleScalesTheHistoryForTheMeters)
{
    ASSERT_TRUE(open());
    putHistory(1.0, 0.0, 0.5, 1.0, 0.1);
    idle();
    COldVuMeter2* left = editor()->getMeter(0);
    EXPECT_FLOAT_EQ(left->getValue1(), static_cast<float>(1.0 * 1.58 * 0.98));
    EXPECT_FLOAT_EQ(left->getValue1(), 1.5484f);
    EXPECT_FLOAT_EQ(left->getValue3(), 0.5f);
    EXPECT_DOUBLE_EQ(left->getPeakTextValue(), 1.0);
    EXPECT_DOUBLE_EQ(left->getVUTextValue(), static_cast<float>(0.1 * 1.58 * 4.98));
    char vuText[32];
    std::snprintf(vuText, sizeof vuText, "%2.2fVU", 20 * std::log10(left->getVUTextValue()));
    EXPECT_STREQ(vuText, "-2.08VU");
    EXPECT_TRUE(left->isDirty());
    EXPECT_GE(left->getValue(), 0.f);
    EXPECT_LT(left->getValue(), 2.2e-6f);

    putHistory(0.5, 0.0, 0.0, 0.0, 0.0);
    idle();
    EXPECT_FLOAT_EQ(left->getValue1(), 0.7742f);
}

TEST_F(ADEditorTest, ClipLightsHoldsAndClearsThroughTheRefreshAndAClick)
{
    ASSERT_TRUE(open());
    COldVuMeter2* left = editor()->getMeter(0);
    putHistory(0.5, 1.0, 0.5, 1.0, 0.5);
    idle();
    EXPECT_GE(left->getValue2(), 0.5f);
    putHistory(0.5, 0.0, 0.5, 1.0, 0.5);
    idle();
    EXPECT_TRUE(left->getHold());
    offscreen::click(frame(), CPoint(300, 60));
    EXPECT_FALSE(left->getHold());
}

TEST_F(ADEditorTest, MetersFreezeWhileTheAboutBoxShows)
{
    ASSERT_TRUE(open());
    putHistory(0.5, 0.0, 0.5, 0.5, 0.5);
    idle();
    COldVuMeter2* left = editor()->getMeter(0);
    const uint64_t refreshes = editor()->getRefreshCount();
    offscreen::click(frame(), CPoint(200, 380));
    ASSERT_FLOAT_EQ(editor()->getAbout()->getValue(), 1.f);
    offscreen::render(frame());
    putHistory(1.0, 1.0, 1.0, 1.0, 1.0);
    for (int i = 0; i < 3; ++i)
        tick();
    EXPECT_EQ(editor()->getRefreshCount(), refreshes);
    EXPECT_FLOAT_EQ(left->getValue1(), 0.7742f);
    EXPECT_FALSE(left->getHold());

    offscreen::click(frame(), CPoint(10, 10)); // anywhere on the about view closes it
    ASSERT_FLOAT_EQ(editor()->getAbout()->getValue(), 0.f);
    tick();
    EXPECT_EQ(editor()->getRefreshCount(), refreshes + 1);
    EXPECT_FLOAT_EQ(left->getValue1(), 1.5484f);
}

// Counts its drawings; it sits inside the left meter's face.
class DrawCounter : public CView
{
public:
    explicit DrawCounter(const CRect& r) : CView(r) {}
    void draw(CDrawContext*) override { ++draws; }
    int draws = 0;
};

TEST_F(ADEditorTest, EveryHostIdleOverAnIntervalRefreshesAndPaintsOnce)
{
    ASSERT_TRUE(open());
    auto* counter = new DrawCounter(CRect(60, 40, 61, 41));
    counter->setMouseEnabled(false);
    frame()->addView(counter);
    idle();
    const uint64_t refreshes = editor()->getRefreshCount();
    const int draws = counter->draws;
    constexpr int kIdles = 30;
    for (int i = 0; i < kIdles; ++i)
        tick();
    EXPECT_EQ(editor()->getRefreshCount() - refreshes, static_cast<uint64_t>(kIdles));
    EXPECT_EQ(counter->draws - draws, kIdles);
}

TEST_F(ADEditorTest, TheTimerAloneRefreshesWhenTheHostPumpsTheLoop)
{
    ASSERT_TRUE(open());
    const uint64_t refreshes = editor()->getRefreshCount();
    for (int i = 0; i < 10; ++i) {
        loop.advance(kEditorTimerInterval);
        loop.loop.Pump();
    }
    EXPECT_EQ(editor()->getRefreshCount() - refreshes, 10u);
}

TEST_F(ADEditorTest, RefreshLeavesTheProcessRandomSequenceAlone)
{
    ASSERT_TRUE(open());
    std::srand(77);
    const int expected = std::rand();
    std::srand(77);
    for (int i = 0; i < 10; ++i)
        tick();
    EXPECT_EQ(std::rand(), expected);
    // The meters still count as changed at every tick.
    COldVuMeter2* left = editor()->getMeter(0);
    const float before = left->getValue();
    tick();
    EXPECT_NE(left->getValue(), before);
}

TEST_F(ADEditorTest, IdleWithTheWindowClosedDoesNothing)
{
    idle();
    EXPECT_EQ(editor()->getRefreshCount(), 0u);
    ASSERT_TRUE(open());
    close();
    idle();
    tick();
    EXPECT_EQ(editor()->getRefreshCount(), 0u);
}

TEST_F(ADEditorTest, ReadoutsShowTheLevelAcrossTheTwoSecondRestartsOfASteadyTone)
{
    // A host plays a steady tone in blocks of 1024 and idles the editor after
    // each: every two seconds each maximum runs out, and no read-out may show
    // "-oo" meanwhile. (The VU takes about ten seconds to come to rest.)
    host.setRecording(false);
    effect->setSampleRate(44100.0f);
    effect->resume();
    ASSERT_TRUE(open());
    constexpr int kFrames = 1024;
    float inL[kFrames], inR[kFrames], outL[kFrames], outR[kFrames];
    for (int i = 0; i < kFrames; ++i) {
        inL[i] = i % 2 ? 0.3f : -0.3f;
        inR[i] = i % 2 ? -0.2f : 0.2f;
    }
    float* ins[2] = {inL, inR};
    float* outs[2] = {outL, outR};
    const uint64_t refreshes = editor()->getRefreshCount();
    for (int block = 0; block < 862; ++block) {
        effect->processReplacing(ins, outs, kFrames);
        idle();
        for (int channel : {0, 1}) {
            const COldVuMeter2* meter = editor()->getMeter(channel);
            ASSERT_STRNE(meterReadout(meter->getPeakTextValue(), "dB").text, "-oodB")
                << "channel " << channel << ", block " << block;
            ASSERT_STRNE(meterReadout(meter->getVUTextValue(), "VU").text, "-ooVU")
                << "channel " << channel << ", block " << block;
        }
    }
    EXPECT_EQ(editor()->getRefreshCount() - refreshes, 862u);
}

TEST_F(ADEditorTest, SuspendRestsTheMetersAndMarksTheFrame)
{
    ASSERT_TRUE(open());
    putHistory(1.0, 1.0, 1.0, 1.0, 1.0);
    idle();
    offscreen::render(frame());
    COldVuMeter2* left = editor()->getMeter(0);
    editor()->suspend();
    EXPECT_FLOAT_EQ(left->getValue1(), 1e-9f);
    EXPECT_FLOAT_EQ(left->getValue3(), 1e-9f);
    EXPECT_TRUE(left->getHold()) << "a lit LED turns to held";
    EXPECT_TRUE(frame()->isDirty());

    editor()->resume();
    EXPECT_FLOAT_EQ(left->getValue1(), 1e-9f);
    EXPECT_FLOAT_EQ(editor()->getLatencySamplesReadout()->getValue(), 0.f);

    close();
    editor()->suspend(); // closed: nothing
    editor()->resume();
}

} // namespace
