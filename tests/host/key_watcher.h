// The keys a host's window gets while an editor sits in it, watched on a
// connection of the test's own.
#pragma once

#include "x11_support.h"

#include <xcb/xcb_keysyms.h>

#include <map>
#include <string>
#include <vector>

namespace qeb::host::testing {

// A host's window as far as keys go: a connection of its own listens for
// the keys that reach the window, as a host's toolkit does, and records each
// press as the keysym's name, "C-" before a key held with Control, "A-" with
// Alt, and the child window each press and release came through. Like a host
// that tracks which keys are held, it pairs each release with the press of
// the same key before it.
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
    // The presses the server sent so far, in order.
    std::vector<std::string> Presses()
    {
        Read();
        return presses_;
    }
    // What did not pair up so far, in order: "X released unpressed" for a
    // release whose press never came, "X pressed again" for a second press
    // before the release, "X held" for a press still waiting for its release.
    // Empty when every key came whole.
    std::vector<std::string> Unpaired()
    {
        Read();
        std::vector<std::string> unpaired = unpaired_;
        for (const auto& [code, name] : held_)
            unpaired.push_back(name + " held");
        return unpaired;
    }
    const std::vector<xcb_window_t>& Children() const { return children_; }

private:
    void Read()
    {
        Sync(connection_);
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection_)) {
            const uint8_t type = event->response_type & 0x7f;
            if (type == XCB_KEY_PRESS || type == XCB_KEY_RELEASE) {
                auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
                EXPECT_EQ(key->event, window_) << "a key reached the window as another window's";
                children_.push_back(key->child);
                const std::string bare = KeyName(key->detail);
                if (type == XCB_KEY_PRESS) {
                    presses_.push_back(Modifiers(key->state) + bare);
                    if (!held_.emplace(key->detail, bare).second)
                        unpaired_.push_back(bare + " pressed again");
                } else if (held_.erase(key->detail) == 0) {
                    unpaired_.push_back(bare + " released unpressed");
                }
            }
            std::free(event);
        }
    }
    static std::string Modifiers(uint16_t state)
    {
        std::string prefix;
        if (state & XCB_MOD_MASK_CONTROL)
            prefix += "C-";
        if (state & XCB_MOD_MASK_1)
            prefix += "A-";
        return prefix;
    }
    std::string KeyName(xcb_keycode_t code) const
    {
        const xcb_keysym_t keysym = xcb_key_symbols_get_keysym(symbols_, code, 0);
        switch (keysym) {
        case ' ': return "space";
        case 0xff09: return "Tab";
        case 0xff0d: return "Return";
        case 0xff1b: return "Escape";
        case 0xff52: return "Up";
        case 0xffe3: return "Control_L";
        case 0xffe9: return "Alt_L";
        default: break;
        }
        if (keysym >= 0xffbe && keysym <= 0xffc9)
            return "F" + std::to_string(keysym - 0xffbe + 1);
        if (keysym > ' ' && keysym < 0x7f)
            return std::string(1, static_cast<char>(keysym));
        return "keysym" + std::to_string(keysym);
    }

    xcb_connection_t* connection_ = nullptr;
    xcb_window_t window_;
    xcb_generic_error_t* error_ = nullptr;
    xcb_key_symbols_t* symbols_ = nullptr;
    std::vector<std::string> presses_;
    std::vector<std::string> unpaired_;
    std::map<xcb_keycode_t, std::string> held_;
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
