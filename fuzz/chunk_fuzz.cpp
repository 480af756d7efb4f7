// Chunks of any content from the host: a refused one changes nothing, an
// accepted one leaves a current preset in range and parameters the effect
// could have set itself, and the chunk the effect then gives back is taken
// again unchanged.
#include "record_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace recordfuzz;
    Glowmere2& fx = effect();
    const EffectState before = stateOf(fx);
    // The host's buffer, exactly as large as it says.
    std::vector<unsigned char> chunk(data, data + size);
    const VstInt32 result = fx.setChunk(chunk.empty() ? nullptr : chunk.data(), static_cast<VstInt32>(size), false);
    if (result != 0) {
        require(result == -1);
        require(stateOf(fx) == before);
        return 0;
    }
    require(size == kChunkSize);
    require(fx.getPresetNo() >= 0 && fx.getPresetNo() < kNumPresets);
    const EffectState after = stateOf(fx);
    for (float v : after.parameters)
        require(v >= 0.0f && v <= 1.0f);
    std::vector<unsigned char> again = after.chunk;
    require(fx.setChunk(again.data(), static_cast<VstInt32>(again.size()), false) == 0);
    require(stateOf(fx) == after);
    return 0;
}
