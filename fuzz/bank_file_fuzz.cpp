// Bank files of any content, read in either byte order.
#include "record_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace recordfuzz;
    Glowmere2& fx = effect();
    for (bool reversed : {false, true}) {
        const EffectState before = stateOf(fx);
        if (loadBankIntoEffect(fx, asRead(data, size, kBankFileSize), reversed)) {
            require(size >= kBankFileSize);
            require(fx.getPresetNo() == 0);
            requireStoredValues(fx);
            // Put the effect back on another preset, so that the next refused
            // file shows whether it moved it.
            fx.setPresetNo(5);
        } else {
            require(stateOf(fx) == before);
        }
    }
    return 0;
}
