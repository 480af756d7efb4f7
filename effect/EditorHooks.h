// What the effect tells its editor. The effect calls only these four, so any
// editor (or a test's stand-in) that implements them can sit behind it.
#pragma once

#include "vst2_abi.h"

class CEditorHooks
{
public:
    // A parameter took a new (clamped) value; the control with that tag follows.
    virtual void setParameter(VstInt32 index, float value) = 0;
    // The effect was suspended and has released its lock: rest the meters.
    virtual void suspend() = 0;
    // The host renamed the current preset.
    virtual void nameChangedExternal(const char* name) = 0;
    // Once at construction: put the user's stored defaults over the factory bank.
    virtual void loadDefaults() = 0;

protected:
    ~CEditorHooks() = default;
};
