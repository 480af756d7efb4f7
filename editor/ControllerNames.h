// The names of the MIDI controller numbers, for a MIDI-learn display: entries
// 0 to 127 the controllers, 128 "not assigned", 129 empty.
#pragma once

inline constexpr int kNumControllerNames = 130;
// The longest name and its terminator.
inline constexpr int kControllerNameSize = 13;

extern const char* const ccnames[kNumControllerNames];

// Copies into text (kControllerNameSize bytes at least) the name of entry
// float2long(value, 130) and answers text; 1.0 gives the empty entry. Values
// outside 0..1 count as the nearest end, NaN as 0.
char* convertCC(float value, char* text);
