// The binding of a toolkit editor to the VST 2.x editor requests: the
// editor's rectangle, open and close, idle, keys, the knob mode that all
// editors of the process share, and the host's edit brackets.
#pragma once

#include "CFrame.h"
#include "VSTGUIEditorInterface.h"

#include <vst2_abi.h>

class AEffGUIEditor : public VSTGUI::VSTGUIEditorInterface
{
public:
    // `effect` is the plug-in object the editor belongs to; `record` and
    // `host` are where edit brackets go (none without a host).
    explicit AEffGUIEditor(void* effect, AEffect* record = nullptr, audioMasterCallback host = nullptr);
    ~AEffGUIEditor() override;

    void* getEffect() const { return effect; }
    void setHost(AEffect* record, audioMasterCallback host);

    virtual bool getRect(ERect** rect);
    // Remembers the host's parent window; a subclass builds the frame.
    virtual bool open(void* parentWindow);
    virtual void close();
    virtual bool isOpen() const { return systemWindow != nullptr; }
    // Delivers window events, lets the frame invalidate what changed, paints.
    virtual void idle();

    virtual bool onKeyDown(VstKeyCode& keyCode);
    virtual bool onKeyUp(VstKeyCode& keyCode);
    virtual bool onWheel(float distance);
    virtual bool setKnobMode(int32_t mode);
    virtual void setParameter(int32_t index, float value)
    {
        (void)index;
        (void)value;
    }

    // --- VSTGUIEditorInterface ---
    void doIdleStuff() override;
    int32_t getKnobMode() const override { return knobMode; }
    // Parameter indices the host knows (0..27) only; the preset bar's tags
    // and the editor's own never reach it.
    void beginEdit(int32_t index) override;
    void endEdit(int32_t index) override;

    static constexpr int32_t kHostParameterCount = 28;

protected:
    ERect rect{};
    void* effect;
    void* systemWindow = nullptr;
    AEffect* hostRecord;
    audioMasterCallback hostCallback;

private:
    static int32_t knobMode;
    bool inIdle = false;
};
