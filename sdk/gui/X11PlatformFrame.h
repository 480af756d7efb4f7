// A frame shown in an X11 child window of the host's window, drawn with
// cairo on xcb. The frame keeps a connection of its own, so nothing here
// touches the host's X state, and no process-wide error handler exists.
#pragma once

#include "IPlatformFrame.h"

#include <xcb/xcb.h>

#include <atomic>
#include <bitset>
#include <memory>

typedef struct _cairo_surface cairo_surface_t;
struct _XCBKeySymbols;

namespace VSTGUI {

class X11PlatformFrame : public IPlatformFrame
{
public:
    // Takes over `connection`, which must be open; null when `parent` is not
    // a window there.
    static std::unique_ptr<X11PlatformFrame> create(CFrame* frame, xcb_connection_t* connection,
                                                    xcb_window_t parent);
    ~X11PlatformFrame() override;

    int32_t popupMenu(const PopupMenuRequest& request) override;
    // Delivers inside a dispatch (CDispatchScope), so the frame stays while
    // it delivers, and stops after the event during which the frame was closed.
    void processEvents() override;
    void present(const CRect& area) override;
    // While a view is being edited the window takes the input focus and the
    // keys; then, once every key the frame took has been let go, the focus
    // goes back to the window that held it. A key the frame does not use
    // goes on to where X would have delivered it, and so does its release.
    void setTakesKeys(bool takes) override;
    // Destroys the window and hangs up; every later call does nothing.
    void close() override;

    // Waits until the server has handled everything sent so far, then
    // delivers what it sent back.
    void sync();
    xcb_window_t getWindow() const { return window; }
    xcb_connection_t* getConnection() const { return connection; }

    // X errors reported to any frame's connection so far (the process's count).
    static uint64_t errorCount() { return errors.load(); }

    // Presses closer than this in time and place make a double-click.
    static constexpr uint32_t kDoubleClickMs = 400;
    static constexpr int kDoubleClickDistance = 4;

    // Called once a pop-up menu is on screen and has the pointer (tests drive it from there).
    using MenuShownHook = void (*)(xcb_window_t menuWindow, void* context);
    static void setMenuShownHook(MenuShownHook hook, void* context);

private:
    X11PlatformFrame(CFrame* frame, xcb_connection_t* connection);
    bool open(xcb_window_t parent);
    void handle(xcb_generic_event_t* event);
    void handleKey(xcb_key_press_event_t* event, bool down);
    bool useKey(xcb_key_press_event_t* event, bool down);
    void updateKeyTaking();
    void passKeyOn(const xcb_key_press_event_t* event, bool down);
    xcb_window_t keyDestination(uint32_t mask, xcb_window_t& child);
    void presentPending();

    CFrame* frame;
    xcb_connection_t* connection;
    xcb_screen_t* screen = nullptr;
    xcb_visualtype_t* visual = nullptr;
    xcb_window_t window = 0;
    xcb_window_t parentWindow = 0;
    // A view being edited wants the keys; the window has them (its key events
    // and the input focus) while it does, and after, until the keys it took
    // are let go.
    bool keysWanted = false;
    bool keysTaken = false;
    // The keys (X key codes) taken on their press whose release is still to
    // come: that release is the frame's too.
    std::bitset<256> heldKeys;
    // The focus before the window took it.
    bool keyOwnerKnown = false;
    xcb_window_t keyOwner = 0;
    uint8_t keyOwnerRevert = XCB_INPUT_FOCUS_PARENT;
    cairo_surface_t* surface = nullptr;
    _XCBKeySymbols* keySymbols = nullptr;
    CRect pendingExpose;
    // Double-click detection.
    uint32_t lastPressTime = 0;
    uint8_t lastPressButton = 0;
    int lastPressX = 0;
    int lastPressY = 0;
    bool lastPressWasDouble = false;
    int32_t width = 0;
    int32_t height = 0;

    static std::atomic<uint64_t> errors;
};

} // namespace VSTGUI
