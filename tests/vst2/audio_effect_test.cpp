#include "AEffEditor.h"
#include "AudioEffectX.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct HostLog
{
    struct Call { VstInt32 opcode, index; VstIntPtr value; float opt; };
    std::vector<Call> calls;
    VstIntPtr answer = 0;
};
HostLog* hostLog = nullptr;

VstIntPtr VSTCALLBACK recordingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr value, void*, float opt)
{
    hostLog->calls.push_back({opcode, index, value, opt});
    return hostLog->answer;
}

// Records which member each request reached.
class ProbeEffect : public AudioEffectX
{
public:
    explicit ProbeEffect(audioMasterCallback host, bool* deleted = nullptr)
        : AudioEffectX(host, 3, 5), deleted(deleted)
    {
    }
    ~ProbeEffect() override
    {
        if (deleted)
            *deleted = true;
    }
    void open() override { log += "open "; }
    void close() override { log += "close "; }
    void suspend() override { log += "suspend "; }
    void resume() override { log += "resume "; }
    void setProgram(VstInt32 p) override { log += "setProgram" + std::to_string(p) + " "; }
    void setProgramName(char* name) override { lastText = name; }
    void setParameter(VstInt32 index, float value) override
    {
        log += "setParameter" + std::to_string(index) + " ";
        lastValue = value;
    }
    VstInt32 getChunk(void** data, bool isPreset) override
    {
        *data = chunk;
        lastPreset = isPreset;
        return 4;
    }
    VstInt32 setChunk(void*, VstInt32 byteSize, bool isPreset) override
    {
        lastPreset = isPreset;
        lastSize = byteSize;
        return 7;
    }
    VstInt32 canDo(char* text) override
    {
        lastText = text;
        return 1;
    }
    bool getProgramNameIndexed(VstInt32 category, VstInt32 index, char* text) override
    {
        std::strcpy(text, "indexed");
        lastCategory = category;
        lastIndex = index;
        return true;
    }

    bool* deleted;
    std::string log;
    std::string lastText;
    float lastValue = 0;
    bool lastPreset = false;
    VstInt32 lastSize = 0;
    VstInt32 lastCategory = -1, lastIndex = -1;
    char chunk[4] = {1, 2, 3, 4};
};

class ProbeEditor : public AEffEditor
{
public:
    ProbeEditor(AudioEffect* effect, bool* deleted) : AEffEditor(effect), deleted(deleted) {}
    ~ProbeEditor() override { *deleted = true; }
    bool getRect(ERect** r) override
    {
        *r = &rect;
        return true;
    }
    bool open(void* parent) override
    {
        AEffEditor::open(parent);
        log += "open ";
        return true;
    }
    void close() override { log += "close "; }
    void idle() override { log += "idle "; }
    bool onKeyDown(VstKeyCode& key) override
    {
        lastKey = key;
        log += "keyDown ";
        return true;
    }
    bool onKeyUp(VstKeyCode&) override
    {
        log += "keyUp ";
        return true;
    }
    bool setKnobMode(VstInt32 mode) override
    {
        log += "knobMode" + std::to_string(mode) + " ";
        return true;
    }
    bool* deleted;
    ERect rect{1, 2, 3, 4};
    std::string log;
    VstKeyCode lastKey{};
};

class AudioEffectTest : public ::testing::Test
{
protected:
    void SetUp() override { hostLog = &log; }
    void TearDown() override { hostLog = nullptr; }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0)
    {
        AEffect* e = effect.getAeffect();
        return e->dispatcher(e, opcode, index, value, ptr, opt);
    }
    HostLog log;
    ProbeEffect effect{recordingHost};
};

} // namespace

TEST_F(AudioEffectTest, RecordLeadsBackToTheObject)
{
    AEffect* e = effect.getAeffect();
    EXPECT_EQ(e->magic, kEffectMagic);
    EXPECT_EQ(e->object, &effect);
    EXPECT_EQ(e->numPrograms, 3);
    EXPECT_EQ(e->numParams, 5);
    EXPECT_EQ(e->version, 1);
    EXPECT_EQ(e->initialDelay, 0);
    EXPECT_FLOAT_EQ(effect.getSampleRate(), 44100.0f);
    EXPECT_EQ(effect.getBlockSize(), 1024);
    e->setParameter(e, 2, 0.25f);
    EXPECT_EQ(effect.log, "setParameter2 ");
    EXPECT_FLOAT_EQ(effect.lastValue, 0.25f);
}

TEST_F(AudioEffectTest, LifecycleOpcodesReachTheirMembers)
{
    dispatch(effOpen);
    dispatch(effMainsChanged, 0, 1);
    dispatch(effMainsChanged, 0, 0);
    dispatch(effSetProgram, 0, 2);
    dispatch(effSetProgram, 0, 3);  // not below the program count
    dispatch(effSetProgram, 0, -1);
    EXPECT_EQ(effect.log, "open resume suspend setProgram2 ");
    dispatch(effSetSampleRate, 0, 0, nullptr, 96000.0f);
    dispatch(effSetBlockSize, 0, 256);
    EXPECT_FLOAT_EQ(effect.getSampleRate(), 96000.0f);
    EXPECT_EQ(effect.getBlockSize(), 256);
    dispatch(effSetBlockSize, 0, VstIntPtr{1} << 40);
    EXPECT_EQ(effect.getBlockSize(), 256);
}

TEST_F(AudioEffectTest, ChunkPresetFlagIsTheIndex)
{
    void* data = nullptr;
    EXPECT_EQ(dispatch(effGetChunk, 1, 0, &data), 4);
    EXPECT_EQ(data, effect.chunk);
    EXPECT_TRUE(effect.lastPreset);
    char bytes[8] = {};
    EXPECT_EQ(dispatch(effSetChunk, 0, 8, bytes), 7);
    EXPECT_FALSE(effect.lastPreset);
    EXPECT_EQ(effect.lastSize, 8);
}

TEST_F(AudioEffectTest, NullPointersAndAbsurdSizesAnswerZeroOrRefuse)
{
    const VstInt32 pointerOpcodes[] = {effSetProgramName, effGetProgramName, effGetParamLabel, effGetParamDisplay,
                                       effGetParamName, effGetChunk, effProcessEvents, effGetProgramNameIndexed,
                                       effGetInputProperties, effGetOutputProperties, effSetSpeakerArrangement,
                                       effGetEffectName, effGetVendorString, effGetProductString, effCanDo,
                                       effGetParameterProperties, effEditGetRect};
    for (VstInt32 opcode : pointerOpcodes)
        EXPECT_EQ(dispatch(opcode), 0) << opcode;
    EXPECT_EQ(dispatch(effSetChunk, 0, 10, nullptr), -1);
    char bytes[4] = {};
    EXPECT_EQ(dispatch(effSetChunk, 0, -1, bytes), -1);
    EXPECT_EQ(dispatch(effSetChunk, 0, VstIntPtr{1} << 33, bytes), -1);
    EXPECT_EQ(effect.lastSize, 0);
    EXPECT_TRUE(effect.lastText.empty());
}

TEST_F(AudioEffectTest, HostTextsAreReadWithABoundedLength)
{
    // Neither text is terminated where the limit ends.
    char name[40];
    std::memset(name, 'n', sizeof name);
    dispatch(effSetProgramName, 0, 0, name);
    EXPECT_EQ(effect.lastText, std::string(kVstMaxProgNameLen, 'n'));
    char capability[100];
    std::memset(capability, 'c', sizeof capability);
    EXPECT_EQ(dispatch(effCanDo, 0, 0, capability), 1);
    EXPECT_EQ(effect.lastText, std::string(64, 'c'));
}

TEST_F(AudioEffectTest, ProgramNameIndexedTakesCategoryFromValue)
{
    char text[32] = {};
    EXPECT_EQ(dispatch(effGetProgramNameIndexed, 4, 9, text), 1);
    EXPECT_EQ(effect.lastCategory, 9);
    EXPECT_EQ(effect.lastIndex, 4);
    EXPECT_STREQ(text, "indexed");
}

TEST_F(AudioEffectTest, HostRequests)
{
    log.answer = 0;
    EXPECT_TRUE(effect.isInputConnected(1));
    EXPECT_TRUE(effect.isOutputConnected(0));
    log.answer = 1;
    EXPECT_FALSE(effect.isInputConnected(1));
    ASSERT_EQ(log.calls.size(), 3u);
    EXPECT_EQ(log.calls[0].opcode, audioMasterPinConnected);
    EXPECT_EQ(log.calls[0].index, 1);
    EXPECT_EQ(log.calls[0].value, 0);
    EXPECT_EQ(log.calls[1].value, 1);
    log.calls.clear();

    effect.setParameterAutomated(3, 0.75f);
    EXPECT_EQ(effect.log, "setParameter3 ");
    effect.updateDisplay();
    effect.beginEdit(5);
    effect.endEdit(6);
    ASSERT_EQ(log.calls.size(), 4u);
    EXPECT_EQ(log.calls[0].opcode, audioMasterAutomate);
    EXPECT_EQ(log.calls[0].index, 3);
    EXPECT_FLOAT_EQ(log.calls[0].opt, 0.75f);
    EXPECT_EQ(log.calls[1].opcode, 42);
    EXPECT_EQ(log.calls[2].opcode, 43);
    EXPECT_EQ(log.calls[2].index, 5);
    EXPECT_EQ(log.calls[3].opcode, 44);
    EXPECT_EQ(log.calls[3].index, 6);
    log.calls.clear();

    // Telling the host of a value reaches the host only.
    effect.tellHostParameter(7, 0.25f);
    EXPECT_EQ(effect.log, "setParameter3 ");
    ASSERT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(log.calls[0].opcode, audioMasterAutomate);
    EXPECT_EQ(log.calls[0].index, 7);
    EXPECT_EQ(log.calls[0].value, 0);
    EXPECT_EQ(log.calls[0].opt, 0.25f);
}

TEST_F(AudioEffectTest, BlockSizeAndLatencyFromTheHost)
{
    struct Case { VstIntPtr answer; VstInt32 stored; };
    const Case cases[] = {{512, 512}, {0, 512}, {-3, 512}, {VstIntPtr{1} << 40, 512}, {64, 64}};
    for (const Case& c : cases) {
        log.answer = c.answer;
        EXPECT_EQ(effect.updateBlockSize(), c.stored) << c.answer;
    }
    log.answer = 256;
    EXPECT_EQ(effect.getOutputLatency(), 256);
    log.calls.clear();
    effect.updateBlockSize();
    effect.getOutputLatency();
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[0].opcode, audioMasterGetBlockSize);
    EXPECT_EQ(log.calls[1].opcode, audioMasterGetOutputLatency);
}

TEST(AudioEffectWithoutHost, AnswersAsIfConnected)
{
    ProbeEffect effect(nullptr);
    EXPECT_EQ(effect.getOutputLatency(), 0);
    EXPECT_TRUE(effect.isInputConnected(0));
    EXPECT_TRUE(effect.isOutputConnected(1));
    EXPECT_EQ(effect.updateBlockSize(), 1024);
    EXPECT_EQ(effect.getMasterVersion(), 0);
}

TEST(AudioEffectFlags, SettersRaiseAndClearTheirFlags)
{
    ProbeEffect effect(nullptr);
    AEffect* e = effect.getAeffect();
    struct Case { void (AudioEffect::*set)(bool); VstInt32 flag; };
    const Case cases[] = {{&AudioEffect::programsAreChunks, effFlagsProgramChunks},
                          {&AudioEffect::canProcessReplacing, effFlagsCanReplacing},
                          {&AudioEffect::canDoubleReplacing, effFlagsCanDoubleReplacing}};
    for (const Case& c : cases) {
        (effect.*c.set)(true);
        EXPECT_EQ(e->flags & c.flag, c.flag);
        (effect.*c.set)(false);
        EXPECT_EQ(e->flags & c.flag, 0);
    }
}

TEST(AudioEffectClose, DeletesTheEffect)
{
    bool deleted = false;
    auto* effect = new ProbeEffect(nullptr, &deleted);
    AEffect* e = effect->getAeffect();
    EXPECT_EQ(e->dispatcher(e, effClose, 0, 0, nullptr, 0), 1);
    EXPECT_TRUE(deleted);
}

TEST(AudioEffectEditor, RegistersItselfAndGoesWithTheEffect)
{
    bool effectDeleted = false, editorDeleted = false;
    auto* effect = new ProbeEffect(nullptr, &effectDeleted);
    AEffect* e = effect->getAeffect();
    auto dispatch = [e](VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr,
                        float opt = 0) { return e->dispatcher(e, opcode, index, value, ptr, opt); };
    auto* editor = new ProbeEditor(effect, &editorDeleted);
    EXPECT_EQ(effect->getEditor(), editor);
    EXPECT_EQ(e->flags & effFlagsHasEditor, effFlagsHasEditor);

    ERect* rect = nullptr;
    EXPECT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1);
    EXPECT_EQ(rect, &editor->rect);
    int window = 0;
    EXPECT_EQ(dispatch(effEditOpen, 0, 0, &window), 1);
    EXPECT_TRUE(editor->isOpen());
    dispatch(effEditIdle);
    EXPECT_EQ(dispatch(effEditKeyDown, 'a', 3, nullptr, 4.0f), 1);
    EXPECT_EQ(dispatch(effEditKeyUp, 'a', 3, nullptr, 4.0f), 1);
    EXPECT_EQ(dispatch(effSetEditKnobMode, 0, 2), 1);
    dispatch(effEditClose);
    EXPECT_EQ(editor->log, "open idle keyDown keyUp knobMode2 close ");
    EXPECT_EQ(editor->lastKey.character, 'a');
    EXPECT_EQ(editor->lastKey.virt, 3);
    EXPECT_EQ(editor->lastKey.modifier, 4);

    dispatch(effClose);
    EXPECT_TRUE(effectDeleted);
    EXPECT_TRUE(editorDeleted);
}

TEST(AudioEffectEditor, NullDetachesAndClearsTheFlag)
{
    bool editorDeleted = false;
    ProbeEffect effect(nullptr);
    ProbeEditor editor(nullptr, &editorDeleted);
    effect.setEditor(&editor);
    EXPECT_NE(effect.getAeffect()->flags & effFlagsHasEditor, 0);
    effect.setEditor(nullptr);
    EXPECT_EQ(effect.getAeffect()->flags & effFlagsHasEditor, 0);
    EXPECT_EQ(effect.getEditor(), nullptr);
}

TEST(VstCopyString, StopsAtTheLimit)
{
    struct Case { const char* src; VstInt32 limit; const char* expected; };
    const Case cases[] = {{"abcdef", 3, "abc"}, {"ab", 8, "ab"}, {"", 4, ""}, {nullptr, 4, ""}, {"abc", 0, ""}};
    for (const Case& c : cases) {
        char out[16];
        std::memset(out, 'x', sizeof out);
        vstCopyString(out, c.src, c.limit);
        EXPECT_STREQ(out, c.expected);
    }
}
