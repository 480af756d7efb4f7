#include "PluginControls.h"

#include <cmath>

namespace {

constexpr uint64_t kOneBegun = uint64_t {1} << 32;
constexpr uint64_t kOneFollowing = 1;

} // namespace

CPluginControl::CPluginControl(long id, const char* names, bool automatable)
    : id_(id), names_(names ? names : ""), automatable_(automatable)
{
}

CPluginControl::~CPluginControl() = default;

void CPluginControl::StoreValue(int32_t value)
{
    value_.store(value);
}

CPluginControl::StoreCount CPluginControl::GetStoreCount() const
{
    const uint64_t word = storeCount_.load();
    return StoreCount {static_cast<uint32_t>(word >> 32), static_cast<uint32_t>(word)};
}

// The begun half wraps off the top of the word; the following half never
// passes the stores under way, so it never carries into it.
void CPluginControl::BeginFollowedStore()
{
    storeCount_.fetch_add(kOneBegun + kOneFollowing);
}

void CPluginControl::EndFollowedStore()
{
    storeCount_.fetch_sub(kOneFollowing);
}

CPluginControl_Continuous::CPluginControl_Continuous(long id, const char* names, double min, double max,
                                                     double defaultValue, bool automatable, PrefixRange prefixes)
    : CPluginControl(id, names, automatable), min_(min), max_(max), default_(defaultValue), prefixes_(prefixes)
{
    StoreValue(DoubleToControlValue(default_, min_, max_));
}

int32_t CPluginControl_Continuous::GetDefaultValue() const
{
    return DoubleToControlValue(default_, min_, max_);
}

int32_t CPluginControl_Continuous::ContinuousToControl(double value) const
{
    return DoubleToControlValue(value, min_, max_);
}

double CPluginControl_Continuous::ControlToContinuous(int32_t controlValue) const
{
    return ControlValueToDouble(controlValue, min_, max_);
}

void CPluginControl_Continuous::GetValueString(char* text, long maxChars, int32_t controlValue)
{
    CopyText(FormatControlValue(ControlToContinuous(controlValue), static_cast<int>(digits_), unit_, prefixes_),
             text, maxChars);
}

CPluginControl_Linear::CPluginControl_Linear(long id, const char* names, double min, double max, double step,
                                             double defaultValue, bool automatable, PrefixRange prefixes)
    : CPluginControl_Continuous(id, names, min, max, defaultValue, automatable, prefixes),
      steps_(step > 0.0 && std::isfinite(step) ? static_cast<long>(std::fabs(max - min) / step) : 0)
{
}

CPluginControl_OnOff::CPluginControl_OnOff(long id, const char* names, bool defaultOn, bool automatable,
                                           const char* onText, const char* offText)
    : CPluginControl(id, names, automatable), defaultOn_(defaultOn), onText_(onText ? onText : ""),
      offText_(offText ? offText : "")
{
    CPluginControl::StoreValue(GetDefaultValue());
}

void CPluginControl_OnOff::StoreValue(int32_t value)
{
    CPluginControl::StoreValue(value != 0 ? 1 : 0);
}

void CPluginControl_OnOff::GetValueString(char* text, long maxChars, int32_t controlValue)
{
    const bool on = controlValue != 0;
    const std::string& own = on ? onText_ : offText_;
    CopyText(own.empty() ? (on ? "on" : "off") : own, text, maxChars);
}
