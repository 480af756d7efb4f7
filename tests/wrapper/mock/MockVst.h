// A VST 2.x plug-in for the loader's tests. Tests find its state with dlsym
// ("QebMockVstState"), configure it before the plug-in is made, and read the
// calls it received and the answers its host gave it.
#pragma once

#include "vst2_abi.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <memory>
#include <string>
#include <vector>

struct MockCall
{
    enum Kind
    {
        Dispatch,
        SetParameter,
        GetParameter,
        Process,
    };
    Kind kind;
    int32_t opcode; // dispatcher opcode
    int32_t index;
    intptr_t value; // frames for Process
    float opt;
};

// A request the plug-in makes of its host, and what the host answered.
struct MockHostQuery
{
    MockHostQuery(int32_t opcodeAsked, int32_t indexAsked = 0, intptr_t valueAsked = 0)
        : opcode(opcodeAsked), index(indexAsked), value(valueAsked)
    {
    }

    int32_t opcode;
    int32_t index = 0;
    intptr_t value = 0;
    std::string text;    // handed as ptr when not empty (canDo); else a 256-byte buffer
    float opt = 0.0f;
    bool nullPtr = false;
    intptr_t answer = 0; // filled in
    std::string written; // what the host wrote into the buffer
};

struct MockEffect
{
    AEffect effect {};
    std::vector<float> params;
    int32_t program = 0;
    std::vector<std::string> programNames;
    std::vector<std::vector<float>> programValues; // empty: the programs share params
    int32_t programSeenByProcess = 0;
    std::vector<std::vector<float>> delay; // per channel, latency samples
    size_t delayPosition = 0;
    std::vector<uint8_t> chunk;
    std::atomic<bool> open {false}; // between effOpen and effClose
    float rate = 44100.0f;          // as effSetSampleRate last set it
    bool settled = true;            // the look-ahead was sized since the last resume
    float automated = 0.0f;         // the value automateInProcess sends next
};

struct MockVstState
{
    // ---- read when VSTPluginMain runs --------------------------------------
    int32_t numParams = 3;
    int32_t numPrograms = 2;
    int32_t numInputs = 2;
    int32_t numOutputs = 2;
    int32_t latency = 0;
    int32_t flags = effFlagsCanReplacing;
    int32_t magic = kEffectMagic;
    bool returnNull = false;
    bool nullDispatcher = false;
    // Output = input delayed by latency samples; otherwise output = input / 2.
    bool pureDelay = false;
    // Output of channel c = input + 1000 (c + 1), so tests see which channel
    // carried what (wins over pureDelay).
    bool markChannels = false;
    // Process calls are logged unless this is false (a log entry allocates).
    bool logProcess = true;
    // Called inside every processReplacing, on the caller's thread.
    void (*processHook)(void* data) = nullptr;
    void* processHookData = nullptr;
    // Called inside getParameter with the parameter's index, on the caller's
    // thread, after the value was read and before it is answered: a test's
    // reaction between what a reader read before and what it reads after.
    void (*getParameterHook)(void* data, int32_t index) = nullptr;
    void* getParameterHookData = nullptr;
    // Called inside effClose, on the caller's thread.
    void (*closeHook)(void* data) = nullptr;
    void* closeHookData = nullptr;
    // A look-ahead of this many seconds, sized as a real limiter's is: the
    // latency stays what it was at a resume and becomes floor(rate x
    // seconds) in the first processReplacing after it, which announces it
    // with audioMasterIOChanged; the delay line starts silent then
    // (pureDelay delays by it).
    double lookAheadSeconds = 0.0;
    // Each processReplacing moves this parameter (0.1 steps, 0..0.9) and
    // automates it, as a plug-in with an internal control does; -1: none.
    int32_t automateInProcess = -1;
    std::vector<uint8_t> chunk;        // handed out by effGetChunk when programs are chunks
    bool chunkAnswerSet = false;       // effGetChunk answers chunkAnswer instead of the size
    intptr_t chunkAnswer = 0;
    bool chunkNullAddress = false;     // effGetChunk hands out a null address
    // The chunk is the parameter values as native floats: effGetChunk hands
    // out the values of the moment, effSetChunk of that size sets them.
    bool chunkHoldsParams = false;
    std::vector<float> params;         // start values; 0.25 each where missing
    std::vector<std::string> programNames;        // "Program <p>" where missing
    std::vector<std::vector<float>> programValues; // per program; switched by effSetProgram
    int32_t startProgram = 0;
    bool quiet = false;                // no call log (for calls from two threads)
    std::vector<std::string> displays; // per parameter; "%.2f" of the value where missing
    std::vector<std::string> displaysFromHalf; // per parameter: shown instead at 0.5 and above
    std::string overlongText;          // when set, every text request gets it instead
    std::vector<MockHostQuery> queriesDuringMain;
    std::vector<MockHostQuery> queriesDuringOpen;
    // Automation the plug-in sends from effOpen: (index, value).
    std::vector<std::pair<int32_t, float>> automateDuringOpen;
    // Sent from effClose: automation, then a display update when set.
    std::vector<std::pair<int32_t, float>> automateDuringClose;
    bool updateDisplayDuringClose = false;
    // The editor's rectangle, answered while the flags have an editor and
    // answerRect is set; with x11Editor, effEditOpen makes an X11 child
    // window of editorRgb in the window it is handed.
    ERect editorRect {0, 0, 150, 300};
    bool answerRect = true;
    bool x11Editor = false;
    uint32_t editorRgb = 0x20C040;
    // What effEditOpen was handed; the child window and the X errors met.
    intptr_t editOpenPtr = -1;
    uint32_t x11EditorWindow = 0;
    int32_t x11Errors = 0;

    // ---- what happened -----------------------------------------------------
    std::vector<MockCall> calls;
    std::vector<std::unique_ptr<MockEffect>> effects;
    audioMasterCallback host = nullptr;
    int32_t mainCalls = 0;
    int32_t liveEffects = 0; // opened and not yet closed
    int32_t maxPointersChecked = 0; // channels processReplacing walked
    float firstInputs[8] = {};      // sample 0 of each channel at the last processReplacing
    std::atomic<int64_t> processCalls {0};
    // A processReplacing running, and the dispatcher calls that met one.
    std::atomic<int32_t> processing {0};
    std::atomic<int32_t> dispatchWhileProcessing {0};
    std::atomic<int32_t> callsWhileProcessing {0}; // any call but processReplacing (logged or quiet)
    int64_t largestProcess = 0;     // the most frames of any processReplacing
    VstIntPtr resvd1SeenDuringOpen = 0;
    std::atomic<int32_t> processWhileClosed {0};
    // MIDI events effProcessEvents received, and those that were not what
    // the host queues (type 1, 32 bytes, status 0x90).
    std::atomic<int64_t> eventsReceived {0};
    std::atomic<int64_t> eventsMalformed {0};
    // Unless quiet: every list effProcessEvents received, as numEvents, and
    // its events whole, in the order received.
    std::vector<int32_t> eventListSizes;
    std::vector<VstMidiEvent> eventLog;
    std::atomic<int32_t> ioChanges {0}; // audioMasterIOChanged sent
    std::vector<float> firstInputSamples; // of the last processReplacing, per channel
    std::mutex logLock; // the render thread logs too

    // Dispatcher calls only, in order.
    std::vector<int32_t> DispatchOpcodes()
    {
        std::lock_guard guard(logLock);
        std::vector<int32_t> list;
        for (const auto& call : calls)
            if (call.kind == MockCall::Dispatch)
                list.push_back(call.opcode);
        return list;
    }
};

using MockVstStateProc = MockVstState* (*)();
using MockVstResetProc = void (*)();
// Asks the host through the callback the plug-in got, for effect number n.
using MockVstAskHostProc = intptr_t (*)(int n, MockHostQuery* query);
