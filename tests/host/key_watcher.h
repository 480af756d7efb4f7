// The keys a host's window gets while an editor sits in it, watched on a
// connection of the test's own.
#pragma once

#include "x11_support.h"

#include <xcb/xcb_keysyms.h>

#include <string>

namespace qeb::host::testing {

// A host's window as far as keys go: a connection of its own listens for
// the keys that reach the window, as a host's toolkit does, and records each
// press as the keysym's name, "C-" before a key held with Control, "A-"
// with Alt, and the child window the key came through.
class KeyWatcher
{
public:
    explicit KeyWatcher(xcb_window_t window) : window_(window)
    {
        connection_ = xcb_connect(nullptr, nullptr);
        if (xcb_connection_has_error(connection_))
            return;
        const uint32_t keys = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;
        error_ = xcb_request_check(connection_,
                                   xcb_change_window_attributes_checked(connection_, window, XCB_CW_EVENT_MASK, &keys));
        symbols_ = xcb_key_symbols_alloc(connection_);
    }
    ~KeyWatcher()
    {
        std::free(error_);
        if (symbols_)
            xcb_key_symbols_free(symbols_);
        xcb_disconnect(connection_);
    }
    KeyWatcher(const KeyWatcher&) = delete;
    KeyWatcher& operator=(const KeyWatcher&) = delete;

    bool Listening() const { return !xcb_connection_has_error(connection_) && !error_ && symbols_; }
    // Everything the server sent so far, in order.
    std::vector<std::string> Presses()
    {
        Sync(connection_);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            if ((event->response_type & 0x7f) == XCB_KEY_PRESS) {
                auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
                EXPECT_EQ(key->event, window_) << "a key reached the window as another window's";
                children_.push_back(key->child);
                presses_.push_back(Name(key));
            }
            std::free(event);
        }
        return presses_;
    }
    const std::vector<xcb_window_t>& Children() const { return children_; }

private:
    std::string Name(const xcb_key_press_event_t* key) const
    {
        const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols_, key->detail, 0);
        std::string name;
        if (key->state & XCB_MOD_MASK_CONTROL)
            name += "C-";
        if (key->state & XCB_MOD_MASK_1)
            name += "A-";
        switch (keysym) {
        case ' ': return name + "space";
        case 0xff0d: return name + "Return";
        case 0xff1b: return name + "Escape";
        case 0xffe3: return name + "Control_L";
        case 0xffe9: return name + "Alt_L";
        default: break;
        }
        if (keysym >= 0xffbe && keysym <= 0xffc9)
            return name + "F" + std::to_string(keysym - 0xffbe + 1);
        if (keysym > ' ' && keysym < 0x7f)
            return name + static_cast<char>(keysym);
        return name + "keysym" + std::to_string(keysym);
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_;
    xcb_generic_error_t* error_ = nullptr;
    xcb_key_symbols_t* symbols_ = nullptr;
    std::vector<std::string> presses_;
    std::vector<xcb_window_t> children_;
};

inline xcb_window_t InputFocus(xcb_connection_t* connection)
{
    xcb_get_input_focus_reply_t* reply = xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const xcb_window_t focus = reply ? reply->focus : XCB_NONE;
    std::free(reply);
    return focus;
}

} // namespace qeb::host::testing
