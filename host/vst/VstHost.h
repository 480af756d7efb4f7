// A small VST 2.x host: loads a plug-in file by path, calls its entry with our
// own host callback, and drives the opcodes a host uses. Everything goes
// through the AEffect record, so what is tested is the file's real interface.
#pragma once

#include "vst2_abi.h"

#include <functional>
#include <mutex>
#include <string>
#include <vector>

class VstHost
{
public:
    // What the host answers when the plug-in asks.
    struct Answers
    {
        VstIntPtr version = kVstVersion;
        VstIntPtr blockSize = 512;
        VstIntPtr outputLatency = 0;
        float sampleRate = 44100.0f;
        VstIntPtr pinConnected = 0; // 0 means connected
    };

    // One request from the plug-in to the host.
    struct Call
    {
        VstInt32 opcode;
        VstInt32 index;
        VstIntPtr value;
        float opt;
    };

    VstHost();
    explicit VstHost(Answers answers);
    ~VstHost();
    VstHost(const VstHost&) = delete;
    VstHost& operator=(const VstHost&) = delete;

    // Loads the file and asks its entry for an effect. False with error() set
    // when the file, its entry or its effect is missing.
    bool load(const std::string& path);
    const std::string& error() const { return lastError; }
    // "VSTPluginMain", or "main" for plug-ins that export only the older name.
    const std::string& entryName() const { return entry; }
    AEffect* effect() const { return aeffect; }
    Answers& answers() { return hostAnswers; }

    // The requests the plug-in made since the last clearCalls. Requests may
    // come from any thread (an audio thread among them), so the log is read
    // as a copy.
    std::vector<Call> calls() const;
    int countCalls(VstInt32 opcode) const;
    void clearCalls();

    // What the host does on each request after noting it and before
    // answering, on the thread of the request: a host that calls back into
    // the plug-in from there (closing its editor, say). Null does nothing.
    using Reaction = std::function<void(const Call& call)>;
    void setReaction(Reaction reaction) { hostReaction = std::move(reaction); }

    // --- opcodes ---------------------------------------------------------------
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);
    void open();
    // Closes (and so deletes) the effect.
    void close();
    void setSampleRate(float rate);
    void setBlockSize(VstIntPtr size);
    void resume();
    void suspend();

    VstInt32 getProgram();
    void setProgram(VstIntPtr program);
    std::string getProgramName();
    void setProgramName(const char* name);
    // False when the plug-in refuses the index.
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, std::string& name);

    float getParameter(VstInt32 index);
    void setParameter(VstInt32 index, float value);
    std::string parameterName(VstInt32 index);
    std::string parameterLabel(VstInt32 index);
    std::string parameterDisplay(VstInt32 index);
    bool parameterProperties(VstInt32 index, VstParameterProperties& properties);

    VstIntPtr getChunk(void** data, bool preset = false);
    VstIntPtr setChunk(void* data, VstIntPtr byteSize, bool preset = false);

    bool inputProperties(VstInt32 index, VstPinProperties& properties);
    bool outputProperties(VstInt32 index, VstPinProperties& properties);
    bool setSpeakerArrangement(VstInt32 inputChannels, VstInt32 outputChannels);

    std::string effectName();
    std::string vendorString();
    std::string productString();
    VstIntPtr vendorVersion();
    VstIntPtr plugCategory();
    VstIntPtr vstVersion();
    VstIntPtr canDo(const char* text);

    void processReplacing(float** inputs, float** outputs, VstInt32 frames);
    void processDoubleReplacing(double** inputs, double** outputs, VstInt32 frames);

    bool editorRect(ERect*& rect);
    bool editorOpen(void* parent);
    void editorClose();
    void editorIdle();

private:
    static VstIntPtr VSTCALLBACK callback(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value,
                                         void* ptr, float opt);
    VstIntPtr answer(VstInt32 opcode, VstInt32 index, VstIntPtr value, float opt);
    std::string text(VstInt32 opcode, VstInt32 index);

    Answers hostAnswers;
    mutable std::mutex callLock;
    std::vector<Call> hostCalls;
    Reaction hostReaction;
    void* library = nullptr;
    AEffect* aeffect = nullptr;
    std::string entry;
    std::string lastError;
};

// The names a shared object exports (defined global and weak dynamic symbols),
// read from its ELF dynamic symbol table. Empty when the file is no such object.
std::vector<std::string> exportedSymbols(const std::string& path);
