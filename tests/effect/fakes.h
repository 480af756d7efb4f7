// Stand-ins for the two sides the effect talks to: a host callback that
// records the requests and answers from a table, and an editor that records
// the hooks the effect calls.
#pragma once

#include "AEffEditor.h"
#include "Glowmere2.h"

#include <mutex>
#include <string>
#include <vector>

struct FakeHost
{
    VstIntPtr version = kVstVersion;
    VstIntPtr blockSize = 512;
    VstIntPtr outputLatency = 0;
    bool rightInputConnected = true;
    bool rightOutputConnected = true;
    // Off for tests that count allocations or cross threads on the audio path.
    bool record = true;
    std::vector<VstInt32> opcodes;
    std::mutex opcodesLock;

    int count(VstInt32 opcode)
    {
        std::lock_guard<std::mutex> guard(opcodesLock);
        int n = 0;
        for (VstInt32 o : opcodes)
            n += o == opcode;
        return n;
    }

    static inline FakeHost* current = nullptr;

    static VstIntPtr VSTCALLBACK callback(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void*, float)
    {
        if (!current)
            return 0;
        if (current->record) {
            std::lock_guard<std::mutex> guard(current->opcodesLock);
            current->opcodes.push_back(opcode);
        }
        switch (opcode) {
        case audioMasterPinConnected:
            // 0 means connected; only pin 1 can be missing.
            if (index != 1)
                return 0;
            return (value ? current->rightOutputConnected : current->rightInputConnected) ? 0 : 1;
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
