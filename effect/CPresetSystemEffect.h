// The effect half of the preset system: the bank of 35 presets, the current
// preset, the one program the host sees, and the bank as one chunk.
#pragma once

#include "AudioEffectX.h"
#include "EditorHooks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>

constexpr int kNumPresets = 35;
constexpr int kNumPresetValues = 28;
constexpr int kPresetNameLen = 24;

// One preset: the name (no terminator when all 24 bytes are used) and the
// normalised values of the host parameters in index order. The same bytes are
// the record of the chunk and of the preset and bank files.
struct presetstruct
{
    char name[kPresetNameLen];
    float values[kNumPresetValues];
};
static_assert(sizeof(presetstruct) == 136);

// What one write of a preset's apply did to its parameter: the value it gave
// the parameter (as the host reads it back), and whether that differs from
// what the parameter held just before that write.
struct AppliedValue
{
    float value = 0.0f;
    bool changed = false;
};
// The 28 writes of one apply, in index order.
using PresetApply = std::array<AppliedValue, kNumPresetValues>;

// The chunk: a 32-byte header of 32-bit words in the writer's byte order, then
// the bank's records.
constexpr uint32_t kChunkMarker = 0x01000000;
constexpr size_t kChunkHeaderSize = 32;
constexpr size_t kChunkSize = kChunkHeaderSize + kNumPresets * sizeof(presetstruct);
static_assert(kChunkSize == 4792);

class CPresetSystemEffect : public AudioEffectX
{
public:
    explicit CPresetSystemEffect(audioMasterCallback host);
    ~CPresetSystemEffect() override;

    // --- the editor ---------------------------------------------------------
    // Hands the effect its editor (owned from here on) and the hooks it calls on it.
    void attachEditor(AEffEditor* editor, CEditorHooks* hooks);

    // --- SDK requests ---------------------------------------------------------
    void resume() override {}
    void setParameter(VstInt32 index, float value) override;
    float getParameter(VstInt32 index) override;
    VstInt32 getProgram() override { return 0; }
    // The host sees one program; presets are chosen through the editor.
    void setProgram(VstInt32) override {}
    void setProgramName(char* name) override;
    void getProgramName(char* name) override;
    VstInt32 getChunk(void** data, bool isPreset) override;
    VstInt32 setChunk(void* data, VstInt32 byteSize, bool isPreset) override;
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override;
    VstInt32 processEvents(VstEvents*) override { return 0; }
    VstInt32 canDo(char*) override { return 0; }

    // --- presets --------------------------------------------------------------
    virtual int64_t getPresetNo();
    virtual void setPresetNo(int64_t index);
    // As setPresetNo; `applied`, where given, receives what each of the 28
    // writes did, so that the editor can tell the host of its own changes
    // alone, whatever a host writes before, during or after the apply.
    void selectPreset(int64_t index, PresetApply* applied);
    virtual void setPresetName(const char* name);

    // --- MIDI learning: not offered ---------------------------------------------
    virtual void attachMidi(VstInt32, VstInt32) {}
    virtual void detachMidiParam(VstInt32) {}
    virtual void detachMidiCC(VstInt32) {}
    virtual VstInt32 getMidiCC(VstInt32) { return 0; }
    virtual VstInt32 getMidiParam(VstInt32) { return 0; }
    virtual VstInt32 getMidiActivity() { return 0; }
    virtual void beginLearn() {}
    virtual void endLearn() {}
    virtual void setLearnParam(VstInt32) {}
    virtual void beginCancel() {}
    virtual void endCancel() {}

    virtual VstInt32 getUniqueID();
    virtual void loadDefaults();
    virtual void initPresets() {}
    virtual void initMidi() {}

    // The bank, for the editor's preset files; kNumPresets records. Its values
    // are written by automation on any thread: read and write them through
    // presetValue and setPresetValue; the names belong to the main thread.
    presetstruct* getPresetBank() { return presetBank.get(); }
    float presetValue(int64_t preset, int index) const;
    void setPresetValue(int64_t preset, int index, float value);
    // Records to or from plain memory, the values one whole float each: one
    // preset (index in range), or the whole bank (kNumPresets records).
    void copyPresetTo(int64_t preset, presetstruct& record) const;
    void copyPresetFrom(int64_t preset, const presetstruct& record);
    void copyBankTo(presetstruct* records) const;
    void copyBankFrom(const presetstruct* records);
    // Counts the chunks that replaced the whole bank, so that an open editor
    // sees at its next idle that its titles and name are stale.
    uint32_t getBankChanges() const { return bankChanges.load(std::memory_order_relaxed); }

protected:
    // The editor's hooks while the attached editor is still the effect's editor.
    CEditorHooks* editorHooks() const;

    std::unique_ptr<presetstruct[]> presetBank;
    // Changed by the main thread while automation on another thread writes
    // into the preset it names; such a write lands in the old or the new one.
    std::atomic<int64_t> currentPreset{0};
    std::unique_ptr<unsigned char[]> chunkBuffer;

private:
    void storeName(const char (&name)[kPresetNameLen]);

    std::atomic<uint32_t> bankChanges{0};
    AEffEditor* hookedEditor = nullptr;
    CEditorHooks* hooks = nullptr;
};

// --- conversions the preset system shares ---------------------------------------
// Reverses the four bytes at p in place.
void mySwapBytes(void* p);
long float2long(float v, long n);
int paramContToLong(float v, int n);
float paramLongToCont(int k, int n);
float long2float(long k, long n);

// A parameter value as the effect stores it: within 0..1, a NaN (which would
// pass both comparisons of a clamp) as 0.
inline float storedParameterValue(float value)
{
    return std::isnan(value) ? 0.0f : std::clamp(value, 0.0f, 1.0f);
}
