/*
 * Converts between 32-bit control values and a control's real range, and turns values and
 * multi-form names into text. The two conversions share one span and offset, so they mirror each
 * other. SelectNameForm picks the text, and CopyText writes it into a caller's bounded buffer.
 */
#include "ControlValue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr double kControlSpan = 4294967295.0; // INT32_MAX - INT32_MIN
constexpr int64_t kControlOffset = 2147483648LL;

} // namespace

double ControlValueToDouble(int32_t controlValue, double min, double max)
{
    // Widened first, as adding the offset to a positive value would overflow 32 bits; 0 becomes
    // 2147483648, just above the middle of the span.
    const int64_t fromBottom = static_cast<int64_t>(controlValue) + kControlOffset;
    return min + (max - min) * (static_cast<double>(fromBottom) / kControlSpan);
}

int32_t DoubleToControlValue(double value, double min, double max)
{
    if (!(max != min))
        return INT32_MIN;
    // The range may run downwards: with min 10 and max 0 the clamp needs 0 and 10, while the
    // scaling below keeps the sign.
    const double low = std::min(min, max);
    const double high = std::max(min, max);
    if (std::isnan(value))
        value = min;
    value = std::clamp(value, low, high);
    // Rounds to the nearest step: 0.5 in 0..1 gives 2147483647.5 - 2147483648 + 0.5, so 0.
    const double scaled = std::floor(kControlSpan * (value - min) / (max - min) - 2147483648.0 + 0.5);
    return static_cast<int32_t>(std::clamp(scaled, -2147483648.0, 2147483647.0));
}

std::string FormatControlValue(double value, int digits, std::string_view unit, PrefixRange prefixes)
{
    static constexpr const char* kPrefixLetters[] = {"m", "", "k", "M"}; // milli .. mega
    const int32_t smallest = std::clamp<int32_t>(prefixes.smallest, kPrefixMilli, kLargestPrefix);
    const int32_t largest = std::clamp<int32_t>(prefixes.largest, smallest, kLargestPrefix);
    int32_t prefix = std::clamp<int32_t>(kPrefixNone, smallest, largest);
    const double magnitude = std::fabs(value);
    if (magnitude > 0.0 && std::isfinite(magnitude)) {
        // Counts whole factors of a thousand: 1500 gives floor(3.18 / 3) = 1, kilo, and 0.005
        // gives floor(-2.3 / 3) = -1, milli.
        const auto wanted = static_cast<int32_t>(std::floor(std::log10(magnitude) / 3.0));
        prefix = std::clamp(wanted, smallest, largest);
    }
    const double shown = value / std::pow(1000.0, prefix);
    digits = std::clamp(digits, 0, 9);
    char number[64];
    std::snprintf(number, sizeof number, "%.*f", digits, shown);
    std::string text = number;
    const char* letter = kPrefixLetters[prefix - kPrefixMilli];
    if (*letter || !unit.empty()) {
        text += ' ';
        text += letter;
        text += unit;
    }
    return text;
}

std::string SelectNameForm(std::string_view forms, size_t maxChars)
{
    std::vector<std::string_view> list;
    size_t start = 0;
    while (start <= forms.size()) {
        // Without a further newline the form ends with the text; start then passes the size and
        // the loop ends.
        const size_t end = std::min(forms.find('\n', start), forms.size());
        if (end > start)
            list.push_back(forms.substr(start, end - start));
        start = end + 1;
    }
    for (const auto form : list)
        if (form.size() <= maxChars)
            return std::string(form);
    if (list.empty())
        return {};
    return std::string(list.back().substr(0, maxChars));
}

void CopyText(std::string_view text, char* out, long maxChars)
{
    if (!out || maxChars < 0)
        return;
    const size_t count = std::min(text.size(), static_cast<size_t>(maxChars));
    std::memcpy(out, text.data(), count);
    out[count] = '\0';
}
