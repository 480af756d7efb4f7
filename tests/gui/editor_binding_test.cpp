#include "editor_support.h"
#include "test_support.h"

#include <CButtons.h>
#include <CTextEdit.h>

#include <RunLoop.h>

#include <gtest/gtest.h>

#include <memory>

using namespace VSTGUI;
using namespace testing_support;

namespace {

struct HostCall
{
    AEffect* record;
    VstInt32 opcode;
    VstInt32 index;
};
std::vector<HostCall> hostCalls;

VstIntPtr VSTCALLBACK recordingHost(AEffect* record, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float)
{
    if (opcode != audioMasterVersion)
        hostCalls.push_back({record, opcode, index});
    return opcode == audioMasterVersion ? 2400 : 0;
}

// An editor 60 x 50, white, with one button of parameter 6 in it.
EditorEffect* makeEffect()
{
    return new EditorEffect(recordingHost, 60, 50, [](CFrame* frame) {
        frame->setBackgroundColor(kWhiteCColor);
        frame->addView(new COnOffButton(CRect(0, 0, 10, 10), nullptr, 6, nullptr));
    });
}

// The host's view: the record and its dispatcher; effClose deletes the effect.
class EditorBindingTest : public ::testing::Test
{
protected:
    void SetUp() override { hostCalls.clear(); }
    void TearDown() override
    {
        if (record)
            dispatch(effClose);
    }
    VstIntPtr dispatch(VstInt32 opcode, VstInt32 index = 0, VstIntPtr value = 0, void* ptr = nullptr, float opt = 0)
    {
        return record->dispatcher(record, opcode, index, value, ptr, opt);
    }
    CFrame* frame() const { return effect->frame(); }
    // A text field of tag 3 on the open editor, clicked so that it is being
    // edited; it reports to `listener`.
    CTextEdit* editedField(const char* text)
    {
        auto* field = new CTextEdit(CRect(0, 20, 60, 40), &listener, 3, text);
        frame()->addView(field);
        offscreen::click(frame(), CPoint(5, 25));
        return field;
    }

    EditorEffect* effect = makeEffect();
    AEffect* record = effect->getAeffect();
    RecordingListener listener;
};

TEST_F(EditorBindingTest, EditorRegistersWithItsEffect)
{
    EXPECT_EQ(effect->getEditor(), effect->frameEditor());
    EXPECT_EQ(effect->frameEditor()->getEffect(), effect);
    EXPECT_TRUE(record->flags & effFlagsHasEditor);
    delete effect->frameEditor(); // an editor that goes first leaves no dangling pointer
    EXPECT_EQ(effect->getEditor(), nullptr);
    EXPECT_FALSE(record->flags & effFlagsHasEditor);
    EXPECT_EQ(dispatch(effEditOpen), 0) << "no editor: 0";
}

TEST_F(EditorBindingTest, RectComesThroughTheDispatcherBeforeOpen)
{
    ERect* rect = nullptr;
    EXPECT_EQ(dispatch(effEditGetRect, 0, 0, &rect), 1);
    ASSERT_NE(rect, nullptr);
    EXPECT_EQ(rect->top, 0);
    EXPECT_EQ(rect->left, 0);
    EXPECT_EQ(rect->bottom, 50);
    EXPECT_EQ(rect->right, 60);
    EXPECT_EQ(dispatch(effEditGetRect), 0) << "no place for the answer";
}

TEST_F(EditorBindingTest, OpenIdleCloseThroughTheDispatcher)
{
    dispatch(effEditIdle); // closed: nothing to do
    EXPECT_EQ(dispatch(effEditOpen), 1); // no window: offscreen
    ASSERT_NE(frame(), nullptr);
    dispatch(effEditIdle);
    EXPECT_EQ(offscreen::pixel(frame(), 30, 30), opaque(0xFFFFFF)) << "idle painted the frame";
    EXPECT_EQ(dispatch(effEditClose), 0);
    EXPECT_EQ(frame(), nullptr);
    EXPECT_FALSE(effect->frameEditor()->isOpen());
}

TEST_F(EditorBindingTest, EditBracketsReachTheHostForHostParametersOnly)
{
    FrameEditor* editor = effect->frameEditor();
    for (int32_t index : {-1, 0, 15, 27, 28, 29, 31, 1000}) {
        editor->beginEdit(index);
        editor->endEdit(index);
    }
    ASSERT_EQ(hostCalls.size(), 6u);
    const VstInt32 expected[][2] = {{43, 0}, {44, 0}, {43, 15}, {44, 15}, {43, 27}, {44, 27}};
    for (size_t i = 0; i < hostCalls.size(); ++i) {
        EXPECT_EQ(hostCalls[i].record, record);
        EXPECT_EQ(hostCalls[i].opcode, expected[i][0]);
        EXPECT_EQ(hostCalls[i].index, expected[i][1]);
    }
}

TEST_F(EditorBindingTest, ControlEditsGoThroughTheFrameToTheHost)
{
    dispatch(effEditOpen);
    offscreen::click(frame(), CPoint(5, 5));
    ASSERT_EQ(hostCalls.size(), 2u);
    EXPECT_EQ(hostCalls[0].opcode, audioMasterBeginEdit);
    EXPECT_EQ(hostCalls[0].index, 6);
    EXPECT_EQ(hostCalls[1].opcode, audioMasterEndEdit);
    EXPECT_EQ(hostCalls[1].index, 6);
}

TEST_F(EditorBindingTest, KeysFromTheHostReachTheFocusView)
{
    dispatch(effEditOpen);
    EXPECT_EQ(dispatch(effEditKeyDown, 'a', 0, nullptr, 0), 0) << "no focus view: not handled";
    CTextEdit* text = editedField("");
    ASSERT_TRUE(text->isEditing());
    // index: the character; value: the virtual key; opt: the modifiers.
    EXPECT_EQ(dispatch(effEditKeyDown, 'x', 0, nullptr, 0), 1);
    dispatch(effEditKeyUp, 'x', 0, nullptr, 0);
    EXPECT_EQ(dispatch(effEditKeyDown, 0, kVKeyReturn, nullptr, 0), 1);
    EXPECT_STREQ(text->getText(), "x");
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_EQ(listener.reports[0].tag, 3);
}

// The virtual key numbers a host sends for the keys that move the caret and
// delete at it.
TEST_F(EditorBindingTest, CaretKeysFromTheHostMoveTheCaretAndEditAtIt)
{
    constexpr VstIntPtr kBack = 1, kEnd = 9, kHome = 10, kLeft = 11, kRight = 13, kDelete = 22;
    dispatch(effEditOpen);
    CTextEdit* text = editedField("Current");
    ASSERT_TRUE(text->isEditing());
    struct Step
    {
        VstInt32 character;
        VstIntPtr virt;
        size_t caret;
    };
    const Step steps[] = {{0, kLeft, 6}, {0, kLeft, 5}, {'x', 0, 6}, {0, kHome, 0}, {0, kDelete, 0},
                          {0, kRight, 1}, {0, kBack, 0},  {0, kEnd, 6},  {'y', 0, 7}};
    for (const Step& step : steps) {
        SCOPED_TRACE(testing::Message() << "key " << step.character << "/" << step.virt);
        EXPECT_EQ(dispatch(effEditKeyDown, step.character, step.virt, nullptr, 0), 1);
        EXPECT_EQ(dispatch(effEditKeyUp, step.character, step.virt, nullptr, 0), 1);
        EXPECT_EQ(text->getCaretPosition(), step.caret);
    }
    EXPECT_EQ(dispatch(effEditKeyDown, 0, kVKeyReturn, nullptr, 0), 1);
    EXPECT_STREQ(text->getText(), "rrexnty");
    EXPECT_EQ(listener.reports.size(), 1u);
}

// Keys the name field has no use for stay the host's during an edit: a key
// held with Ctrl or Alt (Return too), and Tab, Up and Down. Each is answered
// "not handled" down and up, and the edit goes on untouched.
TEST_F(EditorBindingTest, KeysTheFieldDoesNotUseFromTheHostAreAnsweredNotHandledDownAndUp)
{
    dispatch(effEditOpen);
    CTextEdit* text = editedField("Current");
    ASSERT_TRUE(text->isEditing());
    // index: the character; value: the virtual key; opt: the modifiers.
    const struct
    {
        VstInt32 character;
        VstIntPtr virt;
        unsigned char modifier;
    } keys[] = {
        {'a', 0, kModifierControl}, {0, kVKeyReturn, kModifierControl}, {'a', 0, kModifierAlternate},
        {0, kVKeyReturn, kModifierAlternate}, {0, kVKeyTab, 0}, {0, kVKeyUp, 0}, {0, kVKeyDown, 0},
    };
    for (const auto& key : keys) {
        SCOPED_TRACE(testing::Message() << "key " << key.character << "/" << key.virt << " modifiers "
                                        << static_cast<int>(key.modifier));
        EXPECT_EQ(dispatch(effEditKeyDown, key.character, key.virt, nullptr, key.modifier), 0);
        EXPECT_EQ(dispatch(effEditKeyUp, key.character, key.virt, nullptr, key.modifier), 0);
        EXPECT_TRUE(text->isEditing());
        EXPECT_EQ(text->getCaretPosition(), 7u);
    }
    EXPECT_EQ(dispatch(effEditKeyDown, 0, kVKeyReturn, nullptr, 0), 1);
    EXPECT_STREQ(text->getText(), "Current");
    EXPECT_EQ(listener.reports.size(), 1u);
}

// A key is the editor's or the host's from its press on: its release is
// answered as its press was, also when the edit ended in between or a
// modifier changed before the key was let go.
TEST_F(EditorBindingTest, TheReleaseOfAKeyFromTheHostIsAnsweredAsItsPressWas)
{
    dispatch(effEditOpen);
    CTextEdit* text = editedField("Current");
    ASSERT_TRUE(text->isEditing());
    struct Step
    {
        const char* what;
        VstInt32 opcode;
        VstInt32 character;
        VstIntPtr virt;
        float modifier;
        VstIntPtr answer;
    };
    const Step steps[] = {
        {"x down", effEditKeyDown, 'x', 0, 0, 1},
        {"x up, Ctrl pressed meanwhile", effEditKeyUp, 'x', 0, kModifierControl, 1},
        {"Ctrl+s down", effEditKeyDown, 's', 0, kModifierControl, 0},
        {"s up, Ctrl let go first", effEditKeyUp, 's', 0, 0, 0},
        {"Return down, ending the edit", effEditKeyDown, 0, kVKeyReturn, 0, 1},
        {"Return up, after the edit", effEditKeyUp, 0, kVKeyReturn, 0, 1},
        {"Return down, no edit", effEditKeyDown, 0, kVKeyReturn, 0, 0},
        {"Return up, no edit", effEditKeyUp, 0, kVKeyReturn, 0, 0},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(dispatch(step.opcode, step.character, step.virt, nullptr, step.modifier), step.answer);
    }
    EXPECT_STREQ(text->getText(), "Currentx");
    EXPECT_EQ(listener.reports.size(), 1u);
}

TEST_F(EditorBindingTest, KnobModeFromTheHostIsSharedByEveryEditor)
{
    EditorEffect* other = makeEffect();
    AEffect* otherRecord = other->getAeffect();
    EXPECT_EQ(dispatch(effSetEditKnobMode, 0, kLinearMode), 1);
    EXPECT_EQ(other->frameEditor()->getKnobMode(), kLinearMode);
    otherRecord->dispatcher(otherRecord, effEditOpen, 0, 0, nullptr, 0);
    EXPECT_EQ(other->frameEditor()->getFrame()->getKnobMode(), kLinearMode);
    otherRecord->dispatcher(otherRecord, effSetEditKnobMode, 0, kCircularMode, nullptr, 0);
    EXPECT_EQ(effect->frameEditor()->getKnobMode(), kCircularMode);
    EXPECT_EQ(other->frameEditor()->getFrame()->getKnobMode(), kCircularMode);
    otherRecord->dispatcher(otherRecord, effEditClose, 0, 0, nullptr, 0);
    otherRecord->dispatcher(otherRecord, effClose, 0, 0, nullptr, 0);
    CFrame* orphan = makeFrame(5, 5);
    EXPECT_EQ(orphan->getKnobMode(), kCircularMode) << "no editor: circular";
    orphan->close();
}

// Asks for the editor's idle work from inside its own drawing, as a control
// that tracks the mouse does.
class ReentrantView : public CView
{
public:
    using CView::CView;
    void draw(CDrawContext*) override
    {
        ++draws;
        getEditor()->doIdleStuff();
        setDirty(false);
    }
    int draws = 0;
};

TEST_F(EditorBindingTest, IdleInsideIdleDoesNothing)
{
    dispatch(effEditOpen);
    auto* view = new ReentrantView(CRect(0, 0, 10, 10));
    frame()->addView(view);
    dispatch(effEditIdle);
    EXPECT_EQ(view->draws, 1);
}

TEST_F(EditorBindingTest, HundredOpenCloseCyclesLeakNothing)
{
    registerStrip(9501, 10, 10, {0x102030, 0x405060, 0x708090});
    auto* bitmap = new CBitmap(9501);
    const size_t timersBefore = qeb::os::RunLoop::Current().TimerCount();
    for (int cycle = 0; cycle < 100; ++cycle) {
        ASSERT_EQ(dispatch(effEditOpen), 1);
        frame()->addView(new CRockerSwitch(CRect(20, 0, 40, 10), nullptr, 1001, 10, bitmap));
        offscreen::wheel(frame(), CPoint(25, 5), 1); // leaves a timer running at close
        dispatch(effEditIdle);
        dispatch(effEditClose);
        ASSERT_EQ(frame(), nullptr);
    }
    EXPECT_EQ(bitmap->getNbReference(), 1) << "every rocker let go of its bitmap";
    EXPECT_EQ(qeb::os::RunLoop::Current().TimerCount(), timersBefore) << "every wheel timer stopped";
    bitmap->forget();
    unregisterResource(9501);
}

TEST_F(EditorBindingTest, EffectClosedWithTheEditorOpenTakesItDown)
{
    dispatch(effEditOpen);
    offscreen::wheel(frame(), CPoint(5, 5), 1);
    dispatch(effClose);
    record = nullptr; // LeakSanitizer checks that the frame went with the editor
}

} // namespace
