#include "../../support/DisplayRun.h"
#include "editor_support.h"
#include "test_support.h"

#include <CButtons.h>
#include <COptionMenu.h>
#include <CTextEdit.h>
#include <X11PlatformFrame.h>

#include <gtest/gtest.h>
#include <xcb/xcb_keysyms.h>
#include <xcb/xtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace VSTGUI;
using namespace testing_support;

namespace {

constexpr uint32_t kPanel = 0x203040, kOff = 0x600000, kOn = 0x00A000, kThird = 0x0000C0;
constexpr xcb_keysym_t kReturn = 0xff0d, kHome = 0xff50, kRight = 0xff53, kControlL = 0xffe3, kAltL = 0xffe9;

void roundTrip(xcb_connection_t* c) { std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr)); }

size_t childCount(xcb_connection_t* c, xcb_window_t window)
{
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr);
    const size_t count = tree ? static_cast<size_t>(xcb_query_tree_children_length(tree)) : 0;
    std::free(tree);
    return count;
}

// Records the buttons of every press and each hover and wheel event.
class ProbeView : public CView
{
public:
    using CView::CView;
    CMouseEventResult onMouseDown(CPoint&, const CButtonState& buttons) override
    {
        presses.push_back(buttons);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    CMouseEventResult onMouseEntered(CPoint&, const CButtonState&) override
    {
        log += "enter ";
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseExited(CPoint&, const CButtonState&) override
    {
        log += "exit ";
        return kMouseEventHandled;
    }
    bool onWheel(const CPoint&, const CMouseWheelAxis& axis, const float& distance, const CButtonState&) override
    {
        log += "wheel" + std::to_string(static_cast<int>(distance)) + (axis == kMouseWheelAxisY ? "y " : "x ");
        return true;
    }
    std::vector<CButtonState> presses;
    std::string log;
};

class X11Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        connection = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection)) {
            xcb_disconnect(connection);
            connection = nullptr;
        }
        QEB_NEED_X_DISPLAY(connection);
        screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        parent = xcb_generate_id(connection);
        const uint32_t black = screen->black_pixel;
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, parent, screen->root, 0, 0, 300, 200, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, &black);
        xcb_map_window(connection, parent);
        roundTrip(connection);
        errorsBefore = X11PlatformFrame::errorCount();
        registerStrip(9301, 90, 20, {kOff, kOn, kThird});
        registerStrip(9302, 90, 20, {kOff, kOn});

        frame = new CFrame(CRect(0, 0, 200, 120), reinterpret_cast<void*>(static_cast<uintptr_t>(parent)), nullptr);
        frame->setBackgroundColor(CColor{0x20, 0x30, 0x40, 255});
        platform = dynamic_cast<X11PlatformFrame*>(frame->getPlatformFrame());
        ASSERT_NE(platform, nullptr);
        pump();
    }
    void TearDown() override
    {
        if (!connection)
            return;
        if (frame)
            frame->close();
        EXPECT_EQ(X11PlatformFrame::errorCount(), errorsBefore) << "the frame's connection saw X errors";
        xcb_generic_error_t* error = xcb_request_check(connection, xcb_destroy_window_checked(connection, parent));
        EXPECT_EQ(error, nullptr);
        std::free(error);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            EXPECT_NE(event->response_type, 0) << "the test's connection saw an X error";
            std::free(event);
        }
        xcb_disconnect(connection);
        unregisterResource(9301);
        unregisterResource(9302);
    }

    // Everything sent so far is handled by the server, delivered, and painted.
    void pump()
    {
        xcb_flush(connection);
        roundTrip(connection);
        platform->sync();
        frame->idle();
        frame->paintDamage();
        roundTrip(platform->getConnection());
    }
    void fake(uint8_t type, uint8_t detail, int x = 0, int y = 0)
    {
        xcb_test_fake_input(connection, type, detail, XCB_CURRENT_TIME, type == XCB_MOTION_NOTIFY ? screen->root : XCB_NONE,
                            static_cast<int16_t>(x), static_cast<int16_t>(y), 0);
    }
    void moveTo(int x, int y) { fake(XCB_MOTION_NOTIFY, 0, x, y); }
    // The key that types a keysym; 0 (and a failure) when there is none.
    xcb_keycode_t keyCode(xcb_keysym_t keysym)
    {
        xcb_key_symbols_t* symbols = xcb_key_symbols_alloc(connection);
        xcb_keycode_t* codes = xcb_key_symbols_get_keycode(symbols, keysym);
        const xcb_keycode_t code = codes ? codes[0] : 0;
        std::free(codes);
        xcb_key_symbols_free(symbols);
        if (code == 0)
            ADD_FAILURE() << "no key for keysym 0x" << std::hex << keysym;
        return code;
    }
    // Presses the keys in turn and lets them go in the reverse order, as a
    // hand plays a modifier and a key.
    void pressKeys(std::initializer_list<xcb_keysym_t> keysyms)
    {
        std::vector<xcb_keycode_t> held;
        for (xcb_keysym_t keysym : keysyms) {
            if (const xcb_keycode_t code = keyCode(keysym)) {
                held.push_back(code);
                fake(XCB_KEY_PRESS, code);
            }
        }
        for (auto code = held.rbegin(); code != held.rend(); ++code)
            fake(XCB_KEY_RELEASE, *code);
    }
    // A window of another program, beside the host's, takes the keyboard focus.
    xcb_window_t focusAnotherWindow()
    {
        const xcb_window_t other = xcb_generate_id(connection);
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, other, screen->root, 250, 150, 20, 20, 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
        xcb_map_window(connection, other);
        roundTrip(connection);
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, other, XCB_CURRENT_TIME);
        pump();
        return other;
    }
    xcb_window_t inputFocus()
    {
        xcb_get_input_focus_reply_t* focus =
            xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
        const xcb_window_t window = focus ? focus->focus : XCB_NONE;
        std::free(focus);
        return window;
    }
    void click(uint8_t button = 1)
    {
        fake(XCB_BUTTON_PRESS, button);
        fake(XCB_BUTTON_RELEASE, button);
    }
    // A text field holding `text`, clicked into with the pointer.
    CTextEdit* clickIntoTextField(const char* text)
    {
        auto* edit = new CTextEdit(CRect(10, 80, 150, 100), &listener, 1000, text);
        frame->addView(edit);
        moveTo(20, 90);
        click();
        pump();
        return edit;
    }
    // 0xRRGGBB of the frame's window as the server shows it.
    uint32_t screenPixel(int x, int y) { return screenPixel(platform->getWindow(), x, y); }
    uint32_t screenPixel(xcb_window_t window, int x, int y)
    {
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, static_cast<int16_t>(x),
                          static_cast<int16_t>(y), 1, 1, ~0u),
            nullptr);
        if (!image)
            return 0xFFFFFFFF;
        const uint8_t* bytes = xcb_get_image_data(image);
        const uint32_t rgb = (uint32_t(bytes[2]) << 16) | (uint32_t(bytes[1]) << 8) | bytes[0];
        std::free(image);
        return rgb;
    }
    // The frame window's pixels in a rectangle, row by row, as the server
    // shows them.
    std::vector<uint32_t> screenPixels(const CRect& area)
    {
        const auto width = static_cast<uint16_t>(area.getWidth()), height = static_cast<uint16_t>(area.getHeight());
        xcb_get_image_reply_t* image = xcb_get_image_reply(
            connection,
            xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, platform->getWindow(),
                          static_cast<int16_t>(area.left), static_cast<int16_t>(area.top), width, height, ~0u),
            nullptr);
        std::vector<uint32_t> pixels;
        if (image && xcb_get_image_data_length(image) >= width * height * 4) {
            const auto* data = reinterpret_cast<const uint32_t*>(xcb_get_image_data(image));
            pixels.assign(data, data + width * height);
        }
        std::free(image);
        return pixels;
    }
    CBitmap* strip(int32_t id = 9301) { return keeper.load(id); }
    // A menu of four entries, the first current, at (180, 100).
    COptionMenu* addMenu()
    {
        auto* menu = new COptionMenu(CRect(180, 100, 190, 110), &listener, 1012, nullptr, nullptr, kCheckStyle);
        for (const char* title : {"Alpha", "Beta", "Gamma", "Delta"})
            menu->addEntry(title);
        menu->setCurrent(0);
        frame->addView(menu);
        return menu;
    }

    xcb_connection_t* connection = nullptr;
    xcb_screen_t* screen = nullptr;
    xcb_window_t parent = 0;
    uint64_t errorsBefore = 0;
    CFrame* frame = nullptr;
    X11PlatformFrame* platform = nullptr;
    RecordingListener listener;
    BitmapKeeper keeper;
};

TEST_F(X11Test, OpensAChildOfTheHostWindowAndShowsTheFrame)
{
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, platform->getWindow()), nullptr);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->parent, parent);
    std::free(tree);
    frame->addView(new COnOffButton(CRect(10, 10, 100, 30), &listener, 1, strip(9302)));
    pump();
    EXPECT_EQ(screenPixel(150, 100), kPanel);
    EXPECT_EQ(screenPixel(50, 20), kOff);
}

TEST_F(X11Test, ClickAndDragMoveAControl)
{
    auto* sw = new CHorizontalSwitch(CRect(10, 50, 100, 70), &listener, 15, 3, 20, 3, strip());
    frame->addView(sw);
    pump();
    moveTo(15, 60);
    fake(XCB_BUTTON_PRESS, 1);
    pump();
    EXPECT_FLOAT_EQ(sw->getValue(), 0.f);
    moveTo(60, 60);
    pump();
    EXPECT_FLOAT_EQ(sw->getValue(), 0.5f);
    moveTo(190, 110); // the implicit grab keeps the moves coming past the control
    pump();
    EXPECT_FLOAT_EQ(sw->getValue(), 1.f);
    fake(XCB_BUTTON_RELEASE, 1);
    pump();
    EXPECT_EQ(listener.reports.size(), 2u);
    EXPECT_EQ(screenPixel(50, 60), kThird);

    auto* button = new COnOffButton(CRect(110, 10, 200, 30), &listener, 2, strip(9302));
    frame->addView(button);
    moveTo(150, 20);
    click();
    pump();
    EXPECT_FLOAT_EQ(button->getValue(), 1.f);
    EXPECT_EQ(screenPixel(150, 20), kOn);
}

TEST_F(X11Test, SecondQuickPressIsADoubleClick)
{
    auto* probe = new ProbeView(CRect(0, 0, 100, 100));
    frame->addView(probe);
    moveTo(20, 20);
    click();
    click();
    click(3);
    pump();
    ASSERT_EQ(probe->presses.size(), 3u);
    EXPECT_EQ(probe->presses[0], kLButton);
    EXPECT_EQ(probe->presses[1], kLButton | kDoubleClick);
    EXPECT_EQ(probe->presses[2], kRButton) << "another button starts afresh";
}

TEST_F(X11Test, WheelAndHover)
{
    auto* probe = new ProbeView(CRect(0, 0, 100, 100));
    frame->addView(probe);
    moveTo(20, 20);
    pump();
    click(4);
    click(5);
    pump();
    moveTo(150, 20);
    pump();
    moveTo(250, 150); // out of the frame's window, into the host's
    pump();
    EXPECT_EQ(probe->log, "enter wheel1y wheel-1y exit ");
}

TEST_F(X11Test, KeysReachTheFocusedTextField)
{
    CTextEdit* edit = clickIntoTextField("");
    ASSERT_TRUE(edit->isEditing());
    for (xcb_keysym_t keysym : {xcb_keysym_t('q'), xcb_keysym_t('e'), kReturn})
        pressKeys({keysym});
    pump();
    EXPECT_FALSE(edit->isEditing());
    EXPECT_STREQ(edit->getText(), "qe");
    EXPECT_EQ(listener.reports.size(), 1u);
}

TEST_F(X11Test, KeysWithCtrlOrAltTypeNothingInTheTextField)
{
    CTextEdit* edit = clickIntoTextField("Current");
    ASSERT_TRUE(edit->isEditing());
    pressKeys({kControlL, 'a'});
    pressKeys({kAltL, 'a'});
    pressKeys({kControlL, kReturn});
    pump();
    EXPECT_TRUE(edit->isEditing()) << "Ctrl+Return does not end the edit";
    // With the modifiers let go, keys type again.
    pressKeys({'x'});
    pressKeys({kReturn});
    pump();
    EXPECT_FALSE(edit->isEditing());
    EXPECT_STREQ(edit->getText(), "Currentx");
    EXPECT_EQ(listener.reports.size(), 1u);
}

// Another window taking the keyboard focus ends the edit as Return does:
// the text committed, the listener told, the caret no longer shown. A grab
// of the keyboard does not.
TEST_F(X11Test, AnotherWindowTakingTheFocusCommitsTheTextField)
{
    CTextEdit* edit = clickIntoTextField("Current");
    ASSERT_TRUE(edit->isEditing());
    pressKeys({kHome});
    pressKeys({kRight});
    pressKeys({'x'});
    pump();
    ASSERT_EQ(edit->getCaretPosition(), 2u);
    const CRect field = edit->getViewSize();
    const std::vector<uint32_t> edited = screenPixels(field);
    // A keyboard grab (a host's menu, say) only lends the keys for a while.
    std::free(xcb_grab_keyboard_reply(
        connection,
        xcb_grab_keyboard(connection, 1, parent, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
    pump();
    EXPECT_TRUE(edit->isEditing()) << "a grab is no loss of the focus";

    const xcb_window_t other = focusAnotherWindow();
    EXPECT_FALSE(edit->isEditing());
    EXPECT_EQ(frame->getFocusView(), nullptr);
    EXPECT_STREQ(edit->getText(), "Cxurrent");
    EXPECT_EQ(listener.reports.size(), 1u);
    // The text stands where it stood; only the caret's column changed.
    const std::vector<uint32_t> committed = screenPixels(field);
    ASSERT_EQ(committed.size(), edited.size());
    ASSERT_FALSE(committed.empty());
    const auto width = static_cast<size_t>(field.getWidth());
    std::vector<size_t> changedColumns;
    for (size_t x = 0; x < width; ++x)
        for (size_t y = 0; y < committed.size() / width; ++y)
            if (committed[y * width + x] != edited[y * width + x]) {
                changedColumns.push_back(x);
                break;
            }
    EXPECT_EQ(changedColumns.size(), 1u);
    xcb_destroy_window(connection, other);
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    roundTrip(connection);
}

// The Return that ends an edit is the field's, press and release: the
// window keeps the keys until Return is let go. When another window takes
// the focus meanwhile, the release goes there, and the next edit takes the
// keys afresh, also those typed with the pointer outside the frame.
TEST_F(X11Test, TheNextEditTakesTheKeysAfterAnotherWindowTookTheFocusWhileReturnWasDown)
{
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, parent, XCB_CURRENT_TIME);
    CTextEdit* edit = clickIntoTextField("Current");
    ASSERT_TRUE(edit->isEditing());
    const xcb_keycode_t returnKey = keyCode(kReturn);
    fake(XCB_KEY_PRESS, returnKey);
    pump();
    ASSERT_FALSE(edit->isEditing());
    EXPECT_EQ(inputFocus(), platform->getWindow()) << "Return is still down";

    const xcb_window_t other = focusAnotherWindow();
    fake(XCB_KEY_RELEASE, returnKey);
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, parent, XCB_CURRENT_TIME);
    pump();

    moveTo(20, 90);
    click();
    pump();
    ASSERT_TRUE(edit->isEditing());
    EXPECT_EQ(inputFocus(), platform->getWindow());
    moveTo(250, 100); // in the host's window, beside the frame
    pressKeys({'x'});
    pressKeys({kReturn});
    pump();
    EXPECT_FALSE(edit->isEditing());
    EXPECT_STREQ(edit->getText(), "Currentx");
    EXPECT_EQ(inputFocus(), parent);
    xcb_destroy_window(connection, other);
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_CURRENT_TIME);
    roundTrip(connection);
}

// Holds the frame's focus from a press on, as a knob does for the arrow keys
// a host passes on, without being edited, and would use every key.
class FocusHolder : public CView
{
public:
    using CView::CView;
    CMouseEventResult onMouseDown(CPoint&, const CButtonState&) override
    {
        getFrame()->setFocusView(this);
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    int32_t onKeyDown(VstKeyCode&) override
    {
        ++keys;
        return 1;
    }
    int keys = 0;
};

// A key event as the host's window got it: press or release, and the key.
using HostKey = std::pair<uint8_t, xcb_keycode_t>;

class X11HostKeysTest : public X11Test
{
protected:
    // The host's window listens for keys and holds the keyboard focus.
    void SetUp() override
    {
        X11Test::SetUp();
        if (!connection || IsSkipped() || HasFatalFailure())
            return;
        const uint32_t keys = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
        xcb_change_window_attributes(connection, parent, XCB_CW_EVENT_MASK, &keys);
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, parent, XCB_CURRENT_TIME);
        holder = new FocusHolder(CRect(0, 0, 100, 60));
        frame->addView(holder);
    }
    void TearDown() override
    {
        if (connection) {
            xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, XCB_INPUT_FOCUS_POINTER_ROOT,
                                XCB_CURRENT_TIME);
            roundTrip(connection);
        }
        X11Test::TearDown();
    }
    // The keys the host's window got so far, in order.
    std::vector<HostKey> hostKeys()
    {
        roundTrip(connection);
        std::vector<HostKey> got;
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
                EXPECT_EQ(key->event, parent);
                got.emplace_back(type, key->detail);
            }
            EXPECT_NE(event->response_type, 0);
            std::free(event);
        }
        return got;
    }
    FocusHolder* holder = nullptr;
};

// Only a view being edited takes the keys from the host: a view that holds
// the frame's focus leaves the X focus and every key to the host's window.
TEST_F(X11HostKeysTest, AFocusedViewThatIsNotEditedLeavesTheKeysToTheHost)
{
    moveTo(20, 20);
    click();
    pump();
    ASSERT_EQ(frame->getFocusView(), holder);
    pressKeys({'q'});
    pump();
    EXPECT_EQ(inputFocus(), parent);
    const xcb_keycode_t q = keyCode('q');
    EXPECT_EQ(hostKeys(), (std::vector<HostKey> {{XCB_KEY_PRESS, q}, {XCB_KEY_RELEASE, q}}));
    EXPECT_EQ(holder->keys, 0);
}

// Also while the Return that ended an edit is still down, and the frame's
// window keeps the keys for its release, a view that is not edited takes no
// key: the host gets it whole, and nothing of the Return.
TEST_F(X11HostKeysTest, AKeyPressedWhileTheReturnThatEndedAnEditIsDownIsTheHosts)
{
    CTextEdit* edit = clickIntoTextField("Current");
    ASSERT_TRUE(edit->isEditing());
    const xcb_keycode_t returnKey = keyCode(kReturn);
    fake(XCB_KEY_PRESS, returnKey);
    moveTo(20, 20);
    click();
    pump();
    ASSERT_FALSE(edit->isEditing());
    ASSERT_EQ(frame->getFocusView(), holder);
    pressKeys({'q'});
    fake(XCB_KEY_RELEASE, returnKey);
    pump();
    const xcb_keycode_t q = keyCode('q');
    EXPECT_EQ(hostKeys(), (std::vector<HostKey> {{XCB_KEY_PRESS, q}, {XCB_KEY_RELEASE, q}}));
    EXPECT_EQ(holder->keys, 0);
    EXPECT_EQ(inputFocus(), parent);
}

struct MenuDriver
{
    X11Test* test;
    xcb_connection_t* connection;
    xcb_screen_t* screen;
    int entry;
    bool overrideRedirect = false;
};

void chooseEntry(xcb_window_t menu, void* context)
{
    auto* driver = static_cast<MenuDriver*>(context);
    xcb_connection_t* c = driver->connection;
    roundTrip(c);
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(c, xcb_get_window_attributes(c, menu), nullptr);
    driver->overrideRedirect = attributes && attributes->override_redirect;
    std::free(attributes);
    xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, menu), nullptr);
    ASSERT_NE(geometry, nullptr);
    const int x = geometry->x + 20;
    const int y = geometry->y + driver->entry * 16 + 8;
    std::free(geometry);
    xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, driver->screen->root, static_cast<int16_t>(x),
                        static_cast<int16_t>(y), 0);
    xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
    roundTrip(c);
}

TEST_F(X11Test, PopUpMenuChoosesInAWindowOfItsOwn)
{
    COptionMenu* menu = addMenu();
    MenuDriver driver{this, connection, screen, 2};
    X11PlatformFrame::setMenuShownHook(chooseEntry, &driver);
    moveTo(185, 105);
    fake(XCB_BUTTON_PRESS, 1);
    pump(); // the menu runs inside this press, below the frame's edge
    X11PlatformFrame::setMenuShownHook(nullptr, nullptr);
    fake(XCB_BUTTON_RELEASE, 1);
    pump();
    EXPECT_TRUE(driver.overrideRedirect);
    EXPECT_EQ(menu->getCurrentIndex(), 2);
    ASSERT_EQ(listener.reports.size(), 1u);
    EXPECT_FLOAT_EQ(listener.reports[0].value, 2.f);
}

// Watches the menu from a thread of its own while the frame's thread waits in
// the menu's loop: what the menu shows once it has had time to paint its
// entries and the entry under the pointer, then a click on that entry.
struct MenuWatcher
{
    xcb_connection_t* connection;
    xcb_screen_t* screen;
    std::function<uint32_t(xcb_window_t, int, int)> pixel;
    std::thread thread;
    uint32_t back = 0, hot = 0;
};

void watchMenu(xcb_window_t menu, void* context)
{
    auto* watcher = static_cast<MenuWatcher*>(context);
    watcher->thread = std::thread([watcher, menu] {
        xcb_connection_t* c = watcher->connection;
        xcb_get_geometry_reply_t* geometry = xcb_get_geometry_reply(c, xcb_get_geometry(c, menu), nullptr);
        if (!geometry)
            return;
        const int x = geometry->x, y = geometry->y, width = geometry->width;
        std::free(geometry);
        // Onto entry 2, away from its text.
        xcb_test_fake_input(c, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, watcher->screen->root,
                            static_cast<int16_t>(x + width - 4), static_cast<int16_t>(y + 2 * 16 + 8), 0);
        xcb_flush(c);
        // However slow the machine, a painted menu shows within seconds; an
        // unpainted one never does.
        for (int turn = 0; turn < 500; ++turn) {
            watcher->back = watcher->pixel(menu, width - 4, 3 * 16 + 8);
            watcher->hot = watcher->pixel(menu, width - 4, 2 * 16 + 8);
            if (watcher->back != 0xFFFFFF && watcher->hot != watcher->back)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        xcb_test_fake_input(c, XCB_BUTTON_PRESS, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        xcb_test_fake_input(c, XCB_BUTTON_RELEASE, 1, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        roundTrip(c);
    });
}

TEST_F(X11Test, ThePopUpMenuIsPaintedWhileItWaitsForAChoice)
{
    COptionMenu* menu = addMenu();
    MenuWatcher watcher{connection, screen,
                        [this](xcb_window_t window, int x, int y) { return screenPixel(window, x, y); }, {}};
    X11PlatformFrame::setMenuShownHook(watchMenu, &watcher);
    moveTo(185, 105);
    fake(XCB_BUTTON_PRESS, 1);
    pump();
    X11PlatformFrame::setMenuShownHook(nullptr, nullptr);
    if (watcher.thread.joinable())
        watcher.thread.join();
    fake(XCB_BUTTON_RELEASE, 1);
    pump();
    // The window's own back is white: the menu's light grey and the
    // highlight of the entry under the pointer show that it was drawn.
    EXPECT_EQ(watcher.back, 0xF5F5F5u);
    EXPECT_EQ(watcher.hot, 0x3C6EC8u);
    EXPECT_EQ(menu->getCurrentIndex(), 2);
}

TEST_F(X11Test, AParentThatIsNoWindowGetsNoWindowAndNoErrors)
{
    // A window that existed and was destroyed, and an id never handed out.
    const xcb_window_t gone = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, gone, screen->root, 0, 0, 10, 10, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, 0, nullptr);
    xcb_destroy_window(connection, gone);
    roundTrip(connection);
    for (const uintptr_t id : {uintptr_t{gone}, uintptr_t{0x3fffffff}}) {
        const uint64_t before = X11PlatformFrame::errorCount();
        auto* orphan = new CFrame(CRect(0, 0, 10, 10), reinterpret_cast<void*>(id), nullptr);
        EXPECT_EQ(orphan->getPlatformFrame(), nullptr) << "no stand-in for window 0x" << std::hex << id;
        orphan->paintDamage();
        orphan->idle();
        orphan->close();
        EXPECT_EQ(X11PlatformFrame::errorCount(), before);
    }
}

TEST_F(X11Test, NoParentDrawsOffscreenEvenOnADisplay)
{
    auto* offscreen = new CFrame(CRect(0, 0, 10, 10), nullptr, nullptr);
    EXPECT_NE(dynamic_cast<COffscreenPlatformFrame*>(offscreen->getPlatformFrame()), nullptr);
    offscreen->close();
}

TEST_F(X11Test, OpenAndCloseManyTimes)
{
    for (int i = 0; i < 20; ++i) {
        auto* again = new CFrame(CRect(0, 0, 50, 50), reinterpret_cast<void*>(static_cast<uintptr_t>(parent)), nullptr);
        again->addView(new COnOffButton(CRect(0, 0, 90, 20), &listener, 1, strip()));
        again->paintDamage();
        again->close();
    }
    roundTrip(connection);
}

// What a host that closes the editor from inside a call does to the frame:
// the press that led to the call closes the frame from its handler.
class ClosingView : public CView
{
public:
    explicit ClosingView(const CRect& size, std::function<void()> onPress) : CView(size), onPress(std::move(onPress)) {}
    CMouseEventResult onMouseDown(CPoint&, const CButtonState&) override
    {
        ++presses;
        onPress();
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseMoved(CPoint&, const CButtonState&) override
    {
        ++later;
        return kMouseEventHandled;
    }
    CMouseEventResult onMouseUp(CPoint&, const CButtonState&) override
    {
        ++later;
        return kMouseEventHandled;
    }
    std::function<void()> onPress;
    int presses = 0;
    int later = 0;
};

TEST_F(X11Test, AFrameClosedByAPressIsGoneAtOnceAndTheRestOfTheQueueReachesNothing)
{
    size_t childrenAfterClose = 99;
    CFrame* closing = frame;
    auto* view = new ClosingView(CRect(10, 10, 100, 60), [&] {
        closing->close();
        childrenAfterClose = childCount(connection, parent);
    });
    view->remember(); // the test reads it after the frame has gone
    frame->addView(view);
    moveTo(20, 20);
    pump();
    view->later = 0;
    // Press, drag and release wait together, so that one pass delivers them.
    fake(XCB_BUTTON_PRESS, 1);
    moveTo(30, 30);
    moveTo(40, 40);
    fake(XCB_BUTTON_RELEASE, 1);
    xcb_flush(connection);
    roundTrip(connection);
    // The frame is the handler's to close, and goes when the pass is over.
    X11PlatformFrame* delivering = platform;
    frame = nullptr;
    platform = nullptr;
    delivering->processEvents();
    EXPECT_EQ(view->presses, 1);
    EXPECT_EQ(view->later, 0);
    EXPECT_EQ(childrenAfterClose, 0u);
    EXPECT_FALSE(view->isAttached());
    view->forget();
}

// --- an editor opened by a host through the dispatcher ------------------------

std::vector<VstInt32> editBrackets;

VstIntPtr VSTCALLBACK bracketHost(AEffect*, VstInt32 opcode, VstInt32 index, VstIntPtr, void*, float)
{
    if (opcode == audioMasterBeginEdit || opcode == audioMasterEndEdit)
        editBrackets.push_back(opcode * 100 + index);
    return opcode == audioMasterVersion ? 2400 : 0;
}

TEST_F(X11Test, EditorOpensInTheHostWindowThroughTheDispatcher)
{
    auto* effect = new EditorEffect(bracketHost, 100, 40, [](CFrame* editorFrame) {
        editorFrame->setBackgroundColor(CColor{0x20, 0x30, 0x40, 255});
        auto* bitmap = new CBitmap(9302);
        editorFrame->addView(new COnOffButton(CRect(0, 0, 90, 20), nullptr, 1, bitmap));
        bitmap->forget();
    });
    auto dispatch = [&](VstInt32 opcode, void* ptr = nullptr) { return effect->dispatch(opcode, 0, 0, ptr); };
    auto* hostWindow = reinterpret_cast<void*>(static_cast<uintptr_t>(parent));
    editBrackets.clear();
    for (int cycle = 0; cycle < 10; ++cycle) {
        ASSERT_EQ(dispatch(effEditOpen, hostWindow), 1);
        auto* editorPlatform = dynamic_cast<X11PlatformFrame*>(effect->frame()->getPlatformFrame());
        ASSERT_NE(editorPlatform, nullptr) << "a child window of the host's";
        auto idle = [&] {
            xcb_flush(connection);
            roundTrip(connection);
            editorPlatform->sync();
            dispatch(effEditIdle);
            roundTrip(editorPlatform->getConnection());
        };
        idle();
        EXPECT_EQ(screenPixel(editorPlatform->getWindow(), 50, 10), kOff);
        moveTo(50, 10);
        click();
        idle();
        EXPECT_EQ(screenPixel(editorPlatform->getWindow(), 50, 10), kOn) << "cycle " << cycle;
        EXPECT_EQ(screenPixel(editorPlatform->getWindow(), 50, 30), kPanel);
        EXPECT_EQ(dispatch(effEditClose), 0);
        roundTrip(connection);
    }
    EXPECT_EQ(editBrackets.size(), 20u);
    EXPECT_EQ(editBrackets[0], audioMasterBeginEdit * 100 + 1);
    EXPECT_EQ(editBrackets[1], audioMasterEndEdit * 100 + 1);
    dispatch(effClose);
}

} // namespace
