#include "HostCallback.h"

#include "CPluginWrapper.h"
#include "CPluginWrapperCallback.h"
#include "Products.h"

#include <cstring>

namespace {

constexpr const char* kVendorText = "Larkspire";
constexpr const char* kProductText = "Wrapdeck";
constexpr VstIntPtr kHostVersion = 2;

struct CanDoEntry
{
    const char* text;
    VstIntPtr answer; // -1 ends the table
};

constexpr CanDoEntry kCanDoTable[] = {
    {"sendVstEvents", 1},
    {"sendVstMidiEvent", 1},
    {"sendVstTimeInfo", 1},
    {"receiveVstEvents", 0},
    {"receiveVstMidiEvent", 0},
    {"receiveVstTimeInfo", 0},
    {"reportConnectionChanges", 0},
    {"acceptIOChanges", 0},
    {"sizeWindow", 1},
    {"asyncProcessing", 0},
    {"offline", 0},
    {"supplyIdle", 1},
    {"supportShell", 0},
    {"end", -1},
};

VstIntPtr CanDo(const char* asked)
{
    if (!asked)
        return 0;
    for (const CanDoEntry& entry : kCanDoTable) {
        if (entry.answer == -1)
            break;
        if (std::strcmp(entry.text, asked) == 0)
            return entry.answer;
    }
    return 0;
}

// 0 for a connected pin, 1 for any other.
VstIntPtr PinConnected(VstInt32 index, VstIntPtr value)
{
    const bool input = value == 0;
    const VstInt32 lastConnected =
        BuildProduct().pinRule == PinRule::SideChainOnInputs && input ? 3 : 1;
    return index <= lastConnected ? 0 : 1;
}

CPluginWrapper* WrapperOf(AEffect* effect)
{
    return effect ? reinterpret_cast<CPluginWrapper*>(effect->resvd1) : nullptr;
}

} // namespace

VstIntPtr VSTCALLBACK HostCallback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                   float opt)
{
    if (opcode < 0 || opcode > audioMasterUpdateDisplay)
        return 0;
    CPluginWrapper* wrapper = WrapperOf(effect);
    switch (opcode) {
    case audioMasterAutomate:
        if (!wrapper)
            return 0;
        if (opt >= 0.0f && opt <= 1.0f) {
            if (CPluginWrapperCallback* callback = wrapper->GetCallback())
                callback->ParameterAutomated(index, opt);
        } else if (index >= 0 && index < effect->numParams) {
            wrapper->FlagParameter(index);
        }
        return 0;
    case audioMasterVersion:
        return kHostVersion;
    case audioMasterCurrentId:
        return static_cast<VstInt32>(BuildProduct().productCode);
    case audioMasterIdle:
        // Idle time belongs to the host's main thread; a plug-in asking from
        // its own threads gets nothing run on them.
        if (wrapper && wrapper->IsOnMainThread())
            if (CPluginWrapperCallback* callback = wrapper->GetCallback())
                callback->MasterIdle();
        return 0;
    case audioMasterPinConnected:
        return PinConnected(index, value);
    case audioMasterGetTime:
        return wrapper ? reinterpret_cast<VstIntPtr>(wrapper->GetTimeInfo()) : 0;
    case audioMasterGetSampleRate:
        // During effOpen the wrapper has no rate yet; a plug-in must not see 0.
        return wrapper && wrapper->GetSampleRateValue() > 0 ? wrapper->GetSampleRateValue()
                                                             : kDefaultHostSampleRate;
    case audioMasterGetBlockSize:
        return wrapper && wrapper->GetBlockSize() > 0 ? wrapper->GetBlockSize() : kDefaultHostBlockSize;
    case audioMasterGetVendorString:
        if (ptr)
            std::memcpy(ptr, kVendorText, std::strlen(kVendorText) + 1);
        return 0;
    case audioMasterGetProductString:
        if (ptr)
            std::memcpy(ptr, kProductText, std::strlen(kProductText) + 1);
        return 0;
    case audioMasterVendorSpecific:
        return 1;
    case audioMasterIOChanged:
        // The plug-in announces new properties; the wrapper follows its
        // latency (the process takes it at its next render boundary). The
        // answer stays 0: other input and output changes are not taken.
        if (wrapper)
            wrapper->SeeLatency(effect);
        return 0;
    case audioMasterCanDo:
        return CanDo(static_cast<const char*>(ptr));
    case audioMasterUpdateDisplay:
        if (wrapper && wrapper->IsInitialized()) {
            if (CPluginWrapperCallback* callback = wrapper->GetCallback())
                callback->UpdateDisplay();
            wrapper->SetCurrentProgram(
                static_cast<int32_t>(wrapper->RawDispatch(effGetProgram, 0, 0, nullptr, 0.0f)));
        }
        return 0;
    default:
        return 0;
    }
}
