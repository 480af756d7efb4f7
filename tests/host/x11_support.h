// What the editor tests read and do on the X display beside the editor:
// the children of a window, close requests, and pointer moves and button
// presses through the XTest extension, as a user's hand would make them.
#pragma once

#include "EditorWindow.h"

#include <gtest/gtest.h>
#include <xcb/xcb.h>
#include <xcb/xtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace qeb::host::testing {

inline std::vector<xcb_window_t> Children(xcb_connection_t* connection, xcb_window_t window)
{
    std::vector<xcb_window_t> children;
    xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr);
    if (tree) {
        const xcb_window_t* list = xcb_query_tree_children(tree);
        children.assign(list, list + xcb_query_tree_children_length(tree));
    }
    std::free(tree);
    return children;
}

inline xcb_atom_t Atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : 0;
    std::free(reply);
    return atom;
}

inline void Sync(xcb_connection_t* connection)
{
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// What a window manager sends when the user closes the window.
inline void RequestClose(xcb_connection_t* connection, xcb_window_t window)
{
    xcb_client_message_event_t close {};
    close.response_type = XCB_CLIENT_MESSAGE;
    close.format = 32;
    close.window = window;
    close.type = Atom(connection, "WM_PROTOCOLS");
    close.data.data32[0] = Atom(connection, "WM_DELETE_WINDOW");
    xcb_send_event(connection, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&close));
    Sync(connection);
}

// The pointer through XTest, in the coordinates of a window (its origin
// found on the root at each call).
class Pointer
{
public:
    Pointer(xcb_connection_t* connection, xcb_window_t window) : connection_(connection), window_(window) {}

    bool Available() const
    {
        const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection_, &xcb_test_id);
        return extension && extension->present;
    }
    void MoveTo(int x, int y)
    {
        int rootX = x, rootY = y;
        Translate(rootX, rootY);
        xcb_test_fake_input(connection_, XCB_MOTION_NOTIFY, 0, XCB_CURRENT_TIME, Root(), static_cast<int16_t>(rootX),
                            static_cast<int16_t>(rootY), 0);
        Sync(connection_);
    }
    void Press(uint8_t button = 1)
    {
        xcb_test_fake_input(connection_, XCB_BUTTON_PRESS, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        Sync(connection_);
    }
    void Release(uint8_t button = 1)
    {
        xcb_test_fake_input(connection_, XCB_BUTTON_RELEASE, button, XCB_CURRENT_TIME, XCB_NONE, 0, 0, 0);
        Sync(connection_);
    }

private:
    xcb_window_t Root() const { return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root; }
    void Translate(int& x, int& y) const
    {
        xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
            connection_,
            xcb_translate_coordinates(connection_, window_, Root(), static_cast<int16_t>(x), static_cast<int16_t>(y)),
            nullptr);
        if (place) {
            x = place->dst_x;
            y = place->dst_y;
        }
        std::free(place);
    }

    xcb_connection_t* connection_;
    xcb_window_t window_;
};

// One cycle's end: the open editor has one window in the host's, and the
// close request takes it away without an X error.
inline void ExpectCleanClose(EditorWindow& window, int cycle)
{
    const xcb_window_t parent = window.window();
    EXPECT_EQ(Children(window.connection(), parent).size(), 1u) << "cycle " << cycle;
    window.closeEditor();
    window.sync();
    EXPECT_TRUE(Children(window.connection(), parent).empty()) << "cycle " << cycle;
    EXPECT_EQ(window.xErrors(), 0) << "cycle " << cycle;
}

} // namespace qeb::host::testing
