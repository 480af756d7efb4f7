// Chunks of any content from the host: a refused one (-1), or one of another
// layout, changes nothing; one whose current preset is out of range replaces
// the bank and nothing else; an accepted one leaves a current preset in range
// and parameters the effect could have set itself. Whatever was loaded holds
// only values the effect could have stored itself, and the chunk the effect
// then gives back is taken again unchanged.
#include "record_fuzz.h"

namespace {

// The header words as the chunk's writer meant them, when the unique ID is the
// effect's in either byte order.
struct Header
{
    bool ours = false;
    bool reversed = false;
    uint32_t marker = 0;
    uint32_t count = 0;
    uint32_t current = 0;
};

Header headerOf(const std::vector<unsigned char>& chunk, uint32_t uniqueID)
{
    Header h;
    if (chunk.size() < kChunkHeaderSize)
        return h;
    auto word = [&](size_t offset, bool reversed) {
        uint32_t w;
        std::memcpy(&w, chunk.data() + offset, 4);
        if (reversed)
            mySwapBytes(&w);
        return w;
    };
    for (bool reversed : {false, true})
        if (word(4, reversed) == uniqueID) {
            h = {true, reversed, word(0, reversed), word(8, reversed), word(12, reversed)};
            break;
        }
    return h;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace recordfuzz;
    Glowmere2& fx = effect();
    const EffectState before = stateOf(fx);
    const int64_t presetBefore = fx.getPresetNo();
    // The host's buffer, exactly as large as it says.
    std::vector<unsigned char> chunk(data, data + size);
    const std::vector<unsigned char> given = chunk;
    const VstInt32 result = fx.setChunk(chunk.empty() ? nullptr : chunk.data(), static_cast<VstInt32>(size), false);
    require(chunk == given);
    const Header header = headerOf(chunk, static_cast<uint32_t>(fx.getUniqueID()));
    if (result != 0) {
        require(result == -1);
        // Refused only for its size, a foreign unique ID or a count of ours gone wrong.
        require(size != kChunkSize || !header.ours ||
                (header.marker == kChunkMarker && header.count != static_cast<uint32_t>(kNumPresets)));
        require(stateOf(fx) == before);
        return 0;
    }
    require(size == kChunkSize && header.ours);
    if (header.marker != kChunkMarker) {
        require(stateOf(fx) == before);
        return 0;
    }
    const EffectState after = stateOf(fx);
    requireStoredValues(fx);
    // The records as given, now in the bank: the names byte for byte, the
    // values as setParameter stores them.
    for (int p = 0; p < kNumPresets; ++p) {
        const unsigned char* record = chunk.data() + kChunkHeaderSize + p * sizeof(presetstruct);
        require(std::memcmp(fx.getPresetBank()[p].name, record, kPresetNameLen) == 0);
        for (int i = 0; i < kNumPresetValues; ++i) {
            float given;
            std::memcpy(&given, record + kPresetNameLen + 4 * i, 4);
            if (header.reversed)
                mySwapBytes(&given);
            require(fx.presetValue(p, i) == storedParameterValue(given));
        }
    }
    if (header.current >= static_cast<uint32_t>(kNumPresets)) {
        require(fx.getPresetNo() == presetBefore);
        require(after.parameters == before.parameters);
        // Taken again, the bank stays; the current preset now applies its values.
        std::vector<unsigned char> again = after.chunk;
        require(fx.setChunk(again.data(), static_cast<VstInt32>(again.size()), false) == 0);
        require(stateOf(fx).chunk == after.chunk);
        return 0;
    }
    require(fx.getPresetNo() == static_cast<int64_t>(header.current));
    for (float v : after.parameters)
        require(v >= 0.0f && v <= 1.0f);
    std::vector<unsigned char> again = after.chunk;
    require(fx.setChunk(again.data(), static_cast<VstInt32>(again.size()), false) == 0);
    require(stateOf(fx) == after);
    return 0;
}
