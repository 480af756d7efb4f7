// The process's road to its hosted VST 2.x plug-in.
#pragma once

#include "PlugInTypes.h"

#include <cstdint>

class CPluginWrapperCallback;
class CEffectProcess;

class CPluginWrapperInterface
{
public:
    virtual ~CPluginWrapperInterface() = default;

    virtual void SetCallback(CPluginWrapperCallback* callback) = 0;
    // Loads and opens the build's plug-in; name is the build's file name.
    virtual void LoadPlugin(const char* name) = 0;
    virtual void UnloadPlugin() = 0;
    virtual void GetEditorSize(long* width, long* height) = 0;
    virtual void OpenEditor(WindowRef hostWindow) = 0;
    virtual void CloseEditor() = 0;
    virtual void GetMaxChannels(long* count) = 0;
    virtual void SetSampleRate(float rate) = 0;
    virtual void SetBlockSize(long size) = 0;
    virtual long GetBlockSize() = 0;
    virtual long GetNumParams() = 0;
    virtual float GetParameter(long index) = 0;
    // The four text operations write at most 63 characters and a terminator.
    virtual void GetParameterDisplay(long index, char* text) = 0;
    virtual void SetParameter(long index, float value) = 0;
    virtual void GetParameterName(long index, char* text) = 0;
    virtual void GetParameterLabel(long index, char* text) = 0;
    virtual void GetParameterText(long index, char* text) = 0;
    virtual void Resume() = 0;
    virtual void Suspend() = 0;
    virtual void AddMidiEvent(unsigned char status, unsigned char data1, unsigned char data2, unsigned char data3,
                              long deltaFrames) = 0;
    // buffers holds kProcessBuffers channels, processed in place. Answers
    // whether the plug-in ran: not while it is empty, suspended or held by a
    // state change, when the buffers stay as they were.
    virtual bool Process(float** buffers, long frames) = 0;
    // The bytes the next SaveState needs.
    virtual void GetStateSize(long* size) = 0;
    // Writes the state into room bytes at buffer and answers the bytes
    // written, never more than room. A state that has outgrown the room is
    // saved as the empty state (8 zero bytes), which a restore ignores.
    virtual long SaveState(void* buffer, long room) = 0;
    // Applies a saved state of size bytes; a state it cannot read changes
    // nothing.
    virtual void RestoreState(void* data, long size) = 0;
    virtual void EditorIdle() = 0;
    virtual void Click(short h, short v) = 0;
    virtual void SetEditorPort() = 0;
    virtual bool IsSynth() = 0;
    // The plug-in's latency (its initialDelay): read from the plug-in on the
    // main thread; elsewhere as its last processing, resume, rate change or
    // announcement left it. 0 without an effect.
    virtual long GetLatency() = 0;

    // The channels a render hands Process: main 1, main 2, side chain twice.
    static constexpr long kProcessBuffers = 4;
    // Room the text operations' callers provide.
    static constexpr long kTextSize = 64;
};

CPluginWrapperInterface* CreatePluginWrapper(CEffectProcess* owner);
