/*
 * Checks the mapping between real values and the full signed 32-bit control range, the text made
 * from a value, the choice among name forms, and the control classes built on these. The
 * conversions take the range as minimum and maximum, while the controls keep their own and store
 * the 32-bit value. Text limits count characters without the terminator.
 */
#include "ControlValue.h"
#include "PluginControls.h"

#include <gtest/gtest.h>

#include <climits>

namespace {

TEST(ControlValue, EndPointsAreExactBothWays)
{
    struct Case
    {
        double min, max;
    };
    // Compared with exact equality on purpose: a control at its stop must show and apply precisely
    // its limit, even for 20 to 20000.
    for (const Case& range : {Case {0.0, 1.0}, Case {20.0, 20000.0}, Case {-1.0, 1.0}}) {
        EXPECT_EQ(ControlValueToDouble(INT32_MIN, range.min, range.max), range.min);
        EXPECT_EQ(ControlValueToDouble(INT32_MAX, range.min, range.max), range.max);
        EXPECT_EQ(DoubleToControlValue(range.min, range.min, range.max), INT32_MIN);
        EXPECT_EQ(DoubleToControlValue(range.max, range.min, range.max), INT32_MAX);
    }
}

TEST(ControlValue, AQuarterIsMinus2To30)
{
    // A quarter of 2^32 is 2^30, and -2^31 + 2^30 = -1073741824.
    EXPECT_EQ(DoubleToControlValue(0.25, 0.0, 1.0), -1073741824);
    // Compared as float because both end points are exact: the scale has 2^32 - 1 steps, so the
    // way back may miss 0.25 by a tiny amount.
    EXPECT_EQ(static_cast<float>(ControlValueToDouble(-1073741824, 0.0, 1.0)), 0.25f);
    EXPECT_EQ(DoubleToControlValue(0.5, 0.0, 1.0), 0);
}

TEST(ControlValue, ValuesOutsideTheRangeAreClampedFirst)
{
    EXPECT_EQ(DoubleToControlValue(-0.5, 0.0, 1.0), INT32_MIN);
    EXPECT_EQ(DoubleToControlValue(7.0, 0.0, 1.0), INT32_MAX);
    EXPECT_EQ(DoubleToControlValue(10.0, 20.0, 20000.0), INT32_MIN);
}

TEST(ControlValue, FormatShowsDigitsPrefixAndUnit)
{
    struct Case
    {
        double value;
        int digits;
        const char* unit;
        PrefixRange prefixes;
        const char* text;
    };
    // A prefix is used only within the given range: 12500 becomes 12.50 kHz with it and stays
    // 12500.00 Hz without. Zero takes no prefix, and an empty unit leaves no space behind the
    // number.
    const Case cases[] = {
        {25.0, 2, "", {}, "25.00"},
        {-3.0, 1, "dB", {}, "-3.0 dB"},
        {12500.0, 2, "Hz", kUpToLargestPrefix, "12.50 kHz"},
        {12500.0, 2, "Hz", {}, "12500.00 Hz"},
        {2500000.0, 1, "Hz", kUpToLargestPrefix, "2.5 MHz"},
        {0.004, 1, "s", {kPrefixMilli, kPrefixNone}, "4.0 ms"},
        {0.0, 2, "%", kUpToLargestPrefix, "0.00 %"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatControlValue(c.value, c.digits, c.unit, c.prefixes), c.text) << c.value;
}

TEST(ControlValue, TheFirstNameFormThatFitsIsShown)
{
    const char* names = "Master Bypass\nMstr Byp\nMBYP";
    EXPECT_EQ(SelectNameForm(names, 31), "Master Bypass");
    // The full name has 13 characters, so at 12 the 8-character form is taken. At 2 no form fits
    // and the last one is cut.
    EXPECT_EQ(SelectNameForm(names, 12), "Mstr Byp");
    EXPECT_EQ(SelectNameForm(names, 4), "MBYP");
    EXPECT_EQ(SelectNameForm(names, 2), "MB");
    EXPECT_EQ(SelectNameForm("3: Release\nRelea\nRel\n", 6), "Relea");
}

TEST(PluginControls, OnOffHasTwoStatesAndItsTexts)
{
    CPluginControl_OnOff control(1, "Master Bypass", false, true, "In", "Out");
    EXPECT_EQ(control.GetValue(), 0);
    EXPECT_EQ(control.GetNumSteps(), 2);
    // Any non-zero value is stored as 1.
    control.StoreValue(12345);
    EXPECT_EQ(control.GetValue(), 1);
    char text[8];
    control.GetValueString(text, 7, 1);
    EXPECT_STREQ(text, "In");
    control.GetValueString(text, 7, 0);
    EXPECT_STREQ(text, "Out");
}

TEST(PluginControls, ContinuousControlsConvertAndShowTheirRange)
{
    CPluginControl_Linear control(2, "Gain", 0.0, 100.0, 0.5, 25.0, true);
    // The range of 100 divided by the step of 0.5 gives 200 steps.
    EXPECT_EQ(control.GetNumSteps(), 200);
    EXPECT_EQ(control.GetDefaultValue(), control.ContinuousToControl(25.0));
    EXPECT_EQ(control.GetValue(), control.GetDefaultValue());
    control.SetDisplayDigits(1);
    control.SetUnit("%");
    char text[32];
    control.GetValueString(text, 31, DoubleToControlValue(25.0, 0.0, 100.0));
    EXPECT_STREQ(text, "25.0 %");
    control.GetValueString(text, 3, DoubleToControlValue(25.0, 0.0, 100.0));
    EXPECT_STREQ(text, "25.");
}

} // namespace
