// The binary road between a Digidesign host and a plug-in bundle: abstract
// classes only, so that a host and a bundle built apart agree on the calls.
// The host implements HostServices; the library implements the three I-classes.
// Every call answers an error code of PlugInTypes.h (0 for success).
#pragma once

#include "PlugInTypes.h"

#include <cstdint>

struct SFicPlugInChunk;

namespace dpl {

class IEffectProcess;

// What the host offers the library (and, through it, the DAE calls).
class HostServices
{
public:
    // FicGestalt: the host's answer to a DAE gestalt selector.
    virtual int32_t Gestalt(OSType selector, int32_t* answer) = 0;
    // FicGetMaximumRTASQuantum: samples per real-time call, or an error code.
    virtual int32_t GetMaximumRTASQuantum() = 0;
    virtual int32_t GetSampleRate() = 0;
    // Host automation: answers true when the host takes the change, which it
    // then hands back through IEffectProcess::HostSetControlValue.
    virtual bool AutomateControl(IEffectProcess* process, long index, int32_t value) = 0;
    // Lets the host run its pending events (idle, timers, user input).
    virtual void RunEvents() = 0;
    // The process's latency changed: its HostGetLatency answers another
    // value now. May come on the render thread: the host takes note, returns
    // at once and asks again from its own thread. A host that compensates
    // no latency needs nothing here.
    virtual void LatencyChanged(IEffectProcess* process) { (void)process; }

protected:
    ~HostServices() = default;
};

class IEffectProcess
{
public:
    // Controls, indexed from 1.
    virtual int32_t HostGetNumControls() = 0;
    virtual int32_t HostGetMasterBypassControl() = 0;
    virtual int32_t HostGetControlName(long index, char* text, long maxChars) = 0;
    virtual int32_t HostGetControlValue(long index, int32_t* value) = 0;
    virtual int32_t HostGetControlDefault(long index, int32_t* value) = 0;
    virtual int32_t HostGetControlNumSteps(long index, long* steps) = 0;
    virtual int32_t HostGetControlValueString(long index, int32_t value, char* text, long maxChars) = 0;
    // A change made by the user or by automation playback.
    virtual int32_t HostSetControlValue(long index, int32_t value) = 0;

    // Connections: buffers stay the host's; counts are set by the render.
    virtual int32_t HostConnectInput(long index, float* buffer) = 0;
    virtual int32_t HostConnectOutput(long index, float* buffer) = 0;
    virtual int32_t HostConnectSideChain(float* buffer) = 0;
    virtual int32_t HostDisconnectSideChain() = 0;
    // One host render call of frames samples per connected channel; produced
    // receives the output samples written.
    virtual int32_t HostRender(long frames, long* produced) = 0;
    // Offline (AudioSuite) rendering.
    virtual int32_t HostPrepareRender() = 0;
    virtual int32_t HostMapOutputPosition(short channel, long position, long* sourcePosition) = 0;

    virtual int32_t HostSetSampleRate(long rate) = 0;
    virtual int32_t HostGetLatency(long* samples) = 0;
    virtual int32_t HostIdle() = 0;
    virtual int32_t HostSetViewPort(GrafPtr port) = 0;
    virtual int32_t HostGetViewRect(Rect* rect) = 0;
    virtual int32_t HostSetProcessFlag(int32_t flag) = 0;

    // Chunks: the library's own control settings first, then the process's.
    virtual int32_t HostGetNumChunks() = 0;
    virtual int32_t HostGetChunkInfo(long index, OSType* code, char* name, long maxChars) = 0;
    // Total size including the chunk header.
    virtual int32_t HostGetChunkSize(OSType code, long* size) = 0;
    virtual int32_t HostGetChunk(OSType code, SFicPlugInChunk* chunk) = 0;
    virtual int32_t HostSetChunk(OSType code, SFicPlugInChunk* chunk) = 0;

    // Ends the process; the pointer is invalid afterwards.
    virtual int32_t HostRelease() = 0;

protected:
    ~IEffectProcess() = default;
};

class IEffectType
{
public:
    virtual int32_t HostGetName(char* text, long maxChars) = 0;
    virtual OSType HostGetTypeCode() = 0;
    virtual OSType HostGetProductCode() = 0;
    virtual OSType HostGetManufacturerCode() = 0;
    virtual int32_t HostGetKind() = 0; // EEffectTypeKind
    virtual int32_t HostGetStemFormats(int32_t* input, int32_t* output) = 0;
    virtual int32_t HostGetNumInputs() = 0;
    virtual int32_t HostGetNumOutputs() = 0;
    // Answers false when the type does not have the selector.
    virtual bool HostGestalt(int32_t selector, int32_t* answer) = 0;
    // The selectors the type has, in the order they were added.
    virtual int32_t HostGetGestaltSelectors(int32_t* selectors, long maxCount) = 0;
    virtual int32_t HostCreateProcess(IEffectProcess** process) = 0;

protected:
    ~IEffectType() = default;
};

class IProcessGroup
{
public:
    virtual int32_t HostGetName(char* text, long maxChars) = 0;
    virtual int32_t HostGetManufacturerName(char* text, long maxChars) = 0;
    virtual OSType HostGetManufacturerCode() = 0;
    virtual bool HostGestalt(int32_t selector, int32_t* answer) = 0;
    virtual int32_t HostGetNumEffectTypes() = 0;
    virtual IEffectType* HostGetEffectType(long index) = 0;

protected:
    ~IProcessGroup() = default;
};

} // namespace dpl

// The bundle's two exported entry points.
extern "C" {
// Opens the bundle at bundleFolder for the host: answers the group, or one of
// kPlugInErrNoProcessGroup, a library error's code, kPlugInErrUnexpected.
int32_t NewMachOPlugIn(const char* bundleFolder, dpl::HostServices* host, dpl::IProcessGroup** group);
int32_t CloseMachOPlugIn();
}

// The names a host looks the entry points up by.
using NewMachOPlugInProc = int32_t (*)(const char*, dpl::HostServices*, dpl::IProcessGroup**);
using CloseMachOPlugInProc = int32_t (*)();
