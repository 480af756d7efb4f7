// vst-host PATH: loads a VST 2.x plug-in file and prints what a host shows of it.
#include "VstHost.h"

#include <cstdio>
#include <string>

namespace {

std::string fourCC(VstInt32 id)
{
    std::string code;
    for (int shift = 24; shift >= 0; shift -= 8) {
        const char c = static_cast<char>((static_cast<uint32_t>(id) >> shift) & 0xff);
        code += (c >= 0x20 && c < 0x7f) ? c : '?';
    }
    return code;
}

void printFlags(VstInt32 flags)
{
    struct Flag { VstInt32 bit; const char* name; };
    const Flag names[] = {
        {effFlagsHasEditor, "has-editor"},         {effFlagsCanReplacing, "can-replacing"},
        {effFlagsProgramChunks, "program-chunks"}, {effFlagsIsSynth, "synth"},
        {effFlagsNoSoundInStop, "no-sound-in-stop"}, {effFlagsCanDoubleReplacing, "can-double-replacing"},
    };
    std::printf("flags:          0x%x", static_cast<unsigned>(flags));
    for (const Flag& f : names)
        if (flags & f.bit)
            std::printf(" %s", f.name);
    std::printf("\n");
}

void printPins(VstHost& host, const char* kind, VstInt32 count, bool input)
{
    for (VstInt32 i = 0; i < count; ++i) {
        VstPinProperties pin{};
        const bool ok = input ? host.inputProperties(i, pin) : host.outputProperties(i, pin);
        if (ok)
            std::printf("%s %d:        \"%.*s\" flags %d\n", kind, i, kVstMaxLabelLen, pin.label, pin.flags);
        else
            std::printf("%s %d:        (no properties)\n", kind, i);
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s PLUGIN.so\n", argv[0]);
        return 2;
    }
    VstHost host;
    if (!host.load(argv[1])) {
        std::fprintf(stderr, "vst-host: %s\n", host.error().c_str());
        return 1;
    }
    host.open();
    host.setSampleRate(44100.0f);
    host.setBlockSize(512);
    AEffect* e = host.effect();

    std::printf("file:           %s\n", argv[1]);
    std::printf("entry:          %s\n", host.entryName().c_str());
    std::printf("effect name:    %s\n", host.effectName().c_str());
    std::printf("product:        %s\n", host.productString().c_str());
    std::printf("vendor:         %s\n", host.vendorString().c_str());
    std::printf("vendor version: %ld\n", static_cast<long>(host.vendorVersion()));
    std::printf("unique ID:      '%s' (0x%08X)\n", fourCC(e->uniqueID).c_str(), static_cast<unsigned>(e->uniqueID));
    std::printf("category:       %ld\n", static_cast<long>(host.plugCategory()));
    std::printf("VST version:    %ld\n", static_cast<long>(host.vstVersion()));
    printFlags(e->flags);
    std::printf("inputs:         %d\noutputs:        %d\n", e->numInputs, e->numOutputs);
    std::printf("programs:       %d\nparameters:     %d\n", e->numPrograms, e->numParams);
    std::printf("initial delay:  %d\n", e->initialDelay);
    printPins(host, "input ", e->numInputs, true);
    printPins(host, "output", e->numOutputs, false);
    std::printf("parameters:\n");
    for (VstInt32 i = 0; i < e->numParams; ++i)
        std::printf("  %3d  %-16s %-12s [%s]\n", i, host.parameterName(i).c_str(), host.parameterDisplay(i).c_str(),
                    host.parameterLabel(i).c_str());
    std::printf("program:        \"%s\"\n", host.getProgramName().c_str());
    if (e->flags & effFlagsProgramChunks) {
        void* data = nullptr;
        std::printf("chunk:          %ld bytes\n", static_cast<long>(host.getChunk(&data)));
    } else {
        std::printf("chunk:          none (programs are not chunks)\n");
    }
    host.close();
    return 0;
}
