// Preset files of any content, read in either byte order.
#include "record_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace recordfuzz;
    Glowmere2& fx = effect();
    for (bool reversed : {false, true}) {
        const EffectState before = stateOf(fx);
        const int64_t current = fx.getPresetNo();
        char name[kPresetNameLen + 1] = {};
        if (loadPresetIntoEffect(fx, asRead(data, size, kPresetFileSize), reversed, name)) {
            require(size >= kPresetFileSize);
            require(fx.getPresetNo() == current);
            require(name[kPresetNameLen] == 0);
            requireStoredValues(fx);
        } else {
            require(stateOf(fx) == before);
        }
    }
    return 0;
}
