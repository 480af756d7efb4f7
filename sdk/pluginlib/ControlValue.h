// Control values, their texts, and the host's multi-form names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// A control value is a signed 32-bit number spread linearly over a range:
// INT32_MIN is the range's minimum, INT32_MAX its maximum. Both directions
// are computed in 64-bit integers and doubles so the end points are exact.
double ControlValueToDouble(int32_t controlValue, double min, double max);
int32_t DoubleToControlValue(double value, double min, double max);

// Display prefixes, from the smallest to the largest.
enum EDisplayPrefix : int32_t
{
    kPrefixMilli = -1,
    kPrefixNone = 0,
    kPrefixKilo = 1,
    kPrefixMega = 2,
    kLargestPrefix = kPrefixMega,
};

struct PrefixRange
{
    int32_t smallest = kPrefixNone;
    int32_t largest = kPrefixNone;
};

// From no prefix up to the largest: what the controls of a plug-in get.
constexpr PrefixRange kUpToLargestPrefix {kPrefixNone, kLargestPrefix};

// "<number with digits>[ <prefix><unit>]": the prefix is the largest in the
// range whose factor the value's magnitude reaches.
std::string FormatControlValue(double value, int digits, std::string_view unit = {},
                               PrefixRange prefixes = {});

// Names hold several forms separated by "\n", longest first; the first that
// fits is shown, else the last form cut to fit.
std::string SelectNameForm(std::string_view forms, size_t maxChars);

// Copies text into a caller's buffer of maxChars characters plus terminator.
void CopyText(std::string_view text, char* out, long maxChars);
