#include "PresetPreferenceStore.h"

#include <ErrorSink.h>

#include <atomic>
#include <cstring>

#ifndef QEB_BUNDLE_IDENTIFIER
#error "QEB_BUNDLE_IDENTIFIER names the preference domain; the build sets it"
#endif

namespace presetprefs {

const char* bundleIdentifier()
{
    return QEB_BUNDLE_IDENTIFIER;
}

qeb::os::PreferenceDomain domain()
{
    if (!qeb::os::IsValidBundleIdentifier(bundleIdentifier())) {
        static std::atomic<bool> told{false};
        if (!told.exchange(true))
            qeb::os::WriteStandardError(std::string("Qeb Glowmere2: the bundle identifier \"") + bundleIdentifier() +
                                        "\" cannot name a preference file; nothing is remembered\n");
    }
    return qeb::os::PreferenceDomain(bundleIdentifier());
}

std::optional<std::string> readPath(const qeb::os::PreferenceDomain& prefs, const char* key, size_t bufferSize)
{
    std::optional<std::string> value = prefs.GetString(key);
    if (!value || value->size() >= bufferSize || value->find('\0') != std::string::npos)
        return std::nullopt;
    return value;
}

std::optional<std::vector<unsigned char>> readRecord(const qeb::os::PreferenceDomain& prefs, const char* key,
                                                     size_t size)
{
    std::optional<std::vector<std::uint8_t>> value = prefs.GetData(key);
    if (!value || value->size() != size)
        return std::nullopt;
    return std::vector<unsigned char>(value->begin(), value->end());
}

bool writeRecord(qeb::os::PreferenceDomain& prefs, const char* key, const void* bytes, size_t size)
{
    prefs.SetData(key, bytes, size);
    return prefs.Synchronize();
}

bool remove(qeb::os::PreferenceDomain& prefs, const char* key)
{
    prefs.Remove(key);
    return prefs.Synchronize();
}

} // namespace presetprefs
