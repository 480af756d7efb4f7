// Host controls made from a plug-in's parameters: which kind the display
// texts give, the names, the steps, and the texts each kind shows.
#include "CPluginWrapperInterface.h"
#include "ControlValue.h"
#include "VSTControls.h"
#include "WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <set>

namespace {

using DisplayFunction = std::function<std::string(float)>;

// A plug-in seen through the loader's interface: one display rule per
// parameter, and the loader's rules for writes (equal values and flagged
// parameters are not sent).
class FakeWrapper : public wrappertest::CPluginWrapperStub
{
public:
    // The size of displays is read before the vector is moved from, because values is declared
    // ahead of displays_ and members are initialised in declaration order. Swapping the two
    // declarations would size values from an emptied vector. Parameters with no start value stand
    // at 0.5.
    explicit FakeWrapper(std::vector<DisplayFunction> displays, std::vector<float> start = {})
        : values(displays.size(), 0.5f), displays_(std::move(displays))
    {
        // The shorter of the two lengths bounds the copy: surplus start values are ignored, and
        // parameters past the end of start keep 0.5.
        for (size_t i = 0; i < std::min(start.size(), values.size()); ++i)
            values[i] = start[i];
    }

    long GetNumParams() override { return static_cast<long>(values.size()); }
    float GetParameter(long index) override { return InRange(index) ? values[static_cast<size_t>(index)] : 0.0f; }
    // A write that is out of range, flagged or exactly equal to the present value leaves both the
    // value and the counter alone, so sets counts real changes and not calls.
    void SetParameter(long index, float value) override
    {
        if (!InRange(index) || flagged.count(index) || values[static_cast<size_t>(index)] == value)
            return;
        values[static_cast<size_t>(index)] = value;
        ++sets;
    }
    // The text follows from the value held at this moment. To learn the text at another position a
    // caller has to write that position first, and for a flagged parameter it gets the same text
    // whatever it tried to write.
    void GetParameterDisplay(long index, char* text) override
    {
        CopyOut(InRange(index) ? displays_[static_cast<size_t>(index)](values[static_cast<size_t>(index)]) : "", text);
    }
    // Every valid index answers with the same name, so controls made from one wrapper differ in
    // their names by the index alone.
    void GetParameterName(long index, char* text) override { CopyOut(InRange(index) ? name : "", text); }
    void GetParameterLabel(long index, char* text) override { CopyOut(InRange(index) ? label : "", text); }

    std::vector<float> values;
    // Indexes whose writes are dropped. An index has to be put in before the control is made,
    // since the probe does its writes during that call.
    std::set<long> flagged;
    std::string name = "Release";
    std::string label;
    int sets = 0;

private:
    // The sign is tested here so that the callers' casts to size_t cannot turn a negative index
    // into a huge one.
    bool InRange(long index) const { return index >= 0 && index < static_cast<long>(values.size()); }

    std::vector<DisplayFunction> displays_;
};

// Two digits after the point, so 25.0 becomes "25.00". The linear control takes its digit count
// from texts of this form.
std::string Fixed(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

std::string ValueText(CPluginControl& control, double v, long maxChars = 31)
{
    char text[64] = {};
    auto* continuous = dynamic_cast<CPluginControl_Continuous*>(&control);
    const int32_t value = continuous ? continuous->ContinuousToControl(v) : static_cast<int32_t>(v);
    control.GetValueString(text, maxChars, value);
    return text;
}

const char kMinusInfinitySign[] = "-\xE2\x88\x9E"; // "-" and the infinity sign in UTF-8

// The control class a case expects: Linear is CPluginControl_VST_linear, OnOff is
// CPluginControl_OnOff and Learned is CPluginControl_VST_Learn.
enum class Kind
{
    Linear,
    OnOff,
    Learned,
};

struct ClassifyCase
{
    // Becomes the suffix of the test's name, so it has to be unique and made of letters, digits or
    // underscores, as GoogleTest demands.
    const char* name;
    DisplayFunction display;
    Kind kind;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in messages;
// otherwise it would fall back to dumping the object's bytes.
void PrintTo(const ClassifyCase& c, std::ostream* out)
{
    *out << c.name;
}

// Linear needs more than two numeric ends. The squared display also runs from 0.00 to 100.00, but
// gives 25.00 at 0.5 where a straight line gives 50.00, so it is learned. A display that falls
// from 100.00 to 0.00 is learned as well, straight though it is.
const ClassifyCase kClassifyCases[] = {
    {"ZeroToHundred", [](float v) { return Fixed(100.0 * v); }, Kind::Linear},
    {"DecibelRange", [](float v) { return Fixed(-24.0 + 48.0 * v); }, Kind::Linear},
    // Cut to 0.00 at 0.0 but whole (0.004) at 0.49: not two states.
    {"CutTextAgainstWholeText", [](float v) { return v == 0.0f ? "0.001" : v < 0.5f ? "0.004" : "On"; },
     Kind::Learned},
    {"OffAndOn", [](float v) { return std::string(v < 0.5f ? "Off" : "On"); }, Kind::OnOff},
    {"OffAndOnWithDigitsPastThePoint", [](float v) { return std::string(v < 0.5f ? "0.000" : "1.0001"); },
     Kind::Learned},
    {"SameTextEverywhere", [](float) { return std::string("Auto"); }, Kind::Learned},
    {"NotLinearInTheMiddle", [](float v) { return Fixed(100.0 * v * v); }, Kind::Learned},
    {"MinusInfinitySign", [](float v) { return v == 0.0f ? std::string(kMinusInfinitySign) : Fixed(25.0 * v - 25.0); },
     Kind::Learned},
    {"MinusInfText", [](float v) { return v == 0.0f ? std::string("-inf") : Fixed(25.0 * v - 25.0); }, Kind::Learned},
    {"Falling", [](float v) { return Fixed(100.0 - 100.0 * v); }, Kind::Learned},
};

class ClassifyTest : public ::testing::TestWithParam<ClassifyCase>
{
};

TEST_P(ClassifyTest, TheDisplayDecidesTheKind)
{
    // Starts at 0.3, away from both ends, so a probe that left the parameter at 0.0 or 1.0 would
    // fail the last check.
    FakeWrapper wrapper({GetParam().display}, {0.3f});
    std::unique_ptr<CPluginControl> control(MakeParameterControl(wrapper, 0));
    ASSERT_NE(control, nullptr);
    switch (GetParam().kind) {
    case Kind::Linear:
        EXPECT_NE(dynamic_cast<CPluginControl_VST_linear*>(control.get()), nullptr);
        break;
    case Kind::OnOff:
        EXPECT_NE(dynamic_cast<CPluginControl_OnOff*>(control.get()), nullptr);
        break;
    case Kind::Learned:
        EXPECT_NE(dynamic_cast<CPluginControl_VST_Learn*>(control.get()), nullptr);
        break;
    }
    // The control ID is the parameter index plus 2: index 0 gives 2, index 3 gives 5 and index
    // 1024 gives 1026.
    EXPECT_EQ(control->GetID(), 2);
    EXPECT_TRUE(control->IsAutomatable());
    // The probe puts the parameter back.
    EXPECT_EQ(wrapper.values[0], 0.3f);
}

INSTANTIATE_TEST_SUITE_P(Displays, ClassifyTest, ::testing::ValuesIn(kClassifyCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Two ranges are kept apart: the control itself runs from 0 to 1 like the parameter, while the
// display range, 0 to 100, serves the text. The value 0.25 is therefore shown as 0 + 0.25 * 100,
// "25.00 %".
TEST(VSTControls, ALinearDisplayGivesItsEndsUnitAndDigits)
{
    FakeWrapper wrapper({[](float v) { return Fixed(100.0 * v); }}, {0.25f});
    wrapper.label = "%";
    std::unique_ptr<CPluginControl> control(MakeParameterControl(wrapper, 0));
    auto* linear = dynamic_cast<CPluginControl_VST_linear*>(control.get());
    ASSERT_NE(linear, nullptr);
    EXPECT_EQ(linear->GetDisplayMin(), 0.0);
    EXPECT_EQ(linear->GetDisplayMax(), 100.0);
    EXPECT_EQ(linear->GetMin(), 0.0);
    EXPECT_EQ(linear->GetMax(), 1.0);
    EXPECT_EQ(linear->GetDisplayDigits(), 2);
    EXPECT_EQ(linear->GetUnit(), "%");
    EXPECT_EQ(linear->GetNumSteps(), 100);
    EXPECT_EQ(linear->GetParameterIndex(), 0);
    EXPECT_EQ(linear->GetValue(), DoubleToControlValue(0.25, 0.0, 1.0));
    EXPECT_EQ(ValueText(*control, 0.25), FormatControlValue(25.0, 2, "%", kUpToLargestPrefix));
    EXPECT_EQ(ValueText(*control, 0.25), "25.00 %");
    // The limit cuts the finished text, unit included, wherever it falls: three characters of
    // "25.00 %" are "25.".
    EXPECT_EQ(ValueText(*control, 0.25, 3), "25.");
}

TEST(VSTControls, AnEmptyOrReversedDisplayRangeBecomesZeroToOne)
{
    // Both display ends are 3.0, a span of zero, so the range falls back to 0 to 1. The ID of 5
    // gives parameter index 3.
    CPluginControl_VST_linear reversed(5, "r", 3.0, 3.0, 0.01, 0.5, true, "", kUpToLargestPrefix);
    EXPECT_EQ(reversed.GetDisplayMin(), 0.0);
    EXPECT_EQ(reversed.GetDisplayMax(), 1.0);
    EXPECT_EQ(reversed.GetParameterIndex(), 3);
    EXPECT_EQ(reversed.GetUnit(), "");
}

TEST(VSTControls, TwoTextsGiveAnOnOffWithThePluginsTexts)
{
    // The default follows the parameter's value at the time the control is made. The start of
    // exactly 0.5 pins the boundary: it counts as on, in step with the display, which says "Off"
    // below 0.5.
    for (const float start : {0.75f, 0.5f, 0.25f}) {
        FakeWrapper wrapper({[](float v) { return std::string(v < 0.5f ? "Off" : "On"); }}, {start});
        std::unique_ptr<CPluginControl> control(MakeParameterControl(wrapper, 0));
        ASSERT_NE(dynamic_cast<CPluginControl_OnOff*>(control.get()), nullptr);
        EXPECT_EQ(control->GetDefaultValue(), start >= 0.5f ? 1 : 0) << start;
        EXPECT_EQ(control->GetNumSteps(), 2);
        EXPECT_EQ(ValueText(*control, 1), "On");
        EXPECT_EQ(ValueText(*control, 0), "Off");
    }
}

TEST(VSTControls, OneTextEverywhereIsLearnedAt101Steps)
{
    FakeWrapper wrapper({[](float) { return std::string("Auto"); }});
    std::unique_ptr<CPluginControl> control(MakeParameterControl(wrapper, 0));
    auto* learned = dynamic_cast<CPluginControl_VST_Learn*>(control.get());
    ASSERT_NE(learned, nullptr);
    // Both ends have a slot: 0.00 to 1.00 in steps of 0.01 is 100 intervals and so 101 texts.
    EXPECT_EQ(learned->GetNumSteps(), 101);
    for (long k = 0; k < 101; ++k)
        EXPECT_STREQ(learned->GetText(k), "Auto") << k;
    EXPECT_EQ(ValueText(*control, 0.7), "Auto");
}

// The minus is kept, the first byte of the infinity sign ends the text, and "oo dB" is put in its
// place. Slot 50 holds the text at 0.5, 25 * 0.5 - 25 = -12.50.
TEST(VSTControls, MinusInfinityIsLearnedAsAMinusAndOoDb)
{
    FakeWrapper wrapper({[](float v) { return v == 0.0f ? std::string(kMinusInfinitySign) : Fixed(25.0 * v - 25.0); }});
    wrapper.label = "dB";
    std::unique_ptr<CPluginControl> control(MakeParameterControl(wrapper, 0));
    auto* learned = dynamic_cast<CPluginControl_VST_Learn*>(control.get());
    ASSERT_NE(learned, nullptr);
    EXPECT_STREQ(learned->GetText(0), "-oo dB");
    // Plain numbers end at their terminator: nothing is added.
    EXPECT_STREQ(learned->GetText(50), "-12.50");
    EXPECT_STREQ(learned->GetText(100), "0.00");
    EXPECT_EQ(learned->GetUnit(), "dB");
    // The stored "-oo dB" is not a number and is shown as it stands, with no second unit. The
    // stored "-12.50" is a number, so it is formatted again and gains the label.
    EXPECT_EQ(ValueText(*control, 0.0), "-oo dB");
    EXPECT_EQ(ValueText(*control, 0.5), "-12.50 dB");
}

TEST(VSTControls, ATextThatIsNotAFiniteNumberIsShownAsLearned)
{
    // Leading blanks still leave a number, so "  7.5" is formatted with two digits and the unit; a
    // trailing blank or letters make it plain text. "1e3" is read as 1000 and gets the kilo
    // prefix, "1.00 ku".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"-inf", "-inf"}, {"inf", "inf"}, {"nan", "nan"}, {"Off", "Off"}, {"12dB", "12dB"},
        {"  7.5", "7.50 u"}, {"7.5 ", "7.5 "}, {"", ""}, {"1e3", "1.00 ku"},
    };
    for (const auto& [shown, expected] : cases) {
        CPluginControl_VST_Learn control(2, "x", 0.0, 1.0, 0.01, 0.0, true, kUpToLargestPrefix);
        // The init-capture makes a copy under the same name, because before C++20 a lambda cannot
        // capture a structured binding directly.
        FakeWrapper wrapper({[shown = shown](float) { return shown; }});
        wrapper.label = "u";
        // The table has to be built before a text is asked for; until then each slot holds "0".
        control.BuildTextTable(&wrapper);
        EXPECT_EQ(ValueText(control, 0.0), expected) << '"' << shown << '"';
    }
}

TEST(VSTControls, SymbolsEndALearnedTextAndTextsAreCutToEightCharacters)
{
    // What stood after the symbol is dropped, so the "b" of "a\tb" is gone. The cut to eight comes
    // after the addition: "abcdefg" plus "oo dB" leaves "abcdefgo".
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"-\xE2\x88\x9E dB", "-oo dB"}, {"{x}", "oo dB"}, {"a\tb", "aoo dB"}, {"abcdefghijk", "abcdefgh"},
        {"abcdefg\xB0", "abcdefgo"}, {"z~", "zoo dB"},
    };
    for (const auto& [shown, expected] : cases) {
        CPluginControl_VST_Learn control(2, "x", 0.0, 1.0, 0.01, 0.0, true, kUpToLargestPrefix);
        FakeWrapper wrapper({[shown = shown](float) { return shown; }});
        control.BuildTextTable(&wrapper);
        EXPECT_STREQ(control.GetText(0), expected.c_str()) << '"' << shown << '"';
    }
}

// Here the bytes of the infinity sign pass through unchanged and the unit stays empty, although
// the wrapper offers "dB".
TEST(VSTControls, TheOwnLearnedControlKeepsSymbolsAndTakesNoLabel)
{
    CQEBPluginControl_Learn control(2, "x", 0.0, 1.0, 0.01, 0.0, true, kUpToLargestPrefix);
    FakeWrapper wrapper({[](float) { return std::string("-\xE2\x88\x9E dB"); }});
    wrapper.label = "dB";
    control.BuildTextTable(&wrapper);
    EXPECT_STREQ(control.GetText(0), "-\xE2\x88\x9E dB");
    EXPECT_EQ(control.GetUnit(), "");
    EXPECT_EQ(control.GetNumSteps(), 101);
}

// Texts "s0" to "s100": which slot a value shows.
DisplayFunction StepName()
{
    // Rounds instead of truncating, so a float a hair below a hundredth still names the slot it
    // stands for.
    return [](float v) { return "s" + std::to_string(std::lround(v * 100.0f)); };
}

TEST(VSTControls, TheProbedLearnedControlTruncatesAndTheOwnOneRoundsToTheNearestStep)
{
    FakeWrapper wrapper({StepName()});
    CPluginControl_VST_Learn truncating(2, "t", 0.0, 1.0, 0.01, 0.0, true, kUpToLargestPrefix);
    truncating.BuildTextTable(&wrapper);
    CQEBPluginControl_Learn nearest(2, "n", 0.0, 1.0, 0.01, 0.0, true, kUpToLargestPrefix);
    nearest.BuildTextTable(&wrapper);
    EXPECT_EQ(ValueText(truncating, 0.0099), "s0");
    EXPECT_EQ(ValueText(truncating, 0.0101), "s1");
    EXPECT_EQ(ValueText(nearest, 0.006), "s1");
    EXPECT_EQ(ValueText(nearest, 0.004), "s0");
    EXPECT_EQ(ValueText(truncating, 1.0), "s100");
    EXPECT_EQ(ValueText(nearest, 1.0), "s100");
    EXPECT_EQ(ValueText(truncating, 0.0), "s0");
    // Out of the control's range either way: the end slots.
    char text[16];
    // Raw control values are passed here, without ValueText's conversion, to reach the extremes of
    // the 32-bit range. The 15 leaves one byte of the buffer for the terminator.
    truncating.GetValueString(text, 15, INT32_MIN);
    EXPECT_STREQ(text, "s0");
    nearest.GetValueString(text, 15, INT32_MAX);
    EXPECT_STREQ(text, "s100");
}

TEST(VSTControls, StepCounts)
{
    // A linear control counts intervals, 1 / 0.01 = 100. A learned one counts texts and has one
    // more: a step of 0.25 gives 5.
    EXPECT_EQ(CPluginControl_VST_linear(2, "x", 0.0, 1.0, 0.01, 0.0, true, "", kUpToLargestPrefix).GetNumSteps(), 100);
    EXPECT_EQ(CPluginControl_VST_linear(2, "x", 0.0, 1.0, 0.1, 0.0, true, "", kUpToLargestPrefix).GetNumSteps(), 10);
    EXPECT_EQ(CPluginControl_VST_Learn(2, "x", 0.0, 1.0, 0.01, 0.0, true, kUpToLargestPrefix).GetNumSteps(), 101);
    EXPECT_EQ(CPluginControl_VST_Learn(2, "x", 0.0, 1.0, 0.25, 0.0, true, kUpToLargestPrefix).GetNumSteps(), 5);
    EXPECT_EQ(CQEBPluginControl_Learn(2, "x", 0.0, 1.0, 0.5, 0.0, true, kUpToLargestPrefix).GetNumSteps(), 3);
    // Never more texts than there is room for.
    EXPECT_EQ(CPluginControl_VST_Learn(2, "x", 0.0, 1.0, 0.001, 0.0, true, kUpToLargestPrefix).GetNumSteps(), 256);
    // A fresh learned control shows "0" at every step and holds its default.
    CPluginControl_VST_Learn fresh(2, "x", 0.0, 1.0, 0.25, 0.3, true, kUpToLargestPrefix);
    EXPECT_EQ(fresh.GetValue(), DoubleToControlValue(0.3, 0.0, 1.0));
    EXPECT_EQ(CQEBPluginControl_Learn(2, "x", 0.0, 2.0, 0.5, 1.5, true, kUpToLargestPrefix).GetValue(),
              DoubleToControlValue(1.5, 0.0, 2.0));
    // With five steps slot 4 is the last; an index past it gives an empty text.
    EXPECT_STREQ(fresh.GetText(4), "0");
    EXPECT_STREQ(fresh.GetText(5), "");
}

// Each form ends in a newline, and a name shorter than the cut is repeated whole. SelectNameForm
// takes the longest form that fits: with a limit of 6, "3: Release" has ten characters and is
// passed over for "Relea".
TEST(VSTControls, NameFormsAreTheIndexAndNameThenFiveThenThreeCharacters)
{
    EXPECT_EQ(ParameterControlNames(3, "Release"), "3: Release\nRelea\nRel\n");
    EXPECT_EQ(ParameterControlNames(12, "Hi"), "12: Hi\nHi\nHi\n");
    EXPECT_EQ(SelectNameForm(ParameterControlNames(3, "Release"), 31), "3: Release");
    EXPECT_EQ(SelectNameForm(ParameterControlNames(3, "Release"), 6), "Relea");
    EXPECT_EQ(SelectNameForm(ParameterControlNames(3, "Release"), 4), "Rel");
    FakeWrapper wrapper({StepName(), StepName(), StepName(), StepName()});
    std::unique_ptr<CPluginControl> control(MakeParameterControl(wrapper, 3));
    EXPECT_EQ(control->GetNames(), "3: Release\nRelea\nRel\n");
    EXPECT_EQ(control->GetID(), 5);
}

TEST(VSTControls, TheProbeSendsNoEqualValueAndMovesNoFlaggedParameter)
{
    // Starting at 0.0: the probe's first set and its putting back are equal
    // to the present value and are not sent; 0.49, 0.5 and 1.0 are.
    FakeWrapper wrapper({[](float v) { return Fixed(100.0 * v); }}, {0.0f});
    std::unique_ptr<CPluginControl> control(MakeParameterControl(wrapper, 0));
    // The fake counts writes that changed the value, so these four are real moves, and the
    // parameter must end at 0.0 again.
    EXPECT_EQ(wrapper.sets, 4);
    EXPECT_EQ(wrapper.values[0], 0.0f);

    // A flagged parameter shows one text everywhere: learned, one text.
    FakeWrapper flagged({[](float v) { return Fixed(100.0 * v); }}, {0.3f});
    // Set before the control is made, so the probe's writes are all refused. Each position then
    // reads "30.00", the text at 0.3, which is neither a range nor two states.
    flagged.flagged.insert(0);
    std::unique_ptr<CPluginControl> still(MakeParameterControl(flagged, 0));
    auto* learned = dynamic_cast<CPluginControl_VST_Learn*>(still.get());
    ASSERT_NE(learned, nullptr);
    EXPECT_EQ(flagged.sets, 0);
    EXPECT_STREQ(learned->GetText(0), "30.00");
    EXPECT_STREQ(learned->GetText(100), "30.00");
}

// Kind 99 marks an entry that hands its parameter to the probe. The other fields are checked
// against the literals they should hold, hence the exact comparisons.
TEST(VSTControls, TheConfigurationTableLeavesEveryParameterToTheProbe)
{
    ASSERT_EQ(gParamConfigTable.size(), 1024u);
    for (const ParamConfigEntry& entry : gParamConfigTable) {
        EXPECT_EQ(entry.kind, 99u);
        EXPECT_EQ(entry.min, 0.0);
        EXPECT_EQ(entry.max, 1.0);
        EXPECT_EQ(entry.step, 0.01);
        EXPECT_EQ(entry.defaultValue, 0.5);
        EXPECT_EQ(entry.digits, 2.0);
        EXPECT_TRUE(entry.automatable);
    }
}

TEST(VSTControls, ConfiguredKindsMakeTheirControlsFromTheEntry)
{
    FakeWrapper wrapper({StepName()}, {0.7f});
    // The fields are kind, minimum, maximum, step, default, digits and automatable. The range of
    // 20 in steps of 0.5 gives 40 steps, the digits 3.9 are cut to 3, and the default is the
    // entry's 2.5, not the parameter's 0.7.
    const ParamConfigEntry linearEntry {kParamConfigLinear, -10.0, 10.0, 0.5, 2.5, 3.9, false};
    std::unique_ptr<CPluginControl> linear(MakeParameterControl(wrapper, 0, linearEntry));
    auto* plain = dynamic_cast<CPluginControl_Linear*>(linear.get());
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->GetMin(), -10.0);
    EXPECT_EQ(plain->GetMax(), 10.0);
    EXPECT_EQ(plain->GetNumSteps(), 40);
    EXPECT_EQ(plain->GetDisplayDigits(), 3);
    EXPECT_EQ(plain->GetDefaultValue(), DoubleToControlValue(2.5, -10.0, 10.0));
    EXPECT_FALSE(plain->IsAutomatable());

    // Three slots stand at 0, 0.5 and 1, so slot 1 holds "s50". Filling them moves the parameter,
    // which must be back at 0.7 afterwards.
    const ParamConfigEntry learnEntry {kParamConfigLearn, 0.0, 1.0, 0.5, 0.0, 1.0, true};
    std::unique_ptr<CPluginControl> learn(MakeParameterControl(wrapper, 0, learnEntry));
    auto* own = dynamic_cast<CQEBPluginControl_Learn*>(learn.get());
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(own->GetNumSteps(), 3);
    EXPECT_STREQ(own->GetText(1), "s50");
    EXPECT_EQ(own->GetDisplayDigits(), 1);
    EXPECT_EQ(wrapper.values[0], 0.7f);

    // The entry's default is 0.0, yet the control starts at 1: the state comes from the parameter,
    // which stands at 0.7. Its text is "on" and not one of the plug-in's texts.
    const ParamConfigEntry onOffEntry {kParamConfigOnOff, 0.0, 1.0, 0.01, 0.0, 2.0, false};
    std::unique_ptr<CPluginControl> onOff(MakeParameterControl(wrapper, 0, onOffEntry));
    ASSERT_NE(dynamic_cast<CPluginControl_OnOff*>(onOff.get()), nullptr);
    EXPECT_EQ(onOff->GetDefaultValue(), 1);
    EXPECT_EQ(ValueText(*onOff, 1), "on");
    EXPECT_FALSE(onOff->IsAutomatable());
}

TEST(VSTControls, AParameterPastTheTableIsProbed)
{
    // The table ends at index 1023, so 1024 is the first parameter without an entry; 1025 displays
    // are needed for the fake to accept that index.
    std::vector<DisplayFunction> displays(1025, [](float v) { return Fixed(100.0 * v); });
    FakeWrapper wrapper(displays);
    std::unique_ptr<CPluginControl> control(MakeParameterControl(wrapper, 1024));
    EXPECT_NE(dynamic_cast<CPluginControl_VST_linear*>(control.get()), nullptr);
    EXPECT_EQ(control->GetID(), 1026);
}

} // namespace
