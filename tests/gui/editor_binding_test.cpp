#include "test_support.h"

#include <AEffGUIEditor.h>
#include <CButtons.h>

#include <gtest/gtest.h>

using namespace VSTGUI;
using namespace testing_support;

namespace {

struct HostCall
{
    VstInt32 opcode;
    VstInt32 index;
};
std::vector<HostCall> hostCalls;

VstIntPtr VSTCALLBACK recordingHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float)
{
    hostCalls.push_back({opcode, index});
    return 0;
}

class TestEditor : public AEffGUIEditor
{
public:
    TestEditor() : AEffGUIEditor(nullptr, &record, recordingHost)
    {
        rect = ERect{0, 0, 50, 60};
    }
    bool open(void* parent) override
    {
        AEffGUIEditor::open(parent);
        frame = new CFrame(CRect(0, 0, 60, 50), nullptr, this); // offscreen whatever the parent
        return true;
    }
    void close() override
    {
        frame->close();
        frame = nullptr;
        AEffGUIEditor::close();
    }
    AEffect record{};
};

TEST(EditorBindingTest, EditBracketsReachTheHostForHostParametersOnly)
{
    hostCalls.clear();
    TestEditor editor;
    for (int32_t index : {-1, 0, 15, 27, 28, 29, 1000}) {
        editor.beginEdit(index);
        editor.endEdit(index);
    }
    ASSERT_EQ(hostCalls.size(), 6u);
    EXPECT_EQ(hostCalls[0].opcode, 43);
    EXPECT_EQ(hostCalls[0].index, 0);
    EXPECT_EQ(hostCalls[1].opcode, 44);
    EXPECT_EQ(hostCalls[5].index, 27);
}

TEST(EditorBindingTest, ControlEditsGoThroughTheFrameToTheEditor)
{
    hostCalls.clear();
    TestEditor editor;
    int parent = 0;
    ASSERT_TRUE(editor.open(&parent));
    auto* button = new COnOffButton(CRect(0, 0, 10, 10), nullptr, 6, nullptr);
    editor.getFrame()->addView(button);
    offscreen::click(editor.getFrame(), CPoint(5, 5));
    ASSERT_EQ(hostCalls.size(), 2u);
    EXPECT_EQ(hostCalls[0].opcode, 43);
    EXPECT_EQ(hostCalls[0].index, 6);
    EXPECT_EQ(hostCalls[1].opcode, 44);
    editor.close();
}

TEST(EditorBindingTest, KnobModeIsSharedByEveryEditor)
{
    TestEditor a;
    TestEditor b;
    a.setKnobMode(kLinearMode);
    EXPECT_EQ(b.getKnobMode(), kLinearMode);
    b.setKnobMode(kCircularMode);
    EXPECT_EQ(a.getKnobMode(), kCircularMode);
}

TEST(EditorBindingTest, RectAndIdle)
{
    TestEditor editor;
    ERect* rect = nullptr;
    ASSERT_TRUE(editor.getRect(&rect));
    EXPECT_EQ(rect->right, 60);
    EXPECT_EQ(rect->bottom, 50);
    editor.idle(); // closed: nothing to do
    int parent = 0;
    editor.open(&parent);
    EXPECT_TRUE(editor.isOpen());
    editor.getFrame()->setBackgroundColor(kWhiteCColor);
    editor.getFrame()->setDirty(true);
    editor.idle();
    EXPECT_EQ(offscreen::pixel(editor.getFrame(), 30, 30), opaque(0xFFFFFF));
    editor.close();
    EXPECT_FALSE(editor.isOpen());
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

TEST(EditorBindingTest, IdleInsideIdleDoesNothing)
{
    TestEditor editor;
    int parent = 0;
    editor.open(&parent);
    auto* view = new ReentrantView(CRect(0, 0, 10, 10));
    editor.getFrame()->addView(view);
    editor.idle();
    EXPECT_EQ(view->draws, 1);
    editor.close();
}

TEST(EditorBindingTest, FrameReportsTheEditorsKnobMode)
{
    TestEditor editor;
    int parent = 0;
    editor.open(&parent);
    editor.setKnobMode(kLinearMode);
    EXPECT_EQ(editor.getFrame()->getKnobMode(), kLinearMode);
    editor.setKnobMode(kCircularMode);
    EXPECT_EQ(editor.getFrame()->getKnobMode(), kCircularMode);
    editor.close();
    CFrame* orphan = makeFrame(5, 5);
    EXPECT_EQ(orphan->getKnobMode(), kCircularMode) << "no editor: circular";
    orphan->close();
}

} // namespace
