// The plug-in file's one export. Kept out of effect_core so that the module
// alone decides which editor the effect gets: ours.
#include "ADEditor.h"
#include "Glowmere2.h"

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host)
{
    if (!host || host(nullptr, audioMasterVersion, 0, 0, nullptr, 0.0f) == 0)
        return nullptr;
    AudioEffect* effect = createEffectInstance(host, Glowmere2Parts{ADEditor::make});
    return effect ? effect->getAeffect() : nullptr;
}
