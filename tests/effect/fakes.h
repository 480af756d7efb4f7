// Stand-ins for the two sides the effect talks to: a host callback that
// records the requests and answers from a table, and an editor that records
// the hooks the effect calls.
#pragma once

#include "AEffEditor.h"
#include "Glowmere2.h"

#include <string>
#include <vector>

struct FakeHost
{
    VstIntPtr version = kVstVersion;
    VstIntPtr blockSize = 512;
    VstIntPtr outputLatency = 0;
    std::vector<VstInt32> opcodes;

    int count(VstInt32 opcode) const
    {
        int n = 0;
        for (VstInt32 o : opcodes)
            n += o == opcode;
        return n;
    }

    static inline FakeHost* current = nullptr;

    static VstIntPtr VSTCALLBACK callback(AEffect*, VstInt32 opcode, VstInt32, VstIntPtr, void*, float)
    {
        if (!current)
            return 0;
        current->opcodes.push_back(opcode);
        switch (opcode) {
        case audioMasterVersion:
            return current->version;
        case audioMasterGetBlockSize:
            return current->blockSize;
        case audioMasterGetOutputLatency:
            return current->outputLatency;
        default:
            return 0;
        }
    }
};

// The host for the lifetime of a test.
class ScopedFakeHost : public FakeHost
{
public:
    ScopedFakeHost() { current = this; }
    ~ScopedFakeHost() { current = nullptr; }
};

class FakeEditor : public AEffEditor, public CEditorHooks
{
public:
    explicit FakeEditor(CPresetSystemEffect& effect) : AEffEditor(&effect) { effect.attachEditor(this, this); }
    ~FakeEditor() override { events().push_back("deleted"); }

    void setParameter(VstInt32 index, float value) override
    {
        events().push_back("setParameter " + std::to_string(index));
        values().push_back(value);
    }
    void suspend() override { events().push_back("suspend"); }
    void nameChangedExternal(const char* name) override { events().push_back(std::string("name ") + name); }
    void loadDefaults() override { events().push_back("loadDefaults"); }

    static void make(Glowmere2& effect) { new FakeEditor(effect); }

    // What every fake editor heard, oldest first.
    static std::vector<std::string>& events()
    {
        static std::vector<std::string> log;
        return log;
    }
    static std::vector<float>& values()
    {
        static std::vector<float> log;
        return log;
    }
    static void clear()
    {
        events().clear();
        values().clear();
    }
};
