// What every file-reader fuzz target checks, whatever the bytes: a refused
// file changes nothing of the effect, an accepted one leaves only values the
// effect could have stored itself.
#pragma once

#include <Glowmere2.h>
#include <PresetLoading.h>

#include <cmath>
#include <cstring>
#include <span>
#include <vector>

namespace recordfuzz {

struct EffectState
{
    std::vector<unsigned char> chunk;
    std::vector<float> parameters;
    bool operator==(const EffectState&) const = default;
};

inline EffectState stateOf(Glowmere2& effect)
{
    void* data = nullptr;
    const VstInt32 size = effect.getChunk(&data, false);
    const auto* bytes = static_cast<const unsigned char*>(data);
    EffectState s{std::vector<unsigned char>(bytes, bytes + size), {}};
    for (int i = 0; i < kNumPresetValues; ++i)
        s.parameters.push_back(effect.getParameter(i));
    return s;
}

inline void require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

inline void requireStoredValues(Glowmere2& effect)
{
    for (int p = 0; p < kNumPresets; ++p)
        for (float v : effect.getPresetBank()[p].values)
            require(!std::isnan(v) && v >= 0.0f && v <= 1.0f);
}

// A file is read as the record's size plus one byte: a longer file gives the
// loader its first `size` bytes, a shorter one everything it has.
inline std::span<const unsigned char> asRead(const uint8_t* data, size_t size, size_t recordSize)
{
    return {data, size > recordSize ? recordSize : size};
}

// One effect for the whole run: its state carries over from input to input,
// as a user's bank does from file to file.
inline Glowmere2& effect()
{
    static Glowmere2* instance = [] {
        auto* e = new Glowmere2(nullptr);
        e->setPresetNo(5);
        return e;
    }();
    return *instance;
}

} // namespace recordfuzz
