// The hosted plug-in's editor in a window of its own beside the host window,
// on the headless window model: size, placement, grouping, visibility, and
// the order of the editor requests the plug-in sees.
#include "CPluginWrapper.h"
#include "DAE.h"
#include "EditorWindow.h"
#include "ErrorSink.h"
#include "WrapperTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

using qeb::os::Window;
using qeb::os::WindowRect;
using qeb::os::WindowSystem;
using wrappertest::MockVst;
using wrappertest::TempBundle;
using Opcodes = std::vector<int32_t>;

constexpr qeb::os::EventType kDrawContent {qeb::os::kEventClassWindow, qeb::os::kEventWindowDrawContent};

// ---- the rules on their own ------------------------------------------------------

struct PlacementCase
{
    const char* what;
    WindowRect host;
    int width;
    int height;
    bool audioSuite;
    WindowRect expected;
};

// A case prints as its own words, so that the test names read as them.
void PrintTo(const PlacementCase& c, std::ostream* out)
{
    *out << c.what;
}

class PlacementTest : public ::testing::TestWithParam<PlacementCase>
{
};

TEST_P(PlacementTest, PlacesTheEditorAgainstTheHostWindow)
{
    const PlacementCase& c = GetParam();
    EXPECT_EQ(PlaceEditorWindow(c.host, c.width, c.height, c.audioSuite), c.expected) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Rules, PlacementTest,
    ::testing::Values(
        PlacementCase {"lower than the host: over its lower part", {300, 0, 500, 600}, 300, 150, false,
                       {350, 150, 500, 450}},
        PlacementCase {"offline: 32 pixels higher", {300, 0, 500, 600}, 300, 150, true, {318, 150, 468, 450}},
        PlacementCase {"as high as the host: below it", {300, 0, 500, 600}, 300, 200, false, {502, 150, 702, 450}},
        PlacementCase {"offline and higher: below it, not lifted", {300, 0, 500, 600}, 300, 250, true,
                       {502, 150, 752, 450}},
        PlacementCase {"narrower: centred", {0, 100, 200, 700}, 300, 100, false, {100, 250, 200, 550}},
        PlacementCase {"wider: left-aligned", {0, 100, 200, 700}, 700, 100, false, {100, 100, 200, 800}},
        PlacementCase {"as wide: left-aligned", {0, 100, 200, 700}, 600, 100, false, {100, 100, 200, 700}},
        PlacementCase {"odd difference truncates", {0, 0, 200, 301}, 100, 100, false, {100, 100, 200, 200}}));

TEST(DefaultEditorRect, IsSixtyHighForEverySixParametersBegun)
{
    const std::pair<long, int> table[] = {{0, 60}, {1, 60}, {6, 60}, {7, 120}, {12, 120}, {13, 180}, {28, 300}};
    for (const auto& [params, height] : table) {
        const ERect rect = DefaultEditorRect(params);
        EXPECT_EQ(rect.top, 0);
        EXPECT_EQ(rect.left, 0);
        EXPECT_EQ(rect.bottom, height) << params << " parameters";
        EXPECT_EQ(rect.right, 480);
    }
    EXPECT_EQ(DefaultEditorRect(1L << 30).bottom, 32767); // no wrap into a negative height
}

// ---- the loader's editor operations ------------------------------------------------

class EditorWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wrappertest::SetProductRow(0);
        SetPlugInBundleFolder(bundle.Folder().string());
        bundle.PlaceHosted(QEB_MOCK_VST);
        loop.MakeCurrent();
        host->Show();
    }
    void TearDown() override { SetPlugInBundleFolder(""); }

    std::unique_ptr<CPluginWrapper> Load()
    {
        auto wrapper = std::make_unique<CPluginWrapper>(nullptr);
        wrapper->LoadPlugin(BuildProduct().hostedFileName);
        mock->calls.clear();
        return wrapper;
    }

    // The editor-request opcodes the plug-in received, in order.
    Opcodes EditorCalls() const
    {
        Opcodes list;
        for (int32_t opcode : mock->DispatchOpcodes())
            if (opcode == effEditGetRect || opcode == effEditOpen || opcode == effEditClose ||
                opcode == effEditIdle)
                list.push_back(opcode);
        return list;
    }

    void Tick()
    {
        clock->Advance(0.1);
        loop.Pump();
    }

    MockVst mock;
    TempBundle bundle {"Qeb Clampwell2"};
    std::shared_ptr<qeb::os::FakeClock> clock = std::make_shared<qeb::os::FakeClock>();
    qeb::os::RunLoop loop {clock};
    WindowSystem system;
    Window* host = system.CreateWindow(qeb::os::kDocumentWindowClass, 0, {300, 0, 500, 600});
};

TEST_F(EditorWindowTest, OpensASheetGroupedWithTheHostWindowInFrontOfIt)
{
    mock->flags |= effFlagsHasEditor;
    auto wrapper = Load();
    qeb::os::WindowGroup* hostGroup = host->Group();
    wrapper->OpenEditor(host);

    Window* editor = wrapper->GetEditorWindow();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Class(), qeb::os::kSheetWindowClass);
    EXPECT_EQ(editor->Attributes(), 0x2280000u);
    EXPECT_EQ(editor->ActivationScope(), qeb::os::WindowActivationScope::None);
    EXPECT_EQ(editor->Bounds(), (WindowRect {350, 150, 500, 450}));
    EXPECT_TRUE(editor->IsVisible());
    EXPECT_EQ(editor->Group(), host->Group());
    EXPECT_EQ(editor->Group()->Attributes(), 0x1Eu);
    EXPECT_EQ(editor->Group()->Parent(), hostGroup);
    EXPECT_EQ(system.WindowsFrontToBack(), (std::vector<Window*> {editor, host}));
    EXPECT_EQ(mock->editOpenPtr, static_cast<intptr_t>(editor->NativeHandle()));

    // Moving the host window takes the editor along.
    host->Move(10, 320);
    EXPECT_EQ(editor->Bounds(), (WindowRect {370, 160, 520, 460}));

    wrapper->CloseEditor();
    EXPECT_EQ(wrapper->GetEditorWindow(), nullptr);
    EXPECT_EQ(system.WindowsFrontToBack(), (std::vector<Window*> {host}));
    EXPECT_EQ(host->Group(), hostGroup);
}

TEST_F(EditorWindowTest, RequestsComeInOrderAndCloseTwiceClosesOnce)
{
    mock->flags |= effFlagsHasEditor;
    auto wrapper = Load();
    system.ClassGroup(qeb::os::kSheetWindowClass); // where new sheets start, for good
    const size_t groups = system.GroupCount();
    wrapper->EditorIdle(); // closed: nothing
    wrapper->OpenEditor(host);
    wrapper->EditorIdle();
    wrapper->EditorIdle();
    wrapper->CloseEditor();
    wrapper->CloseEditor();
    EXPECT_EQ(EditorCalls(), (Opcodes {effEditGetRect, effEditOpen, effEditIdle, effEditIdle, effEditClose}));
    EXPECT_EQ(system.GroupCount(), groups);
}

TEST_F(EditorWindowTest, APluginWithoutAnEditorGetsAnEmptyWindowOfTheDefaultSize)
{
    mock->numParams = 28;
    auto wrapper = Load();
    wrapper->OpenEditor(host);
    ASSERT_NE(wrapper->GetEditorWindow(), nullptr);
    EXPECT_EQ(wrapper->GetEditorWindow()->Bounds().Width(), 480);
    EXPECT_EQ(wrapper->GetEditorWindow()->Bounds().Height(), 300);
    EXPECT_EQ(wrapper->GetEditorWindow()->Bounds().top, 502); // higher than the host: below it
    wrapper->EditorIdle();
    wrapper->CloseEditor();
    EXPECT_EQ(EditorCalls(), (Opcodes {effEditIdle, effEditClose}));
}

TEST_F(EditorWindowTest, TheSizeIsTheRectanglesWidthAndHeightOrTheDefault)
{
    struct Case
    {
        const char* what;
        ERect rect;
        bool answered;
        int32_t params;
        long width;
        long height;
    };
    const Case cases[] = {
        {"the rectangle's width and height", {10, 20, 160, 320}, true, 3, 300, 150},
        {"no rectangle: the default size", {}, false, 13, 480, 180},
        {"an empty rectangle: the default size", {0, 0, 0, 0}, true, 7, 480, 120},
    };
    mock->flags |= effFlagsHasEditor;
    for (const Case& c : cases) {
        mock->editorRect = c.rect;
        mock->answerRect = c.answered;
        mock->numParams = c.params;
        auto wrapper = Load();
        long width = 0, height = 0;
        wrapper->GetEditorSize(&width, &height);
        EXPECT_EQ(width, c.width) << c.what;
        EXPECT_EQ(height, c.height) << c.what;
        wrapper->OpenEditor(host);
        ASSERT_NE(wrapper->GetEditorWindow(), nullptr);
        EXPECT_EQ(wrapper->GetEditorWindow()->Bounds().Width(), c.width) << c.what;
        EXPECT_EQ(wrapper->GetEditorWindow()->Bounds().Height(), c.height) << c.what;
        EXPECT_EQ(EditorCalls(), (Opcodes {effEditGetRect, effEditGetRect, effEditOpen})) << c.what;
    }
}

TEST_F(EditorWindowTest, VisibilityFollowsTheHostWindowWithinOneTick)
{
    auto wrapper = Load();
    wrapper->OpenEditor(host);
    Window* editor = wrapper->GetEditorWindow();
    host->Hide();
    EXPECT_TRUE(editor->IsVisible());
    Tick();
    EXPECT_FALSE(editor->IsVisible());
    host->Show();
    Tick();
    EXPECT_TRUE(editor->IsVisible());
    wrapper->CloseEditor();
    host->Hide();
    Tick(); // nothing left to follow
    EXPECT_EQ(system.WindowsFrontToBack().size(), 1u);
}

TEST_F(EditorWindowTest, AnotherHostWindowClosesTheEditorAndOpensItAgainstThatOne)
{
    mock->flags |= effFlagsHasEditor;
    auto wrapper = Load();
    Window* second = system.CreateWindow(qeb::os::kDocumentWindowClass, 0, {0, 1000, 100, 1300});
    qeb::os::WindowGroup* firstGroup = host->Group();
    wrapper->OpenEditor(host);
    wrapper->OpenEditor(host); // the same window: nothing to do
    EXPECT_EQ(EditorCalls(), (Opcodes {effEditGetRect, effEditOpen}));
    wrapper->OpenEditor(second);
    EXPECT_EQ(EditorCalls(), (Opcodes {effEditGetRect, effEditOpen, effEditClose, effEditGetRect, effEditOpen}));
    Window* editor = wrapper->GetEditorWindow();
    EXPECT_EQ(editor->Bounds(), (WindowRect {102, 1000, 252, 1300}));
    EXPECT_EQ(editor->Group(), second->Group());
    EXPECT_EQ(host->Group(), firstGroup);
    EXPECT_EQ(system.WindowsFrontToBack().size(), 3u);
}

TEST_F(EditorWindowTest, APortWithoutAWindowClosesTheEditorAndOpensNone)
{
    mock->flags |= effFlagsHasEditor;
    auto wrapper = Load();
    wrapper->OpenEditor(host);
    wrapper->OpenEditor(nullptr);
    EXPECT_EQ(wrapper->GetEditorWindow(), nullptr);
    EXPECT_EQ(EditorCalls(), (Opcodes {effEditGetRect, effEditOpen, effEditClose}));
    EXPECT_EQ(system.WindowsFrontToBack().size(), 1u);
    Tick();
}

TEST_F(EditorWindowTest, WithoutAnEffectOpeningOnlyKeepsTheHostWindow)
{
    bundle.RemoveResources();
    auto wrapper = std::make_unique<CPluginWrapper>(nullptr);
    {
        qeb::os::StandardErrorCapture quiet;
        wrapper->LoadPlugin(BuildProduct().hostedFileName);
    }
    wrapper->OpenEditor(host);
    EXPECT_EQ(wrapper->GetEditorWindow(), nullptr);
    EXPECT_EQ(system.WindowsFrontToBack().size(), 1u);
    long width = 7, height = 7;
    wrapper->GetEditorSize(&width, &height);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    wrapper->CloseEditor();
    Tick();
}

TEST_F(EditorWindowTest, UnloadingClosesTheEditorBeforeThePlugin)
{
    mock->flags |= effFlagsHasEditor;
    auto wrapper = Load();
    wrapper->OpenEditor(host);
    wrapper->UnloadPlugin();
    const Opcodes calls = mock->DispatchOpcodes();
    const auto close = std::find(calls.begin(), calls.end(), effEditClose);
    ASSERT_NE(close, calls.end());
    EXPECT_NE(std::find(close, calls.end(), effClose), calls.end());
    EXPECT_EQ(system.WindowsFrontToBack().size(), 1u);
}

TEST_F(EditorWindowTest, TheEditorPortIsCurrentWhileDrawingAndTheEventsGoOnUnhandled)
{
    auto wrapper = Load();
    wrapper->OpenEditor(host);
    Window* editor = wrapper->GetEditorWindow();
    qeb::os::SetCurrentPort(nullptr);
    wrapper->SetEditorPort();
    EXPECT_EQ(qeb::os::GetCurrentPort(), editor->Port());
    EXPECT_EQ(editor->SendEvent({kDrawContent}), qeb::os::kEventNotHandledErr);
    wrapper->CloseEditor();
    EXPECT_EQ(qeb::os::GetCurrentPort(), nullptr);
}

TEST(HandleWindowEvent, AnswersOneForDrawingAndActivation)
{
    CPluginWrapper wrapper(nullptr);
    const std::pair<qeb::os::EventType, long> table[] = {
        {{qeb::os::kEventClassWindow, qeb::os::kEventWindowDrawContent}, 1},
        {{qeb::os::kEventClassWindow, qeb::os::kEventWindowActivated}, 1},
        {{qeb::os::kEventClassWindow, qeb::os::kEventWindowDeactivated}, 0},
        {{qeb::os::kEventClassWindow, qeb::os::kEventWindowClickContentRgn}, 0},
        {{qeb::os::EventClassCode("mous"), qeb::os::kEventWindowDrawContent}, 0},
    };
    for (const auto& [type, answer] : table) {
        const qeb::os::WindowEvent event {type};
        EXPECT_EQ(wrapper.HandleWindowEvent(&event), answer) << type.eventClass << " " << type.kind;
    }
    EXPECT_EQ(wrapper.HandleWindowEvent(nullptr), 0);
}

} // namespace
