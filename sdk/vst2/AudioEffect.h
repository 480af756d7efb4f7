// The plug-in side of the VST 2.x interface: the object behind an AEffect
// record. Hosts reach it only through the record's entry points, which lead to
// the virtual members below; the opcode switch lives in the dispatchers here
// and nowhere else, so effects speak only in named member functions.
#pragma once

#include "vst2_abi.h"

#include <atomic>

class AEffEditor;

class AudioEffect
{
public:
    AudioEffect(audioMasterCallback host, VstInt32 numPrograms, VstInt32 numParams);
    virtual ~AudioEffect();

    AudioEffect(const AudioEffect&) = delete;
    AudioEffect& operator=(const AudioEffect&) = delete;

    // The record handed to the host; its object pointer leads back here.
    AEffect* getAeffect() { return &cEffect; }

    // --- requests from the host ---------------------------------------------
    virtual VstIntPtr dispatcher(VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr, float opt);

    virtual void open() {}
    virtual void close() {}
    virtual void suspend() {}
    virtual void resume() {}

    virtual void setSampleRate(float rate) { sampleRate.store(rate, std::memory_order_relaxed); }
    virtual void setBlockSize(VstInt32 blockSize) { this->blockSize = blockSize; }

    virtual void processReplacing(float** inputs, float** outputs, VstInt32 sampleFrames);
    virtual void processDoubleReplacing(double** inputs, double** outputs, VstInt32 sampleFrames);

    virtual void setParameter(VstInt32 index, float value);
    virtual float getParameter(VstInt32 index);
    virtual void getParameterLabel(VstInt32 index, char* label);
    virtual void getParameterDisplay(VstInt32 index, char* text);
    virtual void getParameterName(VstInt32 index, char* text);
    // Hosts offer automation only for what this allows: every parameter the
    // effect has, unless an effect says otherwise.
    virtual bool canParameterBeAutomated(VstInt32 index);

    virtual void setProgram(VstInt32 program) { curProgram = program; }
    virtual VstInt32 getProgram() { return curProgram; }
    virtual void setProgramName(char* name);
    virtual void getProgramName(char* name);

    virtual VstInt32 getChunk(void** data, bool isPreset);
    virtual VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset);

    // --- requests to the host -------------------------------------------------
    virtual VstInt32 getMasterVersion();
    virtual void setParameterAutomated(VstInt32 index, float value);
    // Tells the host that a parameter now has this value, without setting it:
    // for values the effect changed itself by other means than the host.
    void tellHostParameter(VstInt32 index, float value);

    // --- set-up ---------------------------------------------------------------
    float getSampleRate() const { return sampleRate.load(std::memory_order_relaxed); }
    VstInt32 getBlockSize() const { return blockSize; }
    void setUniqueID(VstInt32 id) { cEffect.uniqueID = id; }
    void setNumInputs(VstInt32 inputs) { cEffect.numInputs = inputs; }
    void setNumOutputs(VstInt32 outputs) { cEffect.numOutputs = outputs; }
    void setInitialDelay(VstInt32 delay) { cEffect.initialDelay = delay; }
    void canProcessReplacing(bool state = true) { setFlag(effFlagsCanReplacing, state); }
    void canDoubleReplacing(bool state = true) { setFlag(effFlagsCanDoubleReplacing, state); }
    void programsAreChunks(bool state = true) { setFlag(effFlagsProgramChunks, state); }

    // The effect owns its editor from here on; null detaches it.
    void setEditor(AEffEditor* e);
    AEffEditor* getEditor() const { return editor; }

protected:
    void setFlag(VstInt32 flag, bool state);
    VstIntPtr callHost(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                       float opt = 0.0f);

    audioMasterCallback audioMaster = nullptr;
    AEffEditor* editor = nullptr;
    // Set by the host on one thread and read by parameter changes on another.
    std::atomic<float> sampleRate{44100.0f};
    VstInt32 blockSize = 1024;
    VstInt32 numPrograms = 0;
    VstInt32 numParams = 0;
    VstInt32 curProgram = 0;
    AEffect cEffect{};
};

// Copies at most maxChars characters of src into dst and terminates it there.
// Every text we hand a host goes through here, so none outgrows its limit.
void vstCopyString(char* dst, const char* src, VstInt32 maxChars);
