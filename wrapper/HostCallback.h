// The host callback every hosted plug-in gets from VSTPluginMain on.
#pragma once

#include "vst2_abi.h"

VstIntPtr VSTCALLBACK HostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt);

// The answers that stand in while the wrapper has no rate or block size yet.
constexpr VstIntPtr kDefaultHostSampleRate = 44100;
constexpr VstIntPtr kDefaultHostBlockSize = 1024;
