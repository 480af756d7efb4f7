// Texts reach the toolkit as 8-bit Mac OS Roman bytes (preset names are
// stored that way); cairo wants UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace VSTGUI {

// Decodes up to the first zero byte; every byte maps to one character, so the
// result is always valid UTF-8.
std::string macRomanToUtf8(std::string_view macRoman);

// The Mac OS Roman byte of a Unicode code point, or -1 when it has none.
int32_t unicodeToMacRoman(uint32_t codePoint);

} // namespace VSTGUI
