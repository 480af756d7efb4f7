#include "CPresetSystemEffect.h"

#include "AEffEditor.h"

#include <cmath>
#include <cstring>

namespace {

// Header words of the chunk, by position.
enum ChunkWord
{
    kWordMarker,
    kWordUniqueID,
    kWordCount,
    kWordCurrent,
    kWordReserved,
    kHeaderWords = kChunkHeaderSize / 4,
};

uint32_t swapped(uint32_t word)
{
    mySwapBytes(&word);
    return word;
}

} // namespace

CPresetSystemEffect::CPresetSystemEffect(audioMasterCallback host) : AudioEffectX(host, 1, kNumPresetValues)
{
    programsAreChunks(true);
    chunkBuffer = std::make_unique<unsigned char[]>(kChunkSize);
    presetBank = std::make_unique<presetstruct[]>(kNumPresets);
    curProgram = 0;
}

CPresetSystemEffect::~CPresetSystemEffect()
{
    // A host may destroy the effect with the editor's window still open, even
    // during a drag: the window closes while the effect can still tell the
    // host that the edit in progress ended. (The editor itself is deleted later,
    // by the base destructor.)
    if (editor && editor->isOpen())
        editor->close();
}

// --- the editor -----------------------------------------------------------------

void CPresetSystemEffect::attachEditor(AEffEditor* e, CEditorHooks* editorHooks)
{
    setEditor(e);
    hookedEditor = e;
    hooks = e ? editorHooks : nullptr;
}

CEditorHooks* CPresetSystemEffect::editorHooks() const
{
    // An editor that detached itself (or was replaced) is not called any more.
    return editor && editor == hookedEditor ? hooks : nullptr;
}

// --- SDK requests -----------------------------------------------------------------

void CPresetSystemEffect::setParameter(VstInt32 index, float value)
{
    if (presetBank && index >= 0 && index < kNumPresetValues)
        setPresetValue(currentPreset.load(std::memory_order_relaxed), index, value);
}

float CPresetSystemEffect::presetValue(int64_t preset, int index) const
{
    return std::atomic_ref<float>(presetBank[preset].values[index]).load(std::memory_order_relaxed);
}

void CPresetSystemEffect::setPresetValue(int64_t preset, int index, float value)
{
    std::atomic_ref<float>(presetBank[preset].values[index]).store(value, std::memory_order_relaxed);
}

void CPresetSystemEffect::copyPresetTo(int64_t preset, presetstruct& record) const
{
    std::memcpy(record.name, presetBank[preset].name, kPresetNameLen);
    for (int i = 0; i < kNumPresetValues; ++i)
        record.values[i] = presetValue(preset, i);
}

void CPresetSystemEffect::copyPresetFrom(int64_t preset, const presetstruct& record)
{
    std::memcpy(presetBank[preset].name, record.name, kPresetNameLen);
    for (int i = 0; i < kNumPresetValues; ++i)
        setPresetValue(preset, i, record.values[i]);
}

void CPresetSystemEffect::copyBankTo(presetstruct* records) const
{
    for (int p = 0; p < kNumPresets; ++p)
        copyPresetTo(p, records[p]);
}

void CPresetSystemEffect::copyBankFrom(const presetstruct* records)
{
    for (int p = 0; p < kNumPresets; ++p)
        copyPresetFrom(p, records[p]);
}

float CPresetSystemEffect::getParameter(VstInt32)
{
    return -1.0f;
}

void CPresetSystemEffect::storeName(const char (&name)[kPresetNameLen])
{
    std::memcpy(presetBank[currentPreset.load(std::memory_order_relaxed)].name, name, kPresetNameLen);
}

void CPresetSystemEffect::setProgramName(char* name)
{
    if (!name)
        return;
    char text[kPresetNameLen + 1] = {};
    std::memcpy(text, name, strnlen(name, kPresetNameLen));
    char stored[kPresetNameLen];
    std::memcpy(stored, text, kPresetNameLen);
    storeName(stored);
    if (CEditorHooks* h = editorHooks())
        h->nameChangedExternal(text);
}

void CPresetSystemEffect::getProgramName(char* name)
{
    if (!name)
        return;
    std::memcpy(name, presetBank[currentPreset.load(std::memory_order_relaxed)].name, kPresetNameLen);
    name[kPresetNameLen] = 0;
}

bool CPresetSystemEffect::getProgramNameIndexed(VstInt32, VstInt32 index, char* text)
{
    if (!text || index < 0 || index >= kNumPresets)
        return false;
    std::memcpy(text, presetBank[index].name, kPresetNameLen);
    text[kPresetNameLen] = 0;
    return true;
}

VstInt32 CPresetSystemEffect::getChunk(void** data, bool)
{
    if (!chunkBuffer || !data)
        return 0;
    unsigned char* chunk = chunkBuffer.get();
    std::memset(chunk, 0, kChunkSize);
    uint32_t header[kHeaderWords] = {};
    header[kWordMarker] = kChunkMarker;
    header[kWordUniqueID] = static_cast<uint32_t>(getUniqueID());
    header[kWordCount] = kNumPresets;
    header[kWordCurrent] = static_cast<uint32_t>(currentPreset.load(std::memory_order_relaxed));
    std::memcpy(chunk, header, sizeof header);
    presetstruct records[kNumPresets];
    copyBankTo(records);
    std::memcpy(chunk + kChunkHeaderSize, records, sizeof records);
    *data = chunk;
    return static_cast<VstInt32>(kChunkSize);
}

VstInt32 CPresetSystemEffect::setChunk(void* data, VstInt32 byteSize, bool)
{
    if (!chunkBuffer || !data || byteSize != static_cast<VstInt32>(kChunkSize))
        return -1;

    // Everything is checked on the host's bytes before anything is copied, so a
    // chunk that loads nothing leaves the bank, the current preset and the
    // values alone.
    uint32_t header[kHeaderWords];
    std::memcpy(header, data, sizeof header);
    const uint32_t id = static_cast<uint32_t>(getUniqueID());
    bool reversed = false;
    if (header[kWordUniqueID] != id) {
        if (header[kWordUniqueID] != swapped(id))
            return -1;
        reversed = true;
        for (int w = 0; w < kHeaderWords; ++w)
            if (w != kWordUniqueID)
                mySwapBytes(&header[w]);
    }
    // A marker of another layout: nothing here can be read, but the host is
    // not told of an error either.
    if (header[kWordMarker] != kChunkMarker)
        return 0;
    if (header[kWordCount] != kNumPresets)
        return -1;

    // The host may hand back the very buffer getChunk gave it.
    unsigned char* chunk = chunkBuffer.get();
    std::memmove(chunk, data, kChunkSize);
    std::memcpy(chunk, header, sizeof header);
    auto* records = reinterpret_cast<presetstruct*>(chunk + kChunkHeaderSize);
    // A damaged project's values are stored as setParameter would store them,
    // so that they do not travel on through every later save.
    for (int p = 0; p < kNumPresets; ++p)
        for (float& value : records[p].values) {
            if (reversed)
                mySwapBytes(&value);
            value = storedParameterValue(value);
        }
    copyBankFrom(records);
    bankChanges.fetch_add(1, std::memory_order_relaxed);
    // A current preset out of range names nothing to select: the bank is
    // taken, the current preset and the parameters stay as they are.
    if (header[kWordCurrent] >= static_cast<uint32_t>(kNumPresets))
        return 0;
    setPresetNo(header[kWordCurrent]);
    return 0;
}

// --- presets ----------------------------------------------------------------------

int64_t CPresetSystemEffect::getPresetNo()
{
    return currentPreset.load(std::memory_order_relaxed);
}

void CPresetSystemEffect::setPresetNo(int64_t index)
{
    selectPreset(index, nullptr);
}

void CPresetSystemEffect::selectPreset(int64_t index, PresetApply* applied)
{
    if (index < 0 || index >= kNumPresets)
        return;
    // The preset's values are taken before it becomes current: from then on
    // a host's automation writes into it, and what the apply writes (and
    // records as its own) must be the preset's values, not the host's.
    float values[kNumPresetValues];
    for (int i = 0; i < kNumPresetValues; ++i)
        values[i] = presetValue(index, i);
    curProgram = 0;
    currentPreset.store(index, std::memory_order_relaxed);
    for (VstInt32 i = 0; i < kNumPresetValues; ++i) {
        // Compared just around this one write: a host's write before or
        // after it is the host's own. The value is the one written, as the
        // effect stores it and answers it to the host, not one read back,
        // which another thread may already have replaced.
        const float before = applied ? getParameter(i) : 0.0f;
        setParameter(i, values[i]);
        if (applied) {
            const float value = storedParameterValue(values[i]);
            (*applied)[i] = {value, value != before};
        }
    }
    updateDisplay();
}

void CPresetSystemEffect::setPresetName(const char* name)
{
    curProgram = 0;
    if (name) {
        char stored[kPresetNameLen] = {};
        const size_t length = strnlen(name, kPresetNameLen);
        // A name of 24 characters or more fills the field without terminator.
        std::memcpy(stored, name, length);
        storeName(stored);
    }
    updateDisplay();
}

VstInt32 CPresetSystemEffect::getUniqueID()
{
    return cEffect.uniqueID;
}

void CPresetSystemEffect::loadDefaults()
{
    if (CEditorHooks* h = editorHooks())
        h->loadDefaults();
}

// --- conversions --------------------------------------------------------------------

void mySwapBytes(void* p)
{
    auto* bytes = static_cast<unsigned char*>(p);
    std::swap(bytes[0], bytes[3]);
    std::swap(bytes[1], bytes[2]);
}

long float2long(float v, long n)
{
    const long k = static_cast<long>(std::floor(v * n) + 0.5);
    return k < n ? k : n - 1;
}

int paramContToLong(float v, int n)
{
    const int k = static_cast<int>(n * v);
    return k < n ? k : n - 1;
}

float paramLongToCont(int k, int n)
{
    return static_cast<float>(0.5 / n + static_cast<double>(k) / n);
}

float long2float(long k, long n)
{
    return static_cast<float>((k + 0.5) / n);
}
