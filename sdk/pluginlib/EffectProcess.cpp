/*
 * Implements the process the host talks to: its controls, saved chunks, side chain and audio
 * rendering. The Host methods check the host's arguments and run the plug-in's own methods through
 * Guarded, many of them under the group lock. Control values are stored through StoreAndFollow,
 * whether they come from the host, from saved settings or from the process itself. A chunk is
 * sized by HostGetChunkSize, then filled by GetChunk. For audio, buffers are connected to slots,
 * HostRender cuts the frames into pieces, and HostRelease stops rendering before the process is
 * deleted.
 */
#include "EffectProcess.h"

#include "ControlValue.h"
#include "DAE.h"
#include "EffectGroup.h"
#include "EffectType.h"
#include "Guarded.h"
#include "RunLoop.h"

#include "ByteOrder.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <thread>
#include <utility>

namespace {

constexpr const char* kControlSettingsName = "Control Settings";

} // namespace

// ---- CProcess -------------------------------------------------------------------

CProcess::CProcess()
{
    if (auto* host = GetPlugInHost())
        sampleRate_ = host->GetSampleRate();
}

CProcess::~CProcess() = default;

void CProcess::Idle()
{
    ServiceHostMessages();
}

// The bundle's event-loop timers run when the host gives a process idle time,
// where a host's own event loop would run them.
void CProcess::ServiceHostMessages()
{
    qeb::os::RunLoop::Current().Pump();
}

void CProcess::SetViewPort(GrafPtr port)
{
    viewPort_ = port;
}

void CProcess::GetViewRect(Rect* rect)
{
    if (rect)
        *rect = Rect {0, 0, 0, 0};
}

long CProcess::Draw()
{
    return 0;
}

long CProcess::MouseDown(EventRecord*)
{
    return 0;
}

// HostGetLatency uses only the count stored in samples and ignores the return value.
long CProcess::GetLatency(long* samples)
{
    if (samples)
        *samples = 0;
    return 1;
}

void CProcess::NotifyLatencyChanged()
{
    if (auto* host = GetPlugInHost())
        host->LatencyChanged(this);
}

long CProcess::SetSampleRate(long rate)
{
    StoreSampleRate(rate);
    return 0;
}

void CProcess::ApplyControlValue(long) {}

// Returns the control's index, which counts from 1; 0 means nothing was added.
long CProcess::AddControl(CPluginControl* control)
{
    if (!control)
        return 0;
    controls_.emplace_back(control);
    return static_cast<long>(controls_.size());
}

void CProcess::DefineMasterBypassControl(long index)
{
    // An index without a control clears the bypass, as 0 stands for none.
    masterBypass_ = GetControl(index) ? index : 0;
}

CPluginControl* CProcess::GetControl(long index) const
{
    if (index < 1 || index > static_cast<long>(controls_.size()))
        return nullptr;
    return controls_[static_cast<size_t>(index - 1)].get();
}

int32_t CProcess::GetControlValue(long index) const
{
    const CPluginControl* control = GetControl(index);
    return control ? control->GetValue() : 0;
}

void CProcess::SetControlValue(long index, int32_t value)
{
    CPluginControl* control = GetControl(index);
    if (!control)
        return;
    auto* host = GetPlugInHost();
    // The host is asked first. If it takes the change as automation, nothing is stored here, and
    // the control keeps its old value until a store arrives another way, such as through
    // HostSetControlValue.
    if (host && control->IsAutomatable() && host->AutomateControl(this, index, value))
        return;
    StoreAndFollow(index, control, value);
}

void CProcess::StoreAndFollow(long index, CPluginControl* control, int32_t value)
{
    // Ends the followed store on every way out of the function, including an exception from
    // StoreValue or ApplyControlValue.
    struct Following
    {
        CPluginControl& control;
        ~Following() { control.EndFollowedStore(); }
    };
    control->BeginFollowedStore();
    const Following following {*control};
    control->StoreValue(value);
    // Called after the store, so that the hook can read the new value from the control.
    ApplyControlValue(index);
}

bool CProcess::IsMasterBypassOn() const
{
    return masterBypass_ != 0 && GetControlValue(masterBypass_) != 0;
}

void CProcess::AddChunk(OSType code, const char* name, long size)
{
    const std::string text = name ? name : "";
    // A code that is already listed gets the new name and size instead of a second entry, which
    // FindChunk would never reach.
    for (auto& chunk : chunks_)
        if (chunk.code == code) {
            chunk.name = text;
            chunk.size = std::max(size, 0L);
            return;
        }
    chunks_.push_back({code, text, std::max(size, 0L)});
}

const CProcess::ChunkInfo* CProcess::FindChunk(OSType code) const
{
    for (const auto& chunk : chunks_)
        if (chunk.code == code)
            return &chunk;
    return nullptr;
}

CProcess::ChunkInfo* CProcess::FindChunk(OSType code)
{
    // Casting const away is allowed here because this object is not const.
    return const_cast<ChunkInfo*>(std::as_const(*this).FindChunk(code));
}

long CProcess::GetChunkSize(OSType code, long* size)
{
    const ChunkInfo* info = FindChunk(code);
    if (!info)
        return kPlugInErrNoSuchChunk;
    if (size)
        *size = info->size;
    return kPlugInNoErr;
}

long CProcess::GetChunkRoom(OSType code) const
{
    if (code == kControlSettingsChunk)
        return ControlSettingsSize();
    const ChunkInfo* info = FindChunk(code);
    if (!info)
        return 0;
    // told is the size HostGetChunkSize last reported; while it is negative, the size given to
    // AddChunk counts.
    return info->told >= 0 ? info->told : info->size;
}

long CProcess::ControlSettingsSize() const
{
    // A count word and one word per control: three controls take 4 + 12 = 16 bytes.
    return 4 + 4 * static_cast<long>(controls_.size());
}

void CProcess::FillChunkHeader(OSType code, long dataSize, SFicPlugInChunk* chunk)
{
    // Clearing the whole header also gives the name its terminator, as the strncpy below leaves
    // the last byte alone.
    std::memset(chunk, 0, sizeof *chunk);
    chunk->fSize = static_cast<int32_t>(kChunkHeaderSize + dataSize);
    chunk->fVersion = 1;
    chunk->fChunkID = code;
    // Only an effect process has a type; without one the product and plug-in ids stay 0.
    if (auto* effect = dynamic_cast<const CEffectProcess*>(this); effect && effect->GetEffectType()) {
        const CEffectType* type = effect->GetEffectType();
        chunk->fProductID = type->GetProductCode();
        chunk->fPlugInID = type->GetTypeCode();
    }
    if (gProcessGroup)
        chunk->fManufacturerID = gProcessGroup->GetManufacturerCode();
    const ChunkInfo* info = FindChunk(code);
    const std::string name = code == kControlSettingsChunk ? kControlSettingsName : info ? info->name : "";
    std::strncpy(chunk->fName, name.c_str(), sizeof chunk->fName - 1);
}

long CProcess::GetChunk(OSType code, SFicPlugInChunk* chunk)
{
    if (code != kControlSettingsChunk)
        return kPlugInErrNoSuchChunk;
    unsigned char* data = ChunkData(chunk);
    // The number of controls comes first, then the values in index order, so control 1 sits at
    // byte 4 and control 2 at byte 8. The caller must provide the room HostGetChunkSize reported.
    WriteBigEndian32(data, static_cast<uint32_t>(controls_.size()));
    for (size_t i = 0; i < controls_.size(); ++i)
        WriteBigEndian32(data + 4 + 4 * i, static_cast<uint32_t>(controls_[i]->GetValue()));
    chunk->fSize = static_cast<int32_t>(kChunkHeaderSize + ControlSettingsSize());
    return kPlugInNoErr;
}

long CProcess::SetChunk(OSType code, SFicPlugInChunk* chunk)
{
    if (code != kControlSettingsChunk)
        return kPlugInErrNoSuchChunk;
    const long dataSize = chunk->fSize - kChunkHeaderSize;
    // The count word has to be there before it can be read.
    if (dataSize < 4)
        return kPlugInErrBadChunk;
    const unsigned char* data = ChunkData(chunk);
    const uint32_t count = ReadBigEndian32(data);
    // All checks come before the first store, so a refused chunk changes no control. Fewer values
    // than controls are accepted, and the remaining controls keep theirs: with five controls, a
    // count of 2 needs exactly 4 + 8 = 12 bytes. Testing the count first also keeps the
    // multiplication small.
    if (count > controls_.size() || dataSize != 4 + 4 * static_cast<long>(count))
        return kPlugInErrBadChunk;
    for (uint32_t i = 0; i < count; ++i) {
        const long index = static_cast<long>(i) + 1;
        // Stored directly, without offering the change to the host as automation. The count check
        // above guarantees that GetControl finds a control.
        StoreAndFollow(index, GetControl(index), static_cast<int32_t>(ReadBigEndian32(data + 4 + 4 * i)));
    }
    return kPlugInNoErr;
}

int32_t CProcess::HostGetNumControls()
{
    return static_cast<int32_t>(controls_.size());
}

int32_t CProcess::HostGetMasterBypassControl()
{
    return static_cast<int32_t>(masterBypass_);
}

int32_t CProcess::HostGetControlName(long index, char* text, long maxChars)
{
    const CPluginControl* control = GetControl(index);
    if (!control)
        return kPlugInErrBadIndex;
    CopyText(SelectNameForm(control->GetNames(), static_cast<size_t>(std::max(maxChars, 0L))), text, maxChars);
    return kPlugInNoErr;
}

int32_t CProcess::HostGetControlValue(long index, int32_t* value)
{
    const CPluginControl* control = GetControl(index);
    if (!control || !value)
        return kPlugInErrBadIndex;
    *value = control->GetValue();
    return kPlugInNoErr;
}

int32_t CProcess::HostGetControlDefault(long index, int32_t* value)
{
    const CPluginControl* control = GetControl(index);
    if (!control || !value)
        return kPlugInErrBadIndex;
    *value = control->GetDefaultValue();
    return kPlugInNoErr;
}

int32_t CProcess::HostGetControlNumSteps(long index, long* steps)
{
    const CPluginControl* control = GetControl(index);
    if (!control || !steps)
        return kPlugInErrBadIndex;
    *steps = control->GetNumSteps();
    return kPlugInNoErr;
}

int32_t CProcess::HostGetControlValueString(long index, int32_t value, char* text, long maxChars)
{
    CPluginControl* control = GetControl(index);
    if (!control || !text || maxChars < 0)
        return kPlugInErrBadIndex;
    // Leaves a valid empty string even if the control writes nothing.
    text[0] = '\0';
    return Guarded([&] {
        control->GetValueString(text, maxChars, value);
        return static_cast<int32_t>(kPlugInNoErr);
    });
}

int32_t CProcess::HostSetControlValue(long index, int32_t value)
{
    CPluginControl* control = GetControl(index);
    if (!control)
        return kPlugInErrBadIndex;
    return Guarded([&] {
        // Goes past SetControlValue, which would hand the host's own change back to
        // AutomateControl.
        StoreAndFollow(index, control, value);
        return static_cast<int32_t>(kPlugInNoErr);
    });
}

int32_t CProcess::HostSetSampleRate(long rate)
{
    CGroupLockScope lock;
    return Guarded([&] { return static_cast<int32_t>(SetSampleRate(rate)); });
}

int32_t CProcess::HostGetLatency(long* samples)
{
    // A local gives GetLatency a usable pointer even when the host passes null, and stays 0 if
    // nothing is written.
    long answer = 0;
    const int32_t error = Guarded([&] {
        GetLatency(&answer);
        return static_cast<int32_t>(kPlugInNoErr);
    });
    if (samples)
        *samples = answer;
    return error;
}

int32_t CProcess::HostIdle()
{
    CGroupLockScope lock;
    return Guarded([&] {
        Idle();
        return static_cast<int32_t>(kPlugInNoErr);
    });
}

int32_t CProcess::HostSetViewPort(GrafPtr port)
{
    CGroupLockScope lock;
    return Guarded([&] {
        SetViewPort(port);
        return static_cast<int32_t>(kPlugInNoErr);
    });
}

int32_t CProcess::HostGetViewRect(Rect* rect)
{
    if (!rect)
        return kPlugInErrBadIndex;
    *rect = Rect {0, 0, 0, 0};
    return Guarded([&] {
        GetViewRect(rect);
        return static_cast<int32_t>(kPlugInNoErr);
    });
}

int32_t CProcess::HostGetNumChunks()
{
    // The control settings are not in chunks_, so they add one.
    return 1 + static_cast<int32_t>(chunks_.size());
}

int32_t CProcess::HostGetChunkInfo(long index, OSType* code, char* name, long maxChars)
{
    // The index may equal the size because 0 is the control settings: with two added chunks, 0 to
    // 2 are valid and 2 reads chunks_[1].
    if (index < 0 || index > static_cast<long>(chunks_.size()))
        return kPlugInErrBadIndex;
    const bool own = index == 0;
    if (code)
        *code = own ? kControlSettingsChunk : chunks_[static_cast<size_t>(index - 1)].code;
    CopyText(own ? kControlSettingsName : chunks_[static_cast<size_t>(index - 1)].name, name, maxChars);
    return kPlugInNoErr;
}

// A process's state may grow after it added its chunk: the host is told the
// size of the moment, and that is the room its record then offers GetChunk.
int32_t CProcess::HostGetChunkSize(OSType code, long* size)
{
    long dataSize = 0;
    if (code == kControlSettingsChunk)
        dataSize = ControlSettingsSize();
    else if (ChunkInfo* info = FindChunk(code)) {
        CGroupLockScope lock;
        const int32_t error = Guarded([&] { return static_cast<int32_t>(GetChunkSize(code, &dataSize)); });
        if (error != kPlugInNoErr)
            return error;
        // The header's size word is 32-bit.
        dataSize = std::clamp(dataSize, 0L, static_cast<long>(INT32_MAX) - kChunkHeaderSize);
        info->told = dataSize;
    } else
        return kPlugInErrNoSuchChunk;
    // The host's size includes the header, while dataSize counts the data alone.
    if (size)
        *size = kChunkHeaderSize + dataSize;
    return kPlugInNoErr;
}

int32_t CProcess::HostGetChunk(OSType code, SFicPlugInChunk* chunk)
{
    if (!chunk)
        return kPlugInErrBadChunk;
    if (code != kControlSettingsChunk && !FindChunk(code))
        return kPlugInErrNoSuchChunk;
    CGroupLockScope lock;
    // The header goes first, so that GetChunk finds the available room in fSize and can replace it
    // with the size it used, as the control settings do.
    FillChunkHeader(code, GetChunkRoom(code), chunk);
    return Guarded([&] { return static_cast<int32_t>(GetChunk(code, chunk)); });
}

int32_t CProcess::HostSetChunk(OSType code, SFicPlugInChunk* chunk)
{
    // A size below the header's would give SetChunk a negative data length.
    if (!chunk || chunk->fSize < kChunkHeaderSize)
        return kPlugInErrBadChunk;
    if (code != kControlSettingsChunk && !FindChunk(code))
        return kPlugInErrNoSuchChunk;
    CGroupLockScope lock;
    return Guarded([&] { return static_cast<int32_t>(SetChunk(code, chunk)); });
}

// ---- CEffectProcess -------------------------------------------------------------

CEffectProcess::CEffectProcess()
    : type_(CEffectType::TypeBeingMade()), kind_(type_ ? type_->GetKind() : kRTASEffectType),
      numInputs_(type_ ? type_->GetNumInputs() : 1), numOutputs_(type_ ? type_->GetNumOutputs() : 1)
{
}

CEffectProcess::~CEffectProcess() = default;

void CEffectProcess::ConfigureStems() {}

void CEffectProcess::DisconnectSideChain()
{
    // The slot is cleared while its index is still known; a second call finds kNoSideChain and
    // forgets nothing.
    if (sideChainIndex_ != kNoSideChain)
        ForgetSideChainConnection(sideChainIndex_);
    sideChainIndex_ = kNoSideChain;
}

int32_t CEffectProcess::HostSetProcessFlag(int32_t flag)
{
    hostProcessFlag_ = flag;
    return kPlugInNoErr;
}

void SetUpProcessFromType(CEffectProcess* process)
{
    if (process)
        process->ConfigureStems();
}

// ---- CEffectProcessAS -----------------------------------------------------------

CEffectProcessAS::CEffectProcessAS() = default;
CEffectProcessAS::~CEffectProcessAS() = default;

CConnection* CEffectProcessAS::GetInputConnection(long n)
{
    if (n < 0 || n >= kMaxConnections || !inputs_[n].connected)
        return nullptr;
    return &inputs_[n].connection;
}

CConnection* CEffectProcessAS::GetOutputConnection(long n)
{
    if (n < 0 || n >= kMaxConnections || !outputs_[n].connected)
        return nullptr;
    return &outputs_[n].connection;
}

long CEffectProcessAS::PrepareRender()
{
    return 0;
}

long CEffectProcessAS::MapOutputPosition(short, long position, long* sourcePosition)
{
    if (sourcePosition)
        *sourcePosition = position;
    return 0;
}

int32_t CEffectProcessAS::HostConnectInput(long index, float* buffer)
{
    if (index < 0 || index >= kMaxConnections)
        return kPlugInErrBadIndex;
    // A null buffer disconnects the slot. The connection starts with no samples; RenderPieces sets
    // its position and count for each piece.
    inputs_[index] = Slot {buffer != nullptr, buffer, CConnection {buffer, 0}};
    // One more than the highest slot used so far, which bounds the loop in RenderPieces.
    // Disconnecting does not lower it, so that loop tests connected as well.
    inputSlots_ = std::max(inputSlots_, index + 1);
    return kPlugInNoErr;
}

int32_t CEffectProcessAS::HostConnectOutput(long index, float* buffer)
{
    if (index < 0 || index >= kMaxConnections)
        return kPlugInErrBadIndex;
    outputs_[index] = Slot {buffer != nullptr, buffer, CConnection {buffer, 0}};
    outputSlots_ = std::max(outputSlots_, index + 1);
    return kPlugInNoErr;
}

int32_t CEffectProcessAS::HostConnectSideChain(float* buffer)
{
    const CEffectType* type = GetEffectType();
    if (!type || !type->HasSideChain() || !buffer)
        return kPlugInErrNoSideChain;
    // The side chain takes the slot after the regular inputs: with two inputs at 0 and 1 it is
    // input 2.
    const int32_t index = GetNumInputs();
    HostConnectInput(index, buffer);
    SetSideChainInputIndex(index);
    return kPlugInNoErr;
}

int32_t CEffectProcessAS::HostDisconnectSideChain()
{
    DisconnectSideChain();
    return kPlugInNoErr;
}

void CEffectProcessAS::ForgetSideChainConnection(int32_t index)
{
    // An empty slot makes GetInputConnection return null and RenderPieces pass it over.
    if (index >= 0 && index < kMaxConnections)
        inputs_[index] = Slot {};
}

long CEffectProcessAS::RenderPieces(long frames, long pieceSize)
{
    long produced = 0;
    long offset = 0;
    // Runs at least once, so a render of 0 frames still calls RenderAudio. pieceSize must be at
    // least 1, or offset would not advance. With 1000 frames and pieces of 400 the counts are 400,
    // 400 and 200.
    do {
        const long count = std::min(pieceSize, frames - offset);
        for (long n = 0; n < inputSlots_; ++n)
            if (Slot& slot = inputs_[n]; slot.connected)
                slot.connection = CConnection {slot.hostBuffer + offset, count};
        // Output follows what was really produced, not the input offset: if the first 400 frames
        // yield 300 samples, the next piece reads from 400 but writes from 300, leaving no gap.
        for (long n = 0; n < outputSlots_; ++n)
            if (Slot& slot = outputs_[n]; slot.connected)
                slot.connection = CConnection {slot.hostBuffer + produced, 0};
        produced += RenderAudio(IsMasterBypassOn());
        offset += count;
    } while (offset < frames);
    return produced;
}

int32_t CEffectProcessAS::HostRender(long frames, long* produced)
{
    if (frames < 0)
        return kPlugInErrBadIndex;
    // The whole call is one piece, unless the process is of the RTAS kind and the host fails this
    // selector or answers 0; then the default quantum is the limit.
    long pieceSize = frames;
    if (GetEffectTypeKind() == kRTASEffectType) {
        int32_t answer = 0;
        if (FicGestalt(FourCC("vqta"), &answer) != kPlugInNoErr || answer == 0)
            pieceSize = kDefaultRTASQuantum;
    }
    long done = 0;
    // Counted before the flag is tested. StopRendering sets the flag and then waits for the count,
    // so either this call sees the flag or StopRendering sees this call; testing first would let a
    // render slip in after the wait. The group lock is not taken here, so this pairing is what
    // keeps the process alive during a render.
    hostRenders_.fetch_add(1);
    if (renderingStopped_.load()) {
        hostRenders_.fetch_sub(1);
        if (produced)
            *produced = 0;
        return kPlugInNoErr;
    }
    const int32_t error = Guarded([&] {
        // With 0 frames pieceSize is 0 and must be raised to 1. done stays 0 if RenderPieces does
        // not return normally.
        done = RenderPieces(frames, std::max(pieceSize, 1L));
        return static_cast<int32_t>(kPlugInNoErr);
    });
    hostRenders_.fetch_sub(1);
    if (produced)
        *produced = done;
    return error;
}

int32_t CEffectProcessAS::HostPrepareRender()
{
    CGroupLockScope lock;
    return Guarded([&] { return static_cast<int32_t>(PrepareRender()); });
}

int32_t CEffectProcessAS::HostMapOutputPosition(short channel, long position, long* sourcePosition)
{
    return Guarded([&] { return static_cast<int32_t>(MapOutputPosition(channel, position, sourcePosition)); });
}

// The flag is left set, so later renders return at once with 0 samples. Calling this from inside
// RenderAudio would wait forever for that render's own count.
void CEffectProcessAS::StopRendering()
{
    renderingStopped_.store(true);
    while (hostRenders_.load() != 0)
        std::this_thread::yield();
}

int32_t CEffectProcessAS::HostRelease()
{
    // Comes before the lock, so that a render which itself needs the group lock can finish;
    // waiting with the lock held could block both threads.
    StopRendering();
    CGroupLockScope lock;
    // Either branch destroys this object, so no member may be touched afterwards. The lock scope
    // holds only a group pointer and can still unlock on return.
    if (gProcessGroup)
        gProcessGroup->DeleteProcess(this);
    else
        delete this;
    return kPlugInNoErr;
}
