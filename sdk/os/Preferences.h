// The per-user preference store: one file per bundle identifier under
// $XDG_CONFIG_HOME (default ~/.config), holding string and raw-data values.
//
// Changes are staged in the domain object and reach the file at Synchronize,
// which re-reads the file under a lock and applies only this object's own
// changes to what it finds, so instances in one process or in several never
// drop each other's keys. The file is replaced through a temporary file and a
// rename: a crash leaves either the old file or the new one, never half of one.
// Reads look at the file each time, so a value another instance has
// synchronized is seen at once. A file that fails its checks reads as empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qeb::os {

enum class PreferenceKind : std::uint8_t { String = 1, Data = 2 };

struct PreferenceValue
{
    PreferenceKind kind = PreferenceKind::String;
    std::string bytes;
    bool operator==(const PreferenceValue&) const = default;
};

using PreferenceMap = std::map<std::string, PreferenceValue>;

// Keys are 1..kMaxPreferenceKeyBytes bytes; a whole file is at most
// kMaxPreferenceFileBytes (a bank record is under 5 KB).
inline constexpr std::size_t kMaxPreferenceKeyBytes = 1024;
inline constexpr std::size_t kMaxPreferenceFileBytes = 16u << 20;

// An identifier names a file: empty ones, ones with '/' or NUL, ones starting
// with '.' and over-long ones are refused.
bool IsValidBundleIdentifier(std::string_view identifier);

// $XDG_CONFIG_HOME when it is an absolute path, else $HOME/.config; empty
// when neither is known.
std::string DefaultPreferencesDirectory();

// The file format. Decoding checks every length, kind, key and the checksum
// and answers nothing for a file that is not exactly one well-formed image.
std::string EncodePreferences(const PreferenceMap& values);
std::optional<PreferenceMap> DecodePreferences(std::string_view bytes);

class PreferenceDomain
{
public:
    // In DefaultPreferencesDirectory().
    explicit PreferenceDomain(std::string bundleIdentifier);
    PreferenceDomain(std::string bundleIdentifier, std::string directory);

    // False for a refused identifier or an unknown directory: every read is
    // then absent, changes are dropped and Synchronize fails.
    bool IsValid() const { return !filePath_.empty(); }
    const std::string& FilePath() const { return filePath_; }

    // Absent when the key is not stored or holds the other kind of value.
    std::optional<std::string> GetString(const std::string& key) const;
    std::optional<std::vector<std::uint8_t>> GetData(const std::string& key) const;
    std::optional<PreferenceValue> GetValue(const std::string& key) const;
    // Every key stored, with this object's unsynchronized changes applied.
    PreferenceMap GetAll() const;

    void SetString(const std::string& key, std::string_view value);
    void SetData(const std::string& key, const void* data, std::size_t size);
    void Remove(const std::string& key);

    // Writes the staged changes; false (changes kept) when the file could not
    // be written. Without staged changes it writes nothing and answers true.
    bool Synchronize();
    bool HasPendingChanges() const { return !pending_.empty(); }

private:
    void Stage(const std::string& key, std::optional<PreferenceValue> value);
    PreferenceMap ReadFile() const;
    void ApplyPending(PreferenceMap& values) const;

    std::string directory_;
    std::string filePath_;
    // A key mapped to nothing is a removal.
    std::map<std::string, std::optional<PreferenceValue>> pending_;
};

} // namespace qeb::os
