/*
 * Exercises the window model without a display: stacking, groups, collapse, activation, handler
 * chains, graphics ports and the calls made to a back end. The fixture builds one WindowSystem and
 * three windows, which are used through raw pointers while the system owns them. Tests change
 * state through those pointers and then compare a whole window list or a log of strings, so an
 * extra or misplaced step shows up as well as a missing one. The last test plugs in a recording
 * back end to see which changes are reported to it.
 */
#include "Window.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qeb::os {
namespace {

using Windows = std::vector<Window*>;

// The standard handler bit matters to the event tests: with it an unanswered content event still
// ends as handled, while host and other are made with 0 and get kEventNotHandledErr.
constexpr WindowAttributes kEditorAttributes =
    kWindowCompositingAttribute | kWindowNoShadowAttribute | kWindowStandardHandlerAttribute;
// These bits make host and editor act as one. Two of the tests clear a single bit to see just that
// behaviour stop.
constexpr WindowGroupAttributes kEditorGroupAttributes = kWindowGroupAttrMoveTogether |
                                                         kWindowGroupAttrLayerTogether |
                                                         kWindowGroupAttrSharedActivation |
                                                         kWindowGroupAttrHideOnCollapse;
constexpr EventType kDrawContent{kEventClassWindow, kEventWindowDrawContent};
constexpr EventType kClickContent{kEventClassWindow, kEventWindowClickContentRgn};

// The combined flags are compared as numbers, so a change in one bit shows here: 0x1E is 0x02 +
// 0x04 + 0x08 + 0x10, four bits for four group attributes.
TEST(WindowConstants, PublishedValues)
{
    EXPECT_EQ(kEditorAttributes, 0x2280000u);
    EXPECT_EQ(kEditorGroupAttributes, 0x1Eu);
    EXPECT_EQ(kEventClassWindow, 0x77696E64u);
    EXPECT_EQ(kSheetWindowClass, 11u);
    EXPECT_EQ(kEventNotHandledErr, -9874);
}

class WindowModelTest : public ::testing::Test
{
protected:
    // Declared before the windows because their initialisers call it, and members are initialised
    // in declaration order.
    WindowSystem system;
    // Rectangles are top, left, bottom, right, so this one is 600 wide and 200 high. Each new
    // window goes in front of the earlier ones, which makes the starting stack other, editor,
    // host.
    Window* host = system.CreateWindow(kDocumentWindowClass, 0, {100, 100, 300, 700});
    Window* editor = system.CreateWindow(kSheetWindowClass, kEditorAttributes, {0, 0, 150, 300});
    Window* other = system.CreateWindow(kDocumentWindowClass, 0, {0, 0, 50, 50});

    // The host window and the editor window in a group of their own, the
    // editor in front of the host, as a wrapper sets them up.
    WindowGroup* JoinEditorToHost()
    {
        WindowGroup* group = system.CreateWindowGroup(0);
        // Host's group has to be read while host is still in its class group. Once host had
        // joined, host->Group() would be the new group itself, and a group cannot be its own
        // parent.
        EXPECT_TRUE(group->SetParent(host->Group()));
        EXPECT_TRUE(editor->SetGroup(group));
        EXPECT_TRUE(host->SetGroup(group));
        editor->BringToFront();
        group->ChangeAttributes(kEditorGroupAttributes, 0);
        // Now that the group layers together, raising the editor takes host past other as well.
        // Tests that call this helper start from the stack editor, host, other.
        editor->BringToFront();
        host->SendBehind(editor);
        // The reference from CreateWindowGroup passes to the caller; the test of opening and
        // closing the editor releases it.
        return group;
    }
};

TEST_F(WindowModelTest, NewWindowsAreHiddenInFrontAndInTheirClassGroup)
{
    EXPECT_FALSE(host->IsVisible());
    EXPECT_EQ(system.WindowsFrontToBack(), (Windows{other, editor, host}));
    EXPECT_EQ(host->Group(), system.ClassGroup(kDocumentWindowClass));
    EXPECT_EQ(other->Group(), host->Group());
    EXPECT_EQ(editor->Group(), system.ClassGroup(kSheetWindowClass));
    EXPECT_TRUE(host->Group()->IsClassGroup());
    EXPECT_EQ(editor->Bounds(), (WindowRect{0, 0, 150, 300}));
    EXPECT_EQ(editor->Attributes(), kEditorAttributes);
    EXPECT_EQ(editor->Class(), kSheetWindowClass);
}

TEST_F(WindowModelTest, VisibilityIsPerWindowEvenInsideAGroup)
{
    JoinEditorToHost();
    host->Show();
    editor->Show();
    host->Hide();
    // Hiding the host leaves the editor to whoever keeps them in step.
    EXPECT_FALSE(host->IsVisible());
    EXPECT_TRUE(editor->IsVisible());
    // Showing host again does not bring the editor back either. Sharing a group ties visibility
    // together only through collapse.
    editor->Hide();
    host->Show();
    EXPECT_FALSE(editor->IsVisible());
}

TEST_F(WindowModelTest, PlacingAWindowMovesOnlyItButMovingTakesTheGroupAlong)
{
    JoinEditorToHost();
    editor->SetBounds({350, 250, 500, 550});
    EXPECT_EQ(host->Bounds(), (WindowRect{100, 100, 300, 700}));

    // Move takes x before y, the reverse of the rectangle's order. Host goes from left 100, top
    // 100 to left 120, top 90, and the same offset of +20 and -10 turns the editor's {350, 250,
    // 500, 550} into {340, 270, 490, 570}.
    host->Move(120, 90); // 20 right, 10 up
    EXPECT_EQ(host->Bounds(), (WindowRect{90, 120, 290, 720}));
    EXPECT_EQ(editor->Bounds(), (WindowRect{340, 270, 490, 570}));
    EXPECT_EQ(other->Bounds(), (WindowRect{0, 0, 50, 50}));

    // With the bit cleared Move acts on the editor alone, and the editor keeps its size of 300 by
    // 150.
    editor->Group()->ChangeAttributes(0, kWindowGroupAttrMoveTogether);
    editor->Move(0, 0);
    EXPECT_EQ(editor->Bounds(), (WindowRect{0, 0, 150, 300}));
    EXPECT_EQ(host->Bounds(), (WindowRect{90, 120, 290, 720}));
}

TEST_F(WindowModelTest, StackingFollowsFrontAndBehindRequests)
{
    // Host and other share a class group, yet other stays behind when host is raised: a class
    // group does not layer its windows together.
    host->BringToFront();
    EXPECT_EQ(system.WindowsFrontToBack(), (Windows{host, other, editor}));
    host->SendBehind(editor);
    EXPECT_EQ(system.WindowsFrontToBack(), (Windows{other, editor, host}));
    // Null stands for the very back of the stack.
    other->SendBehind(nullptr);
    EXPECT_EQ(system.WindowsFrontToBack(), (Windows{editor, host, other}));
    other->SendBehind(other); // no change
    EXPECT_EQ(system.WindowsFrontToBack(), (Windows{editor, host, other}));
}

TEST_F(WindowModelTest, GroupLayersTogetherInItsOwnOrder)
{
    JoinEditorToHost();
    EXPECT_EQ(system.WindowsFrontToBack(), (Windows{editor, host, other}));
    // Other is outside the group, so it passes both windows and leaves their order alone.
    other->BringToFront();
    EXPECT_EQ(system.WindowsFrontToBack(), (Windows{other, editor, host}));
    // Bringing the host forward brings the editor with it, still in front.
    host->BringToFront();
    EXPECT_EQ(system.WindowsFrontToBack(), (Windows{editor, host, other}));
    EXPECT_EQ(editor->Group()->Windows(), (Windows{editor, host}));
}

TEST_F(WindowModelTest, CollapsingHidesTheRestOfTheGroupUntilItExpands)
{
    WindowGroup* group = JoinEditorToHost();
    // This window is never shown, so that expanding has something it must leave hidden. A collapse
    // has to remember which windows it hid, because showing the whole group again would be wrong.
    Window* hiddenBefore = system.CreateWindow(kDocumentWindowClass, 0, {});
    hiddenBefore->SetGroup(group);
    host->Show();
    editor->Show();

    host->Collapse(true);
    EXPECT_TRUE(host->IsCollapsed());
    // The collapsed window itself still counts as visible; only the other windows of the group are
    // hidden.
    EXPECT_TRUE(host->IsVisible());
    EXPECT_FALSE(editor->IsVisible());
    host->Collapse(false);
    EXPECT_TRUE(editor->IsVisible());
    EXPECT_FALSE(hiddenBefore->IsVisible());

    group->ChangeAttributes(0, kWindowGroupAttrHideOnCollapse);
    host->Collapse(true);
    EXPECT_TRUE(editor->IsVisible());
}

TEST_F(WindowModelTest, WindowDisposedWhileCollapseHidItIsNotBroughtBack)
{
    JoinEditorToHost();
    host->Show();
    editor->Show();
    host->Collapse(true);
    // The editor is now among the windows that expanding would show again. Disposal has to take it
    // out of them, or Collapse(false) would work on a dead pointer.
    system.DisposeWindow(editor);
    host->Collapse(false);
    EXPECT_EQ(system.WindowsFrontToBack(), (Windows{host, other}));
}

TEST_F(WindowModelTest, ActivationIsSharedWithinTheGroupButNeverReachesScopeNone)
{
    JoinEditorToHost();
    editor->SetActivationScope(WindowActivationScope::None);
    std::vector<std::string> log;
    // Makes a handler that logs its window's name with + for activated and - for deactivated. It
    // answers not handled so that it observes without ending the chain.
    auto record = [&](const char* name) {
        return [&log, name](EventHandlerCall&, const WindowEvent& e) {
            log.push_back(std::string(name) + (e.type.kind == kEventWindowActivated ? "+" : "-"));
            return kEventNotHandledErr;
        };
    };
    const std::vector<EventType> activation{{kEventClassWindow, kEventWindowActivated},
                                            {kEventClassWindow, kEventWindowDeactivated}};
    host->InstallEventHandler(activation, record("host"));
    other->InstallEventHandler(activation, record("other"));

    other->Activate();
    EXPECT_EQ(system.ActiveWindows(), (Windows{other}));
    // Scope None turns this request into nothing, although the editor's group shares activation.
    editor->Activate();
    EXPECT_EQ(system.ActiveWindows(), (Windows{other}));
    host->Activate();
    EXPECT_EQ(system.ActiveWindows(), (Windows{host}));
    EXPECT_FALSE(editor->IsActive());
    // The new window hears of its activation before the old one hears of its loss. The editor's
    // ignored request left no entry between other+ and host+.
    EXPECT_EQ(log, (std::vector<std::string>{"other+", "host+", "other-"}));

    editor->SetActivationScope(WindowActivationScope::All);
    // With scope All the editor follows host through the shared activation bit, and the list has
    // it first, as in the stack.
    host->Activate();
    EXPECT_EQ(system.ActiveWindows(), (Windows{editor, host}));
}

TEST_F(WindowModelTest, GroupParentsMayNotFormACycle)
{
    WindowGroup* a = system.CreateWindowGroup(0);
    WindowGroup* b = system.CreateWindowGroup(0);
    EXPECT_TRUE(b->SetParent(a));
    // Since a is already b's parent, this would close the loop a, b, a. A group as its own parent
    // is the shortest such loop. Both are refused and leave a's parent null.
    EXPECT_FALSE(a->SetParent(b));
    EXPECT_FALSE(a->SetParent(a));
    EXPECT_EQ(a->Parent(), nullptr);
    EXPECT_FALSE(editor->SetGroup(nullptr));
    // Groups belong to one system: one from elsewhere is refused both as a window's group and as a
    // parent.
    WindowSystem elsewhere;
    EXPECT_FALSE(editor->SetGroup(elsewhere.CreateWindowGroup(0)));
    EXPECT_FALSE(a->SetParent(elsewhere.CreateWindowGroup(0)));
    system.ReleaseWindowGroup(b);
    system.ReleaseWindowGroup(a);
}

TEST_F(WindowModelTest, GroupLivesWhileReferencedOrInUse)
{
    // Counted after the fixture has made its windows, so their class groups are part of the base
    // and the two new groups are the whole difference.
    const std::size_t base = system.GroupCount();
    WindowGroup* parent = system.CreateWindowGroup(0);
    WindowGroup* group = system.CreateWindowGroup(0);
    group->SetParent(parent);
    editor->SetGroup(group);
    system.ReleaseWindowGroup(parent); // held by its child
    system.ReleaseWindowGroup(group);  // held by its window
    EXPECT_EQ(system.GroupCount(), base + 2);
    // Taking the last window out ends group, which in turn lets go of parent, so the count drops
    // from base + 2 to base in one step. Neither pointer may be used after this.
    editor->SetGroup(system.ClassGroup(kSheetWindowClass));
    EXPECT_EQ(system.GroupCount(), base);

    // A class group is never released.
    WindowGroup* classGroup = system.ClassGroup(kDocumentWindowClass);
    // Host and other are the windows of this class group. After a release and the loss of both,
    // the system must still give the same pointer.
    system.ReleaseWindowGroup(classGroup);
    system.DisposeWindow(host);
    system.DisposeWindow(other);
    EXPECT_EQ(system.ClassGroup(kDocumentWindowClass), classGroup);
}

TEST_F(WindowModelTest, EditorWindowOpenAndCloseLeaveTheSystemAsItWas)
{
    const std::size_t groups = system.GroupCount();
    WindowGroup* hostClassGroup = host->Group();
    WindowGroup* group = JoinEditorToHost();
    EXPECT_EQ(group->Parent(), hostClassGroup);
    EXPECT_EQ(group->Attributes(), 0x1Eu);
    EXPECT_EQ(host->Group(), group);

    // Close: the host goes back to the group's parent, the group goes with
    // its last reference and its last window.
    host->SetGroup(group->Parent());
    // The editor is still in the group, so this release does not end it; disposing of the editor
    // does. The group's parent had to be read before that point.
    system.ReleaseWindowGroup(group);
    system.DisposeWindow(editor);
    EXPECT_EQ(host->Group(), hostClassGroup);
    EXPECT_EQ(system.GroupCount(), groups);
    EXPECT_FALSE(system.Owns(editor));
    // Host keeps the place in front of other that layering with the group gave it.
    EXPECT_EQ(system.WindowsFrontToBack(), (Windows{host, other}));
}

// Records the chain's order into a log shared by a test's handlers.
EventHandler Logging(std::vector<std::string>& log, std::string name, EventStatus answer, bool callNext = false)
{
    // Returns the fixed answer whatever the next handler said. With callNext set, the name is
    // logged first, then whatever the rest of the chain logs, then its result.
    return [&log, name, answer, callNext](EventHandlerCall& next, const WindowEvent& event) {
        log.push_back(name);
        if (callNext)
            log.push_back(name + " got " + std::to_string(next.CallNext(event)));
        return answer;
    };
}

TEST_F(WindowModelTest, HandlersRunNewestFirstUntilOneHandlesTheEvent)
{
    std::vector<std::string> log;
    other->InstallEventHandler({kDrawContent}, Logging(log, "old", kEventHandled));
    other->InstallEventHandler({kDrawContent, kClickContent}, Logging(log, "new", kEventNotHandledErr));
    other->InstallEventHandler({kClickContent}, Logging(log, "click", kEventNotHandledErr));

    EXPECT_EQ(other->SendEvent({kDrawContent}), kEventHandled);
    // The click handler is the newest but did not ask for draw events, so the draw chain is new,
    // then old. For the same reason old is missing from the click chain.
    EXPECT_EQ(log, (std::vector<std::string>{"new", "old"}));
    log.clear();
    EXPECT_EQ(other->SendEvent({kClickContent}), kEventNotHandledErr);
    EXPECT_EQ(log, (std::vector<std::string>{"click", "new"}));
}

TEST_F(WindowModelTest, CallingTheNextHandlerRunsTheRestOfTheChainOnce)
{
    std::vector<std::string> log;
    editor->InstallEventHandler({kDrawContent, kClickContent}, Logging(log, "plug-in", kEventNotHandledErr));
    editor->InstallEventHandler({kDrawContent, kClickContent},
                                [&](EventHandlerCall& next, const WindowEvent& event) {
                                    // The argument is worked out before push_back runs, so plug-in
                                    // logs first and this entry follows. The chain below ends at
                                    // the standard handler, whose kEventHandled prints as 0.
                                    log.push_back("wrapper got " + std::to_string(next.CallNext(event)));
                                    // The rest of the chain has had its turn, so a second call
                                    // runs nothing and gets kEventNotHandledErr.
                                    log.push_back("again " + std::to_string(next.CallNext(event)));
                                    return kEventNotHandledErr;
                                });
    // The plug-in's handler passes on, the standard handler draws.
    EXPECT_EQ(editor->SendEvent({kDrawContent}), kEventNotHandledErr);
    // SendEvent returns the wrapper's own answer, not the 0 it was given. The single plug-in entry
    // shows that a not handled answer does not run the chain again after CallNext has done so.
    EXPECT_EQ(log, (std::vector<std::string>{"plug-in", "wrapper got 0", "again -9874"}));

    // Without the standard handler nothing handles it.
    log.clear();
    other->InstallEventHandler({kDrawContent}, Logging(log, "only", kEventNotHandledErr, true));
    EXPECT_EQ(other->SendEvent({kDrawContent}), kEventNotHandledErr);
    EXPECT_EQ(log, (std::vector<std::string>{"only", "only got -9874"}));
}

TEST_F(WindowModelTest, StandardHandlerAnswersOnlyContentEvents)
{
    EXPECT_EQ(editor->SendEvent({kDrawContent}), kEventHandled);
    EXPECT_EQ(editor->SendEvent({kClickContent}), kEventHandled);
    // Even with the standard handler, activation and events of another class go unanswered. Host
    // lacks that handler and leaves a draw unhandled too.
    EXPECT_EQ(editor->SendEvent({{kEventClassWindow, kEventWindowActivated}}), kEventNotHandledErr);
    EXPECT_EQ(editor->SendEvent({{EventClassCode("mous"), 1}}), kEventNotHandledErr);
    EXPECT_EQ(host->SendEvent({kDrawContent}), kEventNotHandledErr);
}

TEST_F(WindowModelTest, HandlersRemovedDuringADispatchAreSkipped)
{
    std::vector<std::string> log;
    EventHandlerId older = other->InstallEventHandler({kDrawContent}, Logging(log, "older", kEventHandled));
    // The id is known only once InstallEventHandler has returned, so the handler captures self by
    // reference and reads it when it runs.
    EventHandlerId self = 0;
    self = other->InstallEventHandler({kDrawContent}, [&](EventHandlerCall&, const WindowEvent&) {
        log.push_back("self");
        EXPECT_TRUE(other->RemoveEventHandler(self));
        // Older is next in the chain that is running now. It must be skipped although this handler
        // answers not handled; otherwise it would log and turn the result into kEventHandled.
        EXPECT_TRUE(other->RemoveEventHandler(older));
        return kEventNotHandledErr;
    });
    EXPECT_EQ(other->SendEvent({kDrawContent}), kEventNotHandledErr);
    // No handler is left for the second event, so the log keeps its one entry.
    EXPECT_EQ(other->SendEvent({kDrawContent}), kEventNotHandledErr);
    EXPECT_EQ(log, (std::vector<std::string>{"self"}));
    EXPECT_FALSE(other->RemoveEventHandler(self));
}

TEST_F(WindowModelTest, WindowDisposedInsideItsOwnHandlerEndsTheDispatchSafely)
{
    std::vector<std::string> log;
    editor->InstallEventHandler({kClickContent}, Logging(log, "below", kEventHandled));
    editor->InstallEventHandler({kClickContent}, [&](EventHandlerCall& next, const WindowEvent& event) {
        // The window goes away while its SendEvent is still running. CallNext must then reach
        // neither below nor the standard handler, since either would answer 0 instead of -9874.
        system.DisposeWindow(event.window);
        log.push_back("disposed, next got " + std::to_string(next.CallNext(event)));
        return kEventNotHandledErr;
    });
    // The event's window is passed as null, yet the handler disposes of the editor through
    // event.window: SendEvent fills it in.
    EXPECT_EQ(editor->SendEvent({kClickContent, nullptr, 3, 4}), kEventNotHandledErr);
    EXPECT_EQ(log, (std::vector<std::string>{"disposed, next got -9874"}));
    EXPECT_FALSE(system.Owns(editor));
    EXPECT_EQ(system.WindowsFrontToBack(), (Windows{other, host}));
}

TEST_F(WindowModelTest, EachWindowHasItsOwnPort)
{
    EXPECT_NE(host->Port(), editor->Port());
    // The current port is not part of this test's WindowSystem, so it is saved here and put back
    // at the end.
    const GraphicsPort saved = GetCurrentPort();
    SetCurrentPort(editor->Port());
    EXPECT_EQ(GetCurrentPort(), editor->Port());
    system.DisposeWindow(editor);
    EXPECT_EQ(GetCurrentPort(), nullptr); // never left pointing at a dead window
    SetCurrentPort(saved);
    // This system was made without a back end, so there is no native window to name.
    EXPECT_EQ(host->NativeHandle(), 0u);
}

// Notes each change as a line of text. Windows are named by their right edge, so one window
// appears as 10 before its bounds change and as 20 after it.
class RecordingBackEnd final : public WindowBackEnd
{
public:
    explicit RecordingBackEnd(std::vector<std::string>& log) : log_(log) {}
    void WindowCreated(Window& w) override { log_.push_back("created " + Name(w)); }
    void WindowDisposing(Window& w) override { log_.push_back("disposing " + Name(w)); }
    void BoundsChanged(Window& w) override { log_.push_back("bounds " + Name(w)); }
    void VisibilityChanged(Window& w) override { log_.push_back((w.IsVisible() ? "shown " : "hidden ") + Name(w)); }
    void GroupChanged(Window& w) override { log_.push_back("group " + Name(w)); }
    void GroupAttributesChanged(WindowGroup& g) override { log_.push_back("group attributes " + std::to_string(g.Attributes())); }
    void StackingChanged(WindowSystem& s) override { log_.push_back("stack " + std::to_string(s.WindowsFrontToBack().size())); }
    // Follows the bounds at the time of the call: a right edge of 10 gives 0x400000 + 0xA =
    // 0x40000A.
    std::uintptr_t NativeHandle(const Window& w) const override { return 0x400000u + w.Bounds().right; }
    void Pump(WindowSystem& s) override
    {
        for (Window* w : s.WindowsFrontToBack())
            w->SendEvent({kDrawContent});
    }

private:
    static std::string Name(const Window& w) { return std::to_string(w.Bounds().right); }
    // Being a reference, this needs a log that outlives the back end; the test declares its log
    // before the system.
    std::vector<std::string>& log_;
};

TEST(WindowBackEnd, HearsEveryChangeAndDeliversEvents)
{
    std::vector<std::string> log;
    WindowSystem system(std::make_unique<RecordingBackEnd>(log));
    Window* w = system.CreateWindow(kDocumentWindowClass, 0, {0, 0, 10, 10});
    EXPECT_EQ(w->NativeHandle(), 0x40000Au);
    w->Show();
    // Repeating Show, SetBounds or ChangeAttributes with nothing new must not reach the back end,
    // so each such pair gives one entry.
    w->Show();
    w->SetBounds({0, 0, 10, 20});
    w->SetBounds({0, 0, 10, 20});
    int draws = 0;
    w->InstallEventHandler({kDrawContent}, [&](EventHandlerCall&, const WindowEvent&) {
        ++draws;
        return kEventHandled;
    });
    system.PumpEvents();
    EXPECT_EQ(draws, 1);
    WindowGroup* group = system.CreateWindowGroup(0);
    w->SetGroup(group);
    group->ChangeAttributes(kWindowGroupAttrMoveTogether, 0);
    group->ChangeAttributes(kWindowGroupAttrMoveTogether, 0);
    system.ReleaseWindowGroup(group);
    w->Hide();
    system.DisposeWindow(w);
    // The entries also show when each call comes: bounds 20 once the new rectangle is in place,
    // disposing 20 while the window can still be read, stack 0 after it has left the list.
    EXPECT_EQ(log, (std::vector<std::string>{"created 10", "stack 1", "shown 10", "bounds 20", "group 20",
                                             "group attributes 2", "hidden 20", "disposing 20", "stack 0"}));
}

} // namespace
} // namespace qeb::os
