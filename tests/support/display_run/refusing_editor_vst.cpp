// A VST 2.x plug-in that announces an editor and its rectangle and then
// refuses to open it: the display runs of a host showing an editor are
// checked against it (verdicts.cmake).
#include "vst2_abi.h"

namespace {

ERect editorRect {0, 0, 100, 200};

VstIntPtr VSTCALLBACK Dispatcher(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void* ptr, float)
{
    if (opcode == effEditGetRect && ptr) {
        *static_cast<ERect**>(ptr) = &editorRect;
        return 1;
    }
    return 0; // effEditOpen among them: the editor never opens
}

void VSTCALLBACK Process(AEffect*, float** inputs, float** outputs, VstInt32 frames)
{
    for (int c = 0; c < 2; ++c)
        for (VstInt32 i = 0; i < frames; ++i)
            outputs[c][i] = inputs[c][i];
}

void VSTCALLBACK SetParameter(AEffect*, VstInt32, float) {}

float VSTCALLBACK GetParameter(AEffect*, VstInt32) { return 0.0f; }

AEffect effect = [] {
    AEffect e {};
    e.magic = kEffectMagic;
    e.dispatcher = Dispatcher;
    e.setParameter = SetParameter;
    e.getParameter = GetParameter;
    e.numPrograms = 1;
    e.numInputs = 2;
    e.numOutputs = 2;
    e.flags = effFlagsHasEditor | effFlagsCanReplacing;
    e.uniqueID = vstFourCC('R', 'e', 'f', 'E');
    e.processReplacing = Process;
    return e;
}();

} // namespace

extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback)
{
    return &effect;
}
