// The editor half of the VST 2.x interface. The host's editor requests reach
// these members through the effect's dispatcher.
#pragma once

#include "vst2_abi.h"

class AudioEffect;

class AEffEditor
{
public:
    // Registers itself as the effect's editor (the effect then owns it).
    explicit AEffEditor(AudioEffect* effect = nullptr);
    virtual ~AEffEditor() = default;

    AEffEditor(const AEffEditor&) = delete;
    AEffEditor& operator=(const AEffEditor&) = delete;

    virtual bool getRect(ERect** rect);
    virtual bool open(void* parentWindow);
    virtual void close();
    virtual void idle() {}
    virtual bool onKeyDown(VstKeyCode& keyCode);
    virtual bool onKeyUp(VstKeyCode& keyCode);
    virtual bool setKnobMode(VstInt32 mode);

    bool isOpen() const { return systemWindow != nullptr; }
    AudioEffect* getEffect() const { return effect; }

protected:
    AudioEffect* effect = nullptr;
    void* systemWindow = nullptr;
};
