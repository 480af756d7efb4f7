// The window model on a real X display: windows appear where the model puts
// them, in its stacking order, and what happens on screen comes back as
// window events. No request of the back end may fail.
#include "../../support/DisplayRun.h"
#include "ScreenShot.h"
#include "X11WindowBackEnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace qeb::os {
namespace {

// Colours are written as 0xRRGGBB; Pixel turns them into the display's own values before they are
// compared with the screen.
constexpr std::uint32_t kBlue = 0x3366CC;
constexpr std::uint32_t kRed = 0xCC3322;
constexpr std::uint32_t kGreen = 0x22AA44;

// Runs the model on a real X back end and looks at the result through shot, a second connection.
// The server keeps no order between two connections, so tests call screen->Sync() before they read
// the screen, to have the back end's requests carried out first.
class X11BackEndTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        auto backEnd = X11WindowBackEnd::Connect();
        QEB_NEED_X_DISPLAY(backEnd && shot.IsOpen());
        // Ownership moves to the system on the next line; this pointer stays usable as long as
        // system lives.
        screen = backEnd.get();
        system = std::make_unique<WindowSystem>(std::move(backEnd));
    }

    void TearDown() override
    {
        // gtest calls TearDown even when SetUp ended early, and screen is still null then.
        if (!screen)
            return;
        // X reports a failed request some time after the call. The round trip brings in errors
        // still on the way, so the count covers the whole test.
        screen->Sync();
        EXPECT_EQ(screen->ErrorCount(), 0);
    }

    Window* Make(WindowClass windowClass, const WindowRect& bounds, std::uint32_t colour)
    {
        Window* window = system->CreateWindow(windowClass, 0, bounds);
        screen->SetBackground(*window, colour);
        return window;
    }

    std::uint32_t Pixel(std::uint32_t rgb) { return screen->PixelOf(rgb); }

    xcb_window_t Id(const Window* window) const { return static_cast<xcb_window_t>(window->NativeHandle()); }

    void ExpectGeometry(const Window* window, int x, int y, int width, int height) const
    {
        const auto geometry = shot.WindowGeometry(Id(window));
        // ASSERT leaves this helper before an empty geometry is read, but the calling test goes
        // on.
        ASSERT_TRUE(geometry);
        EXPECT_EQ(geometry->x, x);
        EXPECT_EQ(geometry->y, y);
        EXPECT_EQ(geometry->width, width);
        EXPECT_EQ(geometry->height, height);
    }

    testing::ScreenShot shot;
    X11WindowBackEnd* screen = nullptr;
    std::unique_ptr<WindowSystem> system;
};

TEST_F(X11BackEndTest, AShownWindowCoversItsBoundsInItsColourAndGoesWhenHidden)
{
    Window* window = Make(kDocumentWindowClass, {100, 50, 200, 250}, kBlue);
    window->Show();
    screen->Sync();
    // Top 100, left 50, bottom 200 and right 250 cover x 50 to 249 and y 100 to 199. The points at
    // x 250 and y 200 are the first ones outside, since right and bottom are not part of the
    // window.
    EXPECT_EQ(shot.Pixel(60, 110), Pixel(kBlue));
    EXPECT_EQ(shot.Pixel(249, 199), Pixel(kBlue)); // the last pixel inside
    EXPECT_NE(shot.Pixel(250, 150), Pixel(kBlue));
    EXPECT_NE(shot.Pixel(150, 200), Pixel(kBlue));
    window->Hide();
    screen->Sync();
    EXPECT_NE(shot.Pixel(60, 110), Pixel(kBlue));
}

TEST_F(X11BackEndTest, TheNativeHandleIsATopLevelXWindowThatFollowsTheBounds)
{
    Window* window = Make(kDocumentWindowClass, {100, 50, 200, 250}, kBlue);
    screen->Sync();
    ExpectGeometry(window, 50, 100, 200, 100);
    window->SetBounds({10, 20, 40, 60});
    screen->Sync();
    // {10, 20, 40, 60} means x 20, y 10, a width of 60 - 20 = 40 and a height of 40 - 10 = 30.
    ExpectGeometry(window, 20, 10, 40, 30);

    // Read before disposal, because the window cannot be asked for its handle afterwards.
    const xcb_window_t id = Id(window);
    system->DisposeWindow(window);
    screen->Sync();
    EXPECT_FALSE(shot.WindowGeometry(id));
}

TEST_F(X11BackEndTest, AWindowOfNoSizeStillGetsAnXWindow)
{
    Window* window = Make(kSheetWindowClass, {5, 5, 5, 5}, kBlue);
    window->Show();
    screen->Sync();
    const auto geometry = shot.WindowGeometry(Id(window));
    ASSERT_TRUE(geometry);
    // X refuses a window of zero width or height, so the empty rectangle gets a size of 1. A
    // refused request would also be counted in TearDown.
    EXPECT_EQ(geometry->width, 1);
}

TEST_F(X11BackEndTest, TheModelsFrontWindowIsOnTop)
{
    Window* back = Make(kDocumentWindowClass, {0, 0, 100, 100}, kRed);
    Window* front = Make(kDocumentWindowClass, {50, 50, 150, 150}, kGreen);
    back->Show();
    front->Show();
    screen->Sync();
    // The windows overlap from 50 to 99 in both directions, so the colour at (75, 75) tells which
    // one is on top.
    EXPECT_EQ(shot.Pixel(75, 75), Pixel(kGreen));
    back->BringToFront();
    screen->Sync();
    EXPECT_EQ(shot.Pixel(75, 75), Pixel(kRed));
    back->SendBehind(front);
    screen->Sync();
    EXPECT_EQ(shot.Pixel(75, 75), Pixel(kGreen));
}

TEST_F(X11BackEndTest, ASheetGroupedWithAWindowIsTransientForIt)
{
    Window* host = Make(kDocumentWindowClass, {0, 0, 100, 200}, kBlue);
    Window* sheet = Make(kSheetWindowClass, {50, 0, 100, 200}, kGreen);
    // The group has no attributes, so the transient hint has to come from the grouping itself.
    WindowGroup* group = system->CreateWindowGroup(0);
    group->SetParent(host->Group());
    sheet->SetGroup(group);
    host->SetGroup(group);
    screen->Sync();
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        shot.Connection(),
        xcb_get_property(shot.Connection(), 0, Id(sheet), XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1), nullptr);
    ASSERT_NE(reply, nullptr);
    // One window id takes 32 bits, hence 4 bytes; a property that was not set would give 0.
    ASSERT_EQ(xcb_get_property_value_length(reply), 4);
    xcb_window_t owner = 0;
    std::memcpy(&owner, xcb_get_property_value(reply), sizeof owner);
    std::free(reply);
    EXPECT_EQ(owner, Id(host));
    system->ReleaseWindowGroup(group);
}

TEST_F(X11BackEndTest, CloseRequestsAndClicksComeBackAsWindowEvents)
{
    Window* window = Make(kDocumentWindowClass, {0, 0, 100, 100}, kBlue);
    window->Show();
    std::vector<WindowEvent> seen;
    window->InstallEventHandler({{kEventClassWindow, kEventWindowClose}, {kEventClassWindow, kEventWindowClickContentRgn}},
                                [&](EventHandlerCall&, const WindowEvent& event) {
                                    seen.push_back(event);
                                    return kEventHandled;
                                });
    screen->Sync();

    shot.RequestClose(Id(window));
    xcb_button_press_event_t press {};
    press.response_type = XCB_BUTTON_PRESS;
    press.detail = 1;
    press.event = Id(window);
    press.root = shot.Root();
    press.event_x = 12;
    press.event_y = 34;
    press.same_screen = 1;
    // The server passes this on to clients that selected button presses on the window, so the test
    // also shows that the back end did.
    xcb_send_event(shot.Connection(), 0, Id(window), XCB_EVENT_MASK_BUTTON_PRESS, reinterpret_cast<const char*>(&press));
    // The order matters: this round trip makes sure the server has dealt with both sent events,
    // the next one brings them in on the back end's connection, and PumpEvents then delivers them.
    shot.Sync();

    screen->Sync();
    system->PumpEvents();
    // Both events were sent on one connection and so arrive in that order. ASSERT keeps the
    // indexing below within the vector.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].type.kind, kEventWindowClose);
    EXPECT_EQ(seen[1].type.kind, kEventWindowClickContentRgn);
    EXPECT_EQ(seen[1].x, 12);
    EXPECT_EQ(seen[1].y, 34);
    EXPECT_EQ(seen[1].window, window);
}

TEST_F(X11BackEndTest, AWindowDisposedByItsOwnHandlerTakesNoFurtherEvents)
{
    Window* window = Make(kDocumentWindowClass, {0, 0, 100, 100}, kBlue);
    int draws = 0;
    window->InstallEventHandler({{kEventClassWindow, kEventWindowDrawContent}},
                                [&](EventHandlerCall&, const WindowEvent& event) {
                                    ++draws;
                                    system->DisposeWindow(event.window);
                                    return kEventHandled;
                                });
    window->Show(); // the server answers with an exposure
    screen->Sync();
    system->PumpEvents();
    // A second round picks up whatever was still on its way to the disposed window. None of it may
    // reach the handler, so draws stays at 1.
    screen->Sync();
    system->PumpEvents();
    EXPECT_EQ(draws, 1);
    EXPECT_TRUE(system->WindowsFrontToBack().empty());
}

} // namespace
} // namespace qeb::os
