// The hosted plug-in's state inside the host's settings: the plug-in's own
// chunk when it keeps its programs as one, else every program's name and
// parameter values. Big-endian throughout; the last eight bytes are a tag and
// one more word, so a reader knows the form from the end.
//
//   chunk form:      chunk bytes | 0x3000 | 0x3000
//   parameter form:  P | G | G records (64-byte name, P floats) | 0x2001 | current program
//
// A stored state is outside input: counts, offsets and values are checked
// before use, and a state that cannot be read changes nothing.
#include "CPluginWrapper.h"
#include "CPluginWrapperCallback.h"

#include "ByteOrder.h"
#include "ErrorSink.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr uint32_t kTagParametersOld = 0x2000; // read like kTagParameters, never written
constexpr uint32_t kTagParameters = 0x2001;
constexpr uint32_t kTagChunk = 0x3000;

constexpr long kTrailerSize = 8;
constexpr long kHeaderSize = 8;
constexpr long kEmptyStateSize = 8;
// A chunk-form state shorter than this holds no chunk worth handing over.
constexpr long kShortestChunkState = 12;
constexpr long kNameSize = 64;
constexpr long kValueSize = 4;

uint32_t FloatBits(float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

float BitsFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

long WriteEmptyState(unsigned char* out, long room)
{
    if (room < kEmptyStateSize)
        return 0;
    std::memset(out, 0, kEmptyStateSize);
    return kEmptyStateSize;
}

// The host made room for the size registered when the process was built; a
// plug-in whose state grew since then is saved empty rather than cut, since a
// cut chunk or record list would restore as something else.
long Outgrown(unsigned char* out, long size, long room)
{
    char line[128];
    std::snprintf(line, sizeof line, "*** wrapper state of %ld bytes outgrew its %ld bytes; saved empty\n", size, room);
    qeb::os::WriteStandardError(line);
    return WriteEmptyState(out, room);
}

} // namespace

bool CPluginWrapper::HasProgramChunks() const
{
    return effect_ && (effect_->flags & effFlagsProgramChunks) != 0;
}

// A plug-in without programs still has current values: it keeps one record.
long CPluginWrapper::ProgramRecordCount() const
{
    return effect_ ? std::max(effect_->numPrograms, 1) : 0;
}

// Counts the plug-in announces could in principle overflow; such a size
// answers the largest and is then never written.
long CPluginWrapper::ParameterFormSize() const
{
    const long recordSize = kValueSize * std::max<long>(effect_->numParams, 0) + kNameSize;
    long records = 0;
    if (__builtin_mul_overflow(recordSize, ProgramRecordCount(), &records) ||
        records > LONG_MAX - kHeaderSize - kTrailerSize)
        return LONG_MAX;
    return records + kHeaderSize + kTrailerSize;
}

void CPluginWrapper::GetStateSize(long* size)
{
    if (!size)
        return;
    if (!effect_)
        *size = kEmptyStateSize;
    else if (HasProgramChunks()) {
        const void* chunk = nullptr;
        *size = FetchChunk(&chunk) + kTrailerSize;
    } else
        *size = ParameterFormSize();
}

long CPluginWrapper::SaveState(void* buffer, long room)
{
    if (!buffer || room <= 0)
        return 0;
    auto* out = static_cast<unsigned char*>(buffer);
    if (!effect_)
        return WriteEmptyState(out, room);
    return HasProgramChunks() ? SaveChunkForm(out, room) : SaveParameterForm(out, room);
}

// A size of zero or less, or no address, is no chunk; a size that leaves no
// room for the trailer counts as the largest, which no room holds.
long CPluginWrapper::FetchChunk(const void** chunk)
{
    void* address = nullptr;
    const long size = Dispatch(effGetChunk, 0, 0, &address, 0.0f);
    *chunk = address;
    if (size <= 0 || !address)
        return 0;
    return std::min(size, LONG_MAX - kTrailerSize);
}

void CPluginWrapper::ReadCurrentProgram()
{
    currentProgram_ = static_cast<int32_t>(Dispatch(effGetProgram, 0, 0, nullptr, 0.0f));
}

// The plug-in's getChunk must cope with a concurrent render, as under any
// host; the render is not paused for this form.
long CPluginWrapper::SaveChunkForm(unsigned char* out, long room)
{
    ReadCurrentProgram();
    const void* chunk = nullptr;
    const long size = FetchChunk(&chunk);
    if (size > room - kTrailerSize)
        return Outgrown(out, size + kTrailerSize, room);
    if (size > 0)
        std::memcpy(out, chunk, static_cast<size_t>(size));
    WriteBigEndian32(out + size, kTagChunk);
    WriteBigEndian32(out + size + 4, kTagChunk);
    return size + kTrailerSize;
}

long CPluginWrapper::SaveParameterForm(unsigned char* out, long room)
{
    const long size = ParameterFormSize();
    if (size > room)
        return Outgrown(out, size, room);
    const long params = std::max(effect_->numParams, 0);
    const long records = ProgramRecordCount();
    const bool hasPrograms = effect_->numPrograms > 0;

    BeginStateChange();
    ReadCurrentProgram();
    WriteBigEndian32(out, static_cast<uint32_t>(params));
    WriteBigEndian32(out + 4, static_cast<uint32_t>(records));
    unsigned char* record = out + kHeaderSize;
    for (long program = 0; program < records; ++program) {
        std::memset(record, 0, kNameSize);
        if (hasPrograms) {
            Dispatch(effSetProgram, 0, program, nullptr, 0.0f);
            // Into room of our own first: a plug-in may write past the name's.
            char name[kScratchTextSize] = {};
            Dispatch(effGetProgramName, 0, 0, name, 0.0f);
            std::memcpy(record, name, std::min(std::strlen(name), static_cast<size_t>(kNameSize - 1)));
        }
        record += kNameSize;
        for (long i = 0; i < params; ++i, record += kValueSize)
            WriteBigEndian32(record, FloatBits(GetParameter(i)));
    }
    if (hasPrograms)
        Dispatch(effSetProgram, 0, currentProgram_, nullptr, 0.0f);
    WriteBigEndian32(record, kTagParameters);
    WriteBigEndian32(record + 4, static_cast<uint32_t>(currentProgram_));
    EndStateChange();
    return size;
}

void CPluginWrapper::RestoreState(void* data, long size)
{
    if (!effect_ || !data || size < kShortestChunkState)
        return;
    const auto* in = static_cast<const unsigned char*>(data);
    const uint32_t tag = ReadBigEndian32(in + size - kTrailerSize);
    bool applied = false;
    if (tag == kTagChunk) {
        // Opaque bytes: only a plug-in that keeps a chunk can read them.
        if (HasProgramChunks()) {
            Dispatch(effSetChunk, 0, size - kTrailerSize, data, 0.0f);
            applied = true;
        }
    } else if (tag == kTagParameters || tag == kTagParametersOld) {
        applied = RestoreParameterForm(in, size);
    }
    // The host's controls reload from the plug-in by the road of its own
    // display update; else they keep the values from before the restore and
    // the next touch of one writes its stale value back. That road writes
    // only the controls whose value changed: a state the plug-in took nothing
    // of writes none, and after a plug-in that refreshed its display itself
    // none is written twice. This comes after the walk's hold, as every
    // parameter read and write of the host does; a state refused here skips
    // the reload.
    if (applied && callback_)
        callback_->UpdateDisplay();
}

bool CPluginWrapper::RestoreParameterForm(const unsigned char* in, long size)
{
    if (size < kHeaderSize + kTrailerSize)
        return false;
    const auto storedParams = static_cast<int32_t>(ReadBigEndian32(in));
    const auto storedRecords = static_cast<int32_t>(ReadBigEndian32(in + 4));
    const auto storedProgram = static_cast<int32_t>(ReadBigEndian32(in + size - 4));
    if (storedParams < 0 || storedRecords < 0)
        return false;

    // Records that lie whole between the header and the trailer; the sizes
    // are 64-bit, so no stored count can wrap them.
    const int64_t recordSize = kNameSize + kValueSize * static_cast<int64_t>(storedParams);
    const int64_t recordsInData = (static_cast<int64_t>(size) - kHeaderSize - kTrailerSize) / recordSize;
    const bool hasPrograms = effect_->numPrograms > 0;
    const int64_t records = std::min({static_cast<int64_t>(storedRecords), recordsInData,
                                      static_cast<int64_t>(ProgramRecordCount())});
    const long params = std::min<long>(storedParams, std::max(effect_->numParams, 0));

    BeginStateChange();
    const auto programBefore = static_cast<int32_t>(Dispatch(effGetProgram, 0, 0, nullptr, 0.0f));
    for (int64_t program = 0; program < records; ++program) {
        const unsigned char* record = in + kHeaderSize + program * recordSize;
        if (hasPrograms) {
            Dispatch(effSetProgram, 0, static_cast<long>(program), nullptr, 0.0f);
            // A plug-in takes no more than the published name length.
            char name[kNameSize] = {};
            std::memcpy(name, record, kVstMaxProgNameLen);
            Dispatch(effSetProgramName, 0, 0, name, 0.0f);
        }
        for (long i = 0; i < params; ++i) {
            const float value = BitsFloat(ReadBigEndian32(record + kNameSize + kValueSize * i));
            if (!std::isnan(value))
                SetParameter(i, std::clamp(value, 0.0f, 1.0f));
        }
    }
    EndStateChange();

    if (!hasPrograms)
        return true;
    // A stored program the plug-in does not have is not handed to it; the
    // plug-in goes back to the program it had before the walk.
    const bool storedInRange = storedProgram >= 0 && storedProgram < effect_->numPrograms;
    BeginStateChange();
    currentProgram_ = storedInRange ? storedProgram : programBefore;
    Dispatch(effSetProgram, 0, currentProgram_, nullptr, 0.0f);
    EndStateChange();
    return true;
}
