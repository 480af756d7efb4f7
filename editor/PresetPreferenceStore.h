// The preset system's values in the user's preferences, under the plug-in's
// bundle identifier: the paths of the file dialogs as strings, the default
// bank, the default preset and the two memories as raw records.
//
// Every write and removal reaches the file at once, so another instance sees
// it at its next read. Stored values that do not fit are refused, never cut:
// a path longer than its buffer, a record of another size.
#pragma once

#include <Preferences.h>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace presetprefs {

inline constexpr const char* kCurrDir = "CurrDir";
inline constexpr const char* kCurrBank = "CurrBank";
inline constexpr const char* kCurrPreset = "CurrPreset";
inline constexpr const char* kDefaultBank = "DefaultBank";
inline constexpr const char* kDefaultPreset = "DefaultPreset";
inline constexpr const char* kMemoAPreset = "MemoAPreset";
inline constexpr const char* kMemoBPreset = "MemoBPreset";
inline constexpr const char* kDefaultMidi = "DefaultMidi";

// The identifier the build was configured with (QEB_BUNDLE_IDENTIFIER).
const char* bundleIdentifier();

// The domain of that identifier in the user's preference folder, looked up
// anew each time (tests move $XDG_CONFIG_HOME). A refused identifier gives a
// domain that reads nothing and stores nothing, and says so on standard error
// once.
qeb::os::PreferenceDomain domain();

// A stored path string that fits a buffer of bufferSize bytes with its
// terminator; nothing when the key is absent, of the other kind, too long or
// holds a zero byte.
std::optional<std::string> readPath(const qeb::os::PreferenceDomain& prefs, const char* key, size_t bufferSize);

// A stored record of exactly `size` bytes; nothing when the key is absent, of
// the other kind or another size.
std::optional<std::vector<unsigned char>> readRecord(const qeb::os::PreferenceDomain& prefs, const char* key,
                                                     size_t size);

// Each stores (or removes) and synchronizes at once; false when the file could
// not be written.
bool writeRecord(qeb::os::PreferenceDomain& prefs, const char* key, const void* bytes, size_t size);
bool remove(qeb::os::PreferenceDomain& prefs, const char* key);

} // namespace presetprefs
