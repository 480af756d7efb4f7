/*
 * Acts as a scriptable VST 2.x plug-in: one shared state tells it how to answer and collects what
 * the host did. VSTPluginMain builds an effect from that state and keeps it there, and the
 * dispatcher, parameter and render callbacks find their instance again through the effect's object
 * pointer. Settings such as channel counts and names are copied when an effect is created, so they
 * must be set beforehand, while hooks and switches are read at each call. The exported functions
 * at the end hand out the state, rebuild it and send questions to the host.
 */
#include "MockVst.h"
#include "MockX11Editor.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Built on first use and shared by all effects of this library. Its address never changes, even
// across a reset.
MockVstState& State()
{
    static MockVstState state;
    return state;
}

// Relies on object pointing at the MockEffect, which VSTPluginMain sets before the host gets the
// effect.
MockEffect* EffectOf(AEffect* effect)
{
    return static_cast<MockEffect*>(effect->object);
}

// A call that arrives during a render is counted even when quiet is set. Quiet skips only the lock
// and the growing list. Process entries are left out of the count because they are the render
// itself.
void Log(MockCall::Kind kind, int32_t opcode, int32_t index, intptr_t value, float opt)
{
    MockVstState& state = State();
    if (kind != MockCall::Process && state.processing.load() != 0)
        ++state.callsWhileProcessing;
    if (state.quiet)
        return;
    std::lock_guard guard(state.logLock);
    state.calls.push_back({kind, opcode, index, value, opt});
}

// Sends one question to the host and stores the answer in the query. The pointer argument is null,
// the query's own text, or a zeroed buffer, in that order of choice. Only the buffer case fills
// written, and a host that writes nothing leaves it an empty string. A host's text has to fit 256
// bytes with its terminator.
void Ask(AEffect* effect, MockHostQuery& query)
{
    char buffer[256] = {};
    void* ptr = query.nullPtr ? nullptr : !query.text.empty() ? const_cast<char*>(query.text.c_str()) : buffer;
    query.answer = State().host(effect, query.opcode, query.index, query.value, ptr, query.opt);
    if (!query.nullPtr && query.text.empty())
        query.written = buffer;
}

// The limit does not count the terminator: with limit 8, "Param1000" becomes "Param100" and takes
// nine bytes. A non-empty overlongText replaces the text and is copied whole, whatever the limit,
// so the receiving buffer must have room for it.
void WriteText(char* out, const std::string& text, size_t limit)
{
    const MockVstState& state = State();
    const std::string& shown = state.overlongText.empty() ? text : state.overlongText;
    const size_t length = state.overlongText.empty() ? std::min(shown.size(), limit) : shown.size();
    std::memcpy(out, shown.data(), length);
    out[length] = '\0';
}

VstIntPtr VSTCALLBACK Dispatcher(AEffect* effect, VstInt32 opcode, VstInt32 index, VstIntPtr value, void* ptr,
                                 float opt)
{
    MockVstState& state = State();
    MockEffect* mock = EffectOf(effect);
    // The host's rate, block size, switching, program walks and closing must
    // never meet a render inside the plug-in.
    if (opcode == effSetSampleRate || opcode == effSetBlockSize || opcode == effMainsChanged || opcode == effClose ||
        opcode == effSetProgram)
        if (state.processing.load() != 0)
            ++state.dispatchWhileProcessing;
    Log(MockCall::Dispatch, opcode, index, value, opt);
    const bool validParam = index >= 0 && index < static_cast<VstInt32>(mock->params.size());
    switch (opcode) {
    case effOpen:
        ++state.liveEffects;
        mock->open = true;
        // Keeps the field as the host had left it by the time it sent effOpen.
        state.resvd1SeenDuringOpen = effect->resvd1;
        for (auto& query : state.queriesDuringOpen)
            Ask(effect, query);
        // These callbacks reach the host while its own effOpen call has not yet returned.
        for (const auto& [param, automated] : state.automateDuringOpen)
            state.host(effect, audioMasterAutomate, param, 0, nullptr, automated);
        return 0;
    case effClose:
        // The hook and the callbacks below run while the effect still counts as live and open. The
        // MockEffect itself is not deleted on close. It stays in the state's list, which lets a
        // later render be noticed as processWhileClosed.
        if (state.closeHook)
            state.closeHook(state.closeHookData);
        for (const auto& [param, automated] : state.automateDuringClose)
            state.host(effect, audioMasterAutomate, param, 0, nullptr, automated);
        if (state.updateDisplayDuringClose)
            state.host(effect, audioMasterUpdateDisplay, 0, 0, nullptr, 0.0f);
        --state.liveEffects;
        mock->open = false;
        return 0;
    case effGetProgram:
        return mock->program;
    case effSetSampleRate:
        mock->rate = opt;
        return 0;
    case effMainsChanged:
        // Switching on makes the next block size the look-ahead again, for whatever rate is set by
        // then. Switching off leaves it as it is.
        if (value != 0)
            mock->settled = false;
        return 0;
    case effProcessEvents:
        if (const auto* events = static_cast<const VstEvents*>(ptr)) {
            for (VstInt32 i = 0; i < events->numEvents; ++i) {
                const auto* midi = reinterpret_cast<const VstMidiEvent*>(events->events[i]);
                // The status byte must be 0x90, a note-on for the first MIDI channel. The cast
                // matters because a signed char would hold a negative number and never equal 0x90.
                const bool wellFormed = midi && midi->type == kVstMidiType && midi->byteSize == 32 &&
                                        static_cast<unsigned char>(midi->midiData[0]) == 0x90;
                ++(wellFormed ? state.eventsReceived : state.eventsMalformed);
            }
            if (!state.quiet) {
                // The size recorded is the one the host claimed, null entries included, while the
                // event log skips nulls. Events are copied by value, so the log does not depend on
                // the host's memory after this call.
                std::lock_guard guard(state.logLock);
                state.eventListSizes.push_back(events->numEvents);
                for (VstInt32 i = 0; i < events->numEvents; ++i)
                    if (events->events[i])
                        state.eventLog.push_back(*reinterpret_cast<const VstMidiEvent*>(events->events[i]));
            }
        }
        return 0;
    case effSetProgram:
        // A number out of range changes nothing. Without stored program values only the current
        // number moves and the parameters stay.
        if (value >= 0 && value < static_cast<VstIntPtr>(mock->programNames.size())) {
            mock->program = static_cast<int32_t>(value);
            if (static_cast<size_t>(value) < mock->programValues.size())
                mock->params = mock->programValues[static_cast<size_t>(value)];
        }
        return 0;
    case effGetProgramName:
        if (ptr && !mock->programNames.empty())
            WriteText(static_cast<char*>(ptr), mock->programNames[static_cast<size_t>(mock->program)], 24);
        return 0;
    case effSetProgramName:
        if (ptr && !mock->programNames.empty())
            mock->programNames[static_cast<size_t>(mock->program)] = static_cast<const char*>(ptr);
        return 0;
    case effGetParamLabel:
        if (ptr && validParam)
            WriteText(static_cast<char*>(ptr), "dB", 8);
        return 0;
    case effGetParamName:
        if (ptr && validParam)
            WriteText(static_cast<char*>(ptr), "Param" + std::to_string(index), 8);
        return 0;
    case effGetParamDisplay:
        if (ptr && validParam) {
            std::string text;
            const auto at = static_cast<size_t>(index);
            // The upper-half text wins from 0.5 on. With both texts set, 0.5 shows
            // displaysFromHalf and 0.49 shows displays. With neither, the value is printed with
            // two decimals, such as "0.25".
            if (at < state.displaysFromHalf.size() && !state.displaysFromHalf[at].empty() && mock->params[at] >= 0.5f)
                text = state.displaysFromHalf[at];
            else if (at < state.displays.size() && !state.displays[at].empty())
                text = state.displays[at];
            else {
                char number[32];
                std::snprintf(number, sizeof number, "%.2f", mock->params[static_cast<size_t>(index)]);
                text = number;
            }
            WriteText(static_cast<char*>(ptr), text, 8);
        }
        return 0;
    case effGetChunk:
        if (!(effect->flags & effFlagsProgramChunks) || !ptr)
            return 0;
        // The chunk is then the raw floats of the moment, so three parameters make twelve bytes.
        // The host receives a pointer into the effect's own vector, good only until the chunk is
        // next assigned.
        if (state.chunkHoldsParams) {
            const auto* values = reinterpret_cast<const uint8_t*>(mock->params.data());
            mock->chunk.assign(values, values + mock->params.size() * sizeof(float));
        }
        *static_cast<void**>(ptr) = mock->chunk.empty() || state.chunkNullAddress ? nullptr : mock->chunk.data();
        // The size answered can be set apart from the address, so a null address may come with a
        // non-zero size, or data with a size that does not match it.
        return state.chunkAnswerSet ? state.chunkAnswer : static_cast<VstIntPtr>(mock->chunk.size());
    case effSetChunk:
        if (ptr && value >= 0)
            mock->chunk.assign(static_cast<const uint8_t*>(ptr), static_cast<const uint8_t*>(ptr) + value);
        // The bytes were stored above in any case. Parameters are taken from them only when the
        // length fits exactly: with three parameters, twelve bytes are accepted and eight leave
        // the values untouched.
        if (ptr && state.chunkHoldsParams && static_cast<size_t>(value) == mock->params.size() * sizeof(float))
            for (size_t i = 0; i < mock->params.size(); ++i) {
                float restored;
                // Copied bytewise because the host's buffer need not be aligned for floats.
                std::memcpy(&restored, static_cast<const uint8_t*>(ptr) + i * sizeof(float), sizeof restored);
                std::atomic_ref<float>(mock->params[i]).store(restored, std::memory_order_relaxed);
            }
        return 0;
    case effEditGetRect:
        if (ptr && (effect->flags & effFlagsHasEditor) && state.answerRect) {
            *static_cast<ERect**>(ptr) = &state.editorRect;
            return 1;
        }
        return 0;
    case effEditOpen:
        // The host's window value is recorded even when no X11 editor is opened in it.
        state.editOpenPtr = reinterpret_cast<intptr_t>(ptr);
        if (state.x11Editor)
            state.x11EditorWindow =
                OpenMockX11Editor(reinterpret_cast<uintptr_t>(ptr), state.editorRect, state.editorRgb, state.x11Errors);
        return 1;
    case effEditClose:
        CloseMockX11Editor(state.x11Errors);
        state.x11EditorWindow = 0;
        return 0;
    default:
        return 0;
    }
}

// A host may set and read parameters from any thread, as the render's
// automation and the main thread's control changes do at once.
float& ParamAt(MockEffect* mock, VstInt32 index)
{
    return mock->params[static_cast<size_t>(index)];
}

// An index out of range is logged and otherwise ignored. The value also goes into the current
// program's row, so leaving that program and coming back keeps it.
void VSTCALLBACK SetParameter(AEffect* effect, VstInt32 index, float value)
{
    Log(MockCall::SetParameter, 0, index, 0, value);
    MockEffect* mock = EffectOf(effect);
    if (index >= 0 && index < static_cast<VstInt32>(mock->params.size())) {
        std::atomic_ref<float>(ParamAt(mock, index)).store(value, std::memory_order_relaxed);
        if (static_cast<size_t>(mock->program) < mock->programValues.size())
            mock->programValues[static_cast<size_t>(mock->program)][static_cast<size_t>(index)] = value;
    }
}

// The value is loaded before the hook runs, so a hook that changes the parameter does not alter
// the answer already taken.
float VSTCALLBACK GetParameter(AEffect* effect, VstInt32 index)
{
    Log(MockCall::GetParameter, 0, index, 0, 0.0f);
    MockEffect* mock = EffectOf(effect);
    if (index < 0 || index >= static_cast<VstInt32>(mock->params.size()))
        return 0.0f;
    const float value = std::atomic_ref<float>(ParamAt(mock, index)).load(std::memory_order_relaxed);
    const MockVstState& state = State();
    if (state.getParameterHook)
        state.getParameterHook(state.getParameterHookData, index);
    return value;
}

// A limiter's look-ahead: sized at the first block after a resume, for the
// rate of the moment, and announced.
void SettleLookAhead(AEffect* effect, MockEffect* mock)
{
    MockVstState& state = State();
    if (state.lookAheadSeconds <= 0.0 || mock->settled)
        return;
    mock->settled = true;
    // Rounded down: 44100 Hz with 0.005 seconds is 220.5, which gives 220 samples.
    const auto latency = static_cast<int32_t>(std::floor(static_cast<double>(mock->rate) * state.lookAheadSeconds));
    // Stored atomically because the host may read the field from another thread. The delay lines
    // are replaced before the host is told, so a host that reads the latency inside the callback
    // finds everything in place.
    std::atomic_ref<VstInt32>(effect->initialDelay).store(latency, std::memory_order_relaxed);
    const int32_t channels = std::max({effect->numInputs, effect->numOutputs, 0});
    mock->delay.assign(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(latency)));
    mock->delayPosition = 0;
    ++state.ioChanges;
    state.host(effect, audioMasterIOChanged, 0, 0, nullptr, 0.0f);
}

// Each block moves one parameter by 0.1 and reports it from inside the render. Starting from 0 it
// reaches about 0.9 and then returns to 0. The 0.85 threshold lies between two steps, so float
// rounding cannot shift the turning point. An index out of range turns this off.
void AutomateInProcess(AEffect* effect, MockEffect* mock)
{
    MockVstState& state = State();
    const VstInt32 index = state.automateInProcess;
    if (index < 0 || index >= static_cast<VstInt32>(mock->params.size()))
        return;
    mock->automated = mock->automated >= 0.85f ? 0.0f : mock->automated + 0.1f;
    std::atomic_ref<float>(ParamAt(mock, index)).store(mock->automated, std::memory_order_relaxed);
    state.host(effect, audioMasterAutomate, index, 0, nullptr, mock->automated);
}

void VSTCALLBACK ProcessReplacing(AEffect* effect, float** inputs, float** outputs, VstInt32 frames)
{
    MockVstState& state = State();
    if (state.logProcess)
        Log(MockCall::Process, 0, 0, frames, 0.0f);
    // Raised for the whole render and lowered on the last line. Log and the dispatcher read it to
    // notice calls that overlap, including those a hook or host callback makes from in here.
    ++state.processing;
    ++state.processCalls;
    state.largestProcess = std::max<int64_t>(state.largestProcess, frames);
    if (state.processHook)
        state.processHook(state.processHookData);
    MockEffect* mock = EffectOf(effect);
    if (!mock->open)
        ++state.processWhileClosed;
    SettleLookAhead(effect, mock);
    AutomateInProcess(effect, mock);
    // Read without a lock, as a plug-in would: the host must not switch
    // programs while this runs.
    mock->programSeenByProcess = mock->program;
    // The larger count is used for both arrays. With one input and two outputs, the host still has
    // to pass two valid pointers in each.
    const int32_t channels = std::max(effect->numInputs, effect->numOutputs);
    state.maxPointersChecked = std::max(state.maxPointersChecked, channels);
    if (frames > 0) {
        std::lock_guard guard(state.logLock);
        state.firstInputSamples.clear();
        for (int32_t c = 0; c < channels; ++c)
            state.firstInputSamples.push_back(inputs[c][0]);
    }
    for (int32_t c = 0; c < channels && c < 8; ++c)
        state.firstInputs[c] = frames > 0 ? inputs[c][0] : 0.0f;
    for (int32_t c = 0; c < channels; ++c) {
        float* in = inputs[c];
        float* out = outputs[c];
        for (VstInt32 i = 0; i < frames; ++i) {
            // Read before the output is written, so a host may pass the same buffer as input and
            // output.
            const float sample = in[i];
            if (state.markChannels) {
                // The channel number shows in the output: 0.5 on the second channel comes out as
                // 2000.5.
                out[i] = sample + 1000.0f * static_cast<float>(c + 1);
                continue;
            }
            if (!state.pureDelay) {
                out[i] = sample * 0.5f;
                continue;
            }
            if (mock->delay.empty() || mock->delay[0].empty()) {
                out[i] = sample;
                continue;
            }
            auto& line = mock->delay[static_cast<size_t>(c)];
            // The old sample is read and the new one put in its place, which delays by exactly the
            // line's length. With a length of 4 and a start at 3, frame 2 uses slot 1. Blocks
            // longer than the line work too, as later frames read what earlier ones wrote.
            const size_t position = (mock->delayPosition + static_cast<size_t>(i)) % line.size();
            out[i] = line[position];
            line[position] = sample;
        }
    }
    // Advanced once, after the last channel, so that each channel starts the block at the same
    // position.
    if (!mock->delay.empty() && !mock->delay[0].empty())
        mock->delayPosition = (mock->delayPosition + static_cast<size_t>(frames)) % mock->delay[0].size();
    --state.processing;
}

} // namespace

// Each call creates a separate effect, even when the host is then given null. The host pointer is
// replaced for the whole state, so effects made earlier also call the newest host.
extern "C" __attribute__((visibility("default"))) AEffect* VSTPluginMain(audioMasterCallback host)
{
    MockVstState& state = State();
    ++state.mainCalls;
    state.host = host;
    auto mock = std::make_unique<MockEffect>();
    AEffect& effect = mock->effect;
    effect.magic = state.magic;
    effect.dispatcher = state.nullDispatcher ? nullptr : Dispatcher;
    effect.setParameter = SetParameter;
    effect.getParameter = GetParameter;
    effect.processReplacing = ProcessReplacing;
    effect.numPrograms = state.numPrograms;
    effect.numParams = state.numParams;
    effect.numInputs = state.numInputs;
    effect.numOutputs = state.numOutputs;
    effect.flags = state.flags;
    effect.initialDelay = state.latency;
    effect.uniqueID = vstFourCC('M', 'o', 'c', 'k');
    effect.object = mock.get();
    const auto numParams = static_cast<size_t>(std::max(state.numParams, 0));
    // Values not given stay at 0.25. With four parameters and two values in the state, the last
    // two are 0.25, and surplus values are dropped.
    mock->params.assign(numParams, 0.25f);
    std::copy_n(state.params.begin(), std::min(state.params.size(), numParams), mock->params.begin());
    for (int32_t p = 0; p < state.numPrograms; ++p)
        mock->programNames.push_back(static_cast<size_t>(p) < state.programNames.size()
                                         ? state.programNames[static_cast<size_t>(p)]
                                         : "Program " + std::to_string(p));
    if (!state.programValues.empty()) {
        // Each row begins as a copy of the starting parameters, so a short or absent row inherits
        // the rest.
        mock->programValues.assign(static_cast<size_t>(std::max(state.numPrograms, 0)), mock->params);
        for (size_t p = 0; p < std::min(state.programValues.size(), mock->programValues.size()); ++p)
            std::copy_n(state.programValues[p].begin(), std::min(state.programValues[p].size(), numParams),
                        mock->programValues[p].begin());
    }
    if (state.startProgram >= 0 && state.startProgram < state.numPrograms) {
        mock->program = state.startProgram;
        if (static_cast<size_t>(mock->program) < mock->programValues.size())
            mock->params = mock->programValues[static_cast<size_t>(mock->program)];
    }
    const int32_t channels = std::max({state.numInputs, state.numOutputs, 0});
    if (state.latency > 0)
        mock->delay.assign(static_cast<size_t>(channels), std::vector<float>(static_cast<size_t>(state.latency)));
    mock->chunk = state.chunk;
    // Asked before this function returns, so the host sees an effect pointer it has not yet been
    // handed.
    for (auto& query : state.queriesDuringMain)
        Ask(&effect, query);
    // Moving the unique_ptr leaves the MockEffect where it is, so the effect reference returned
    // below stays valid.
    state.effects.push_back(std::move(mock));
    return state.returnNull ? nullptr : &effect;
}

extern "C" __attribute__((visibility("default"))) MockVstState* QebMockVstState()
{
    return &State();
}

// Destroys the state and builds a fresh one at the same address, so a pointer from QebMockVstState
// stays usable. The effects are owned by the state and go with it, so the host must be done with
// them, and no other thread may be using the state.
extern "C" __attribute__((visibility("default"))) void QebMockVstReset()
{
    MockVstState& state = State();
    state.~MockVstState();
    new (&state) MockVstState;
}

// Effects are numbered from 0 in the order they were created. A bad number or a missing host gives
// 0 and leaves the query untouched, while a host's own answer may also be 0.
extern "C" __attribute__((visibility("default"))) intptr_t QebMockVstAskHost(int n, MockHostQuery* query)
{
    MockVstState& state = State();
    if (n < 0 || n >= static_cast<int>(state.effects.size()) || !state.host)
        return 0;
    Ask(&state.effects[static_cast<size_t>(n)]->effect, *query);
    return query->answer;
}
