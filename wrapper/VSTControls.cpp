/*
 * Turns a parameter of the hosted plug-in into a host control and converts values and texts
 * between the two. MakeParameterControl looks up the configuration entry; MakeConfigured builds
 * the control when the entry names a kind, otherwise MakeProbed sets the parameter to four values
 * and picks a kind from the texts it shows. A linear control computes its text from two display
 * ends, while the learned kinds walk the parameter through its range once and later answer from
 * the stored texts without calling the plug-in. Probing and learning move the live parameter, so
 * both save its value first and put it back.
 */
#include "VSTControls.h"

#include "CPluginWrapperInterface.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr std::array<ParamConfigEntry, kParamConfigEntries> InitParamConfigTable()
{
    // Zeroed entries would have kind 0, which is kParamConfigLinear, so the loop has to overwrite
    // them for the choice to be left to probing.
    std::array<ParamConfigEntry, kParamConfigEntries> table {};
    for (auto& entry : table)
        entry = ParamConfigEntry {kParamConfigProbe, 0.0, 1.0, 0.01, 0.5, 2.0, true};
    return table;
}

// What the probe and the learned-text controls are built with.
constexpr double kProbedStep = 0.01;
constexpr long kProbedDigits = 2;
// The four values the probe reads the display at.
constexpr float kProbeLow = 0.0f;
// Just under the threshold of RoundsToOn: a switch still shows its off text here and its on text
// at kProbeMiddle.
constexpr float kProbeBelowMiddle = 0.49f;
constexpr float kProbeMiddle = 0.5f;
constexpr float kProbeHigh = 1.0f;

constexpr const char* kInfinityText = "oo dB";

using Text = char[CPluginWrapperInterface::kTextSize];

std::string Display(CPluginWrapperInterface& wrapper, long index)
{
    // Zero-filled, so a plug-in that writes nothing yields an empty string rather than stray
    // bytes.
    Text text = {};
    wrapper.GetParameterDisplay(index, text);
    return text;
}

std::string Label(CPluginWrapperInterface& wrapper, long index)
{
    Text text = {};
    wrapper.GetParameterLabel(index, text);
    return text;
}

// Two characters after the first point are enough to tell the ends of a
// range apart; rounding noise further on is not.
std::string CutAfterPoint(const std::string& text)
{
    // "12.345 dB" becomes "12.34", losing the unit as well; "3.1" and "100 %" stay whole, since
    // substr stops at the end of a short text.
    const size_t point = text.find('.');
    return point == std::string::npos ? text : text.substr(0, point + 3);
}

// The leading number of a text, 0 when there is none.
double LeadingNumber(const std::string& text)
{
    return std::strtod(text.c_str(), nullptr);
}

// A text that spells one finite number and nothing else (leading blanks
// allowed). "-inf" or "Off" are texts, not numbers.
bool WholeNumber(const char* text, double* number)
{
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    // Rejects a text without a number (end did not move), one with anything after it, such as "3
    // dB" or a trailing blank, and infinities or NaN, which strtod also accepts.
    if (end == text || *end != '\0' || !std::isfinite(value))
        return false;
    *number = value;
    return true;
}

bool RoundsToOn(float value)
{
    return value >= 0.5f;
}

// Counts both ends of the range: 0 to 1 in steps of 0.01 gives 101. The result stays within 1 and
// kMaxTexts, so it can be used as a bound for the text array.
int32_t StepCount(double min, double max, double step)
{
    const double count = (max - min) / step + 1.0;
    // Written as a negation so that NaN, from an empty range with a zero step, also ends up as one
    // step. A zero step over a real range gives infinity, which the limit below catches.
    if (!(count >= 1.0))
        return 1;
    return static_cast<int32_t>(std::min(count, static_cast<double>(CLearnedTextControl::kMaxTexts)));
}

CPluginControl* MakeConfigured(CPluginWrapperInterface& wrapper, long index, const ParamConfigEntry& entry,
                               const std::string& names)
{
    // The controls recover the parameter index as id - 2, so this offset must change together with
    // theirs.
    const long id = index + 2;
    switch (entry.kind) {
    case kParamConfigLinear: {
        auto* control = new CPluginControl_Linear(id, names.c_str(), entry.min, entry.max, entry.step,
                                                  entry.defaultValue, entry.automatable, kUpToLargestPrefix);
        control->SetDisplayDigits(static_cast<long>(entry.digits));
        return control;
    }
    case kParamConfigLearn: {
        auto* control = new CQEBPluginControl_Learn(id, names.c_str(), entry.min, entry.max, entry.step,
                                                    entry.defaultValue, entry.automatable, kUpToLargestPrefix);
        // The control needs its ID and step count before this call, which walks the plug-in's
        // parameter through the range and restores it.
        control->BuildTextTable(&wrapper);
        control->SetDisplayDigits(static_cast<long>(entry.digits));
        return control;
    }
    // A switch takes only the kind and the automatable flag from the entry; its default is the
    // plug-in's current value, not entry.defaultValue.
    case kParamConfigOnOff:
        return new CPluginControl_OnOff(id, names.c_str(), RoundsToOn(wrapper.GetParameter(index)),
                                        entry.automatable);
    // Null tells MakeParameterControl to probe, and any kind without a case above ends here too.
    default:
        return nullptr;
    }
}

CPluginControl* MakeProbed(CPluginWrapperInterface& wrapper, long index, const std::string& names)
{
    const long id = index + 2;
    const float value = wrapper.GetParameter(index);
    const std::string label = Label(wrapper, index);
    wrapper.SetParameter(index, kProbeLow);
    const std::string low = CutAfterPoint(Display(wrapper, index));
    wrapper.SetParameter(index, kProbeBelowMiddle);
    const std::string belowMiddle = Display(wrapper, index);
    wrapper.SetParameter(index, kProbeMiddle);
    const std::string middle = CutAfterPoint(Display(wrapper, index));
    wrapper.SetParameter(index, kProbeHigh);
    const std::string high = CutAfterPoint(Display(wrapper, index));
    // Must come before the controls are built, because they read the parameter again for their
    // default value; without it the default would be that of the last probe.
    wrapper.SetParameter(index, value);

    const double a = LeadingNumber(low);
    const double c = LeadingNumber(middle);
    const double d = LeadingNumber(high);
    // Linear means rising ends with the middle text exactly halfway: "-20.00", "0.00" and "20.00"
    // pass, since 40 * 0.5 - 20 is 0. A low end of "-inf" makes the sum NaN, which equals nothing,
    // so such a parameter falls through.
    if (d > a && c == (d - a) * 0.5 + a) {
        auto* control = new CPluginControl_VST_linear(id, names.c_str(), a, d, kProbedStep,
                                                      wrapper.GetParameter(index), true, label.c_str(),
                                                      kUpToLargestPrefix);
        control->SetDisplayDigits(kProbedDigits);
        return control;
    }
    // A switch shows one text at 0 and 0.49 and another at 0.5 and 1, like "Off" and "On".
    // Requiring the two to differ keeps out a parameter whose display never changes.
    if (high == middle && low == belowMiddle && high != low)
        return new CPluginControl_OnOff(id, names.c_str(), RoundsToOn(wrapper.GetParameter(index)), true,
                                        high.c_str(), low.c_str());
    // Whatever is neither linear nor a switch gets learned texts, 101 of them over 0 to 1 at this
    // step.
    auto* control = new CPluginControl_VST_Learn(id, names.c_str(), 0.0, 1.0, kProbedStep,
                                                 wrapper.GetParameter(index), true, kUpToLargestPrefix);
    control->SetDisplayDigits(kProbedDigits);
    control->BuildTextTable(&wrapper);
    return control;
}

} // namespace

// The initializer is a constant expression, so the table is filled before constructors of static
// objects run.
const std::array<ParamConfigEntry, kParamConfigEntries> gParamConfigTable = InitParamConfigTable();

// ---- CPluginControl_VST_linear ------------------------------------------------------

CPluginControl_VST_linear::CPluginControl_VST_linear(long id, const char* names, double min, double max,
                                                     double step, double defaultValue, bool automatable,
                                                     const char* label, PrefixRange prefixes)
    : CPluginControl_Continuous(id, names, 0.0, 1.0, defaultValue, automatable, prefixes),
      steps_(step > 0.0 ? static_cast<int32_t>(std::min(1.0 / step, 2147483647.0)) : 0),
      parameterIndex_(static_cast<int32_t>(id - 2)), displayMin_(min), displayMax_(max)
{
    // Only the displayed range falls back to 0 to 1 when the ends are equal, reversed or NaN; the
    // control's own range is 0 to 1 in either case.
    if (!(min < max)) {
        displayMin_ = 0.0;
        displayMax_ = 1.0;
    }
    StoreValue(GetDefaultValue());
    if (label && *label)
        SetUnit(label);
}

void CPluginControl_VST_linear::GetValueString(char* text, long maxChars, int32_t controlValue)
{
    // The position in 0 to 1 is stretched over the display ends: with -20 and 20, a position of
    // 0.75 shows 10.
    const double shown = displayMin_ + (displayMax_ - displayMin_) * ControlToContinuous(controlValue);
    CopyText(FormatControlValue(shown, static_cast<int>(GetDisplayDigits()), GetUnit(), GetPrefixRange()), text,
             maxChars);
}

// ---- learned texts --------------------------------------------------------------

CLearnedTextControl::CLearnedTextControl(double min, double max, double step)
    : count_(StepCount(min, max, step)), step_(step)
{
    // The rest of each row is already zero, so a slot reads "0" until LearnTexts fills it.
    for (int32_t k = 0; k < count_; ++k)
        texts_[k][0] = '0';
    // The library part, built first as the virtual base, holds the range.
    StoreValue(GetDefaultValue());
}

const char* CLearnedTextControl::GetText(long k) const
{
    return k >= 0 && k < count_ ? texts_[k] : "";
}

void CLearnedTextControl::LearnTexts(CPluginWrapperInterface& wrapper, bool replaceSymbols)
{
    const long index = ParameterIndex();
    const float value = wrapper.GetParameter(index);
    // 101 texts are read 0.01 apart, from 0 up to 1. A single text is read at 0 alone, which also
    // avoids dividing by zero.
    const double increment = count_ > 1 ? 1.0 / (count_ - 1) : 0.0;
    double x = 0.0;
    for (int32_t k = 0; k < count_; ++k, x += increment) {
        wrapper.SetParameter(index, static_cast<float>(x));
        std::string text = Display(wrapper, index);
        if (replaceSymbols) {
            const auto symbol = std::find_if(text.begin(), text.end(), [](char ch) {
                const auto byte = static_cast<unsigned char>(ch);
                return byte < 0x20 || byte > 0x7A;
            });
            // The tail goes as a whole because a symbol may take several bytes: an infinity sign
            // in UTF-8 takes three, and "-" followed by it and " dB" becomes "-oo dB".
            if (symbol != text.end())
                text.replace(symbol, text.end(), kInfinityText);
        }
        CopyText(text, texts_[k], kLearnedLength);
    }
    wrapper.SetParameter(index, value);
}

// With 5 texts over 0 to 1, a value of 0.7 lies at position 2.8: truncation gives slot 2, while
// nearest adds 0.5 and gives slot 3.
long CLearnedTextControl::SlotFor(int32_t controlValue, bool nearest) const
{
    const double v = ControlToContinuous(controlValue);
    const double position = (count_ - 1) * (v - GetMin()) / (GetMax() - GetMin()) + (nearest ? 0.5 : 0.0);
    // Also catches NaN, which an empty range produces by dividing zero by zero.
    if (!(position >= 0.0))
        return 0;
    // At the top of the range the added 0.5 would pass the last slot, so the position is limited
    // before the cast.
    return static_cast<long>(std::min(position, static_cast<double>(count_ - 1)));
}

// The most derived class initializes a virtual base, so the range is given here to the library
// part and again to CLearnedTextControl. Both must get the same ends, since the text count comes
// from one and SlotFor reads the other.
CPluginControl_VST_Learn::CPluginControl_VST_Learn(long id, const char* names, double min, double max, double step,
                                                   double defaultValue, bool automatable, PrefixRange prefixes)
    : CPluginControl_Continuous(id, names, min, max, defaultValue, automatable, prefixes),
      CLearnedTextControl(min, max, step)
{
}

void CPluginControl_VST_Learn::BuildTextTable(CPluginWrapperInterface* wrapper)
{
    // Without a wrapper the slots keep their initial "0".
    if (!wrapper)
        return;
    LearnTexts(*wrapper, true);
    const std::string label = Label(*wrapper, ParameterIndex());
    if (!label.empty())
        SetUnit(label);
}

void CPluginControl_VST_Learn::GetValueString(char* text, long maxChars, int32_t controlValue)
{
    const char* learned = GetText(SlotFor(controlValue, false));
    double number = 0.0;
    // A text that already carries a unit, such as "3 dB", is not a whole number and is shown as
    // learned, so no second unit is added.
    if (WholeNumber(learned, &number))
        CopyText(FormatControlValue(number, static_cast<int>(GetDisplayDigits()), GetUnit(), GetPrefixRange()), text,
                 maxChars);
    else
        CopyText(learned, text, maxChars);
}

CQEBPluginControl_Learn::CQEBPluginControl_Learn(long id, const char* names, double min, double max, double step,
                                                 double defaultValue, bool automatable, PrefixRange prefixes)
    : CPluginControl_Continuous(id, names, min, max, defaultValue, automatable, prefixes),
      CLearnedTextControl(min, max, step)
{
}

void CQEBPluginControl_Learn::BuildTextTable(CPluginWrapperInterface* wrapper)
{
    // Symbols are kept as the plug-in wrote them and its label is not read, because these texts
    // are shown without further layout.
    if (wrapper)
        LearnTexts(*wrapper, false);
}

void CQEBPluginControl_Learn::GetValueString(char* text, long maxChars, int32_t controlValue)
{
    CopyText(GetText(SlotFor(controlValue, true)), text, maxChars);
}

// ---- the mapping ----------------------------------------------------------------

int32_t ParameterToControlValue(const CPluginControl* control, float value)
{
    if (dynamic_cast<const CPluginControl_OnOff*>(control))
        return RoundsToOn(value) ? 1 : 0;
    return DoubleToControlValue(value, 0.0, 1.0);
}

float ControlValueToParameter(const CPluginControl* control, int32_t controlValue)
{
    if (dynamic_cast<const CPluginControl_OnOff*>(control))
        return controlValue != 0 ? 1.0f : 0.0f;
    return static_cast<float>(ControlValueToDouble(controlValue, 0.0, 1.0));
}

bool ControlShowsParameter(const CPluginControl* control, int32_t controlValue, float value)
{
    // Two tests because neither conversion is exact: a switch at 1 gives 1.0, not a parameter's
    // 0.7, yet 0.7 maps to 1, so the switch does show it.
    return ControlValueToParameter(control, controlValue) == value ||
           ParameterToControlValue(control, value) == controlValue;
}

std::string ParameterControlNames(long index, const char* name)
{
    // Index 3 with "Cutoff" gives the forms "3: Cutoff", "Cutof" and "Cut"; a null name counts as
    // empty, and a short one is repeated whole.
    const std::string whole = name ? name : "";
    return std::to_string(index) + ": " + whole + "\n" + whole.substr(0, 5) + "\n" + whole.substr(0, 3) + "\n";
}

CPluginControl* MakeParameterControl(CPluginWrapperInterface& wrapper, long index, const ParamConfigEntry& entry)
{
    Text name = {};
    wrapper.GetParameterName(index, name);
    const std::string names = ParameterControlNames(index, name);
    if (CPluginControl* control = MakeConfigured(wrapper, index, entry, names))
        return control;
    return MakeProbed(wrapper, index, names);
}

CPluginControl* MakeParameterControl(CPluginWrapperInterface& wrapper, long index)
{
    // A plug-in with more parameters than the table is probed past its end.
    static constexpr ParamConfigEntry kProbe = InitParamConfigTable()[0];
    // The sign is tested before the cast to size_t, which would turn a negative index into a huge
    // one; such an index uses the probe entry as well.
    const bool inTable = index >= 0 && index < static_cast<long>(kParamConfigEntries);
    return MakeParameterControl(wrapper, index, inTable ? gParamConfigTable[static_cast<size_t>(index)] : kProbe);
}
