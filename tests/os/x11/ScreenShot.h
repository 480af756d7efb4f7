// What the X display shows, read back on a connection of the test's own.
#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace qeb::os::testing {

class ScreenShot
{
public:
    ScreenShot() : connection_(xcb_connect(nullptr, nullptr)) {}
    ~ScreenShot() { xcb_disconnect(connection_); }
    ScreenShot(const ScreenShot&) = delete;
    ScreenShot& operator=(const ScreenShot&) = delete;

    bool IsOpen() const { return !xcb_connection_has_error(connection_); }
    xcb_connection_t* Connection() const { return connection_; }
    xcb_window_t Root() const { return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root; }

    // The pixel value on screen at (x, y), without the padding bits.
    std::uint32_t Pixel(int x, int y) const
    {
        const auto cookie = xcb_get_image(connection_, XCB_IMAGE_FORMAT_Z_PIXMAP, Root(), static_cast<int16_t>(x),
                                          static_cast<int16_t>(y), 1, 1, ~0u);
        xcb_get_image_reply_t* reply = xcb_get_image_reply(connection_, cookie, nullptr);
        std::uint32_t pixel = 0;
        if (reply) {
            const int length = xcb_get_image_data_length(reply);
            std::memcpy(&pixel, xcb_get_image_data(reply), static_cast<size_t>(length < 4 ? length : 4));
            pixel &= (reply->depth >= 32 ? 0xFFFFFFFFu : (1u << reply->depth) - 1);
        }
        std::free(reply);
        return pixel;
    }

    struct Geometry
    {
        int x, y, width, height;
    };
    // Where the window is on the root, or nothing when there is no such window.
    std::optional<Geometry> WindowGeometry(xcb_window_t window) const
    {
        xcb_generic_error_t* error = nullptr;
        xcb_get_geometry_reply_t* geometry =
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), &error);
        std::free(error);
        if (!geometry)
            return std::nullopt;
        xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, window, Root(), 0, 0), nullptr);
        Geometry result {place ? place->dst_x : geometry->x, place ? place->dst_y : geometry->y, geometry->width,
                         geometry->height};
        std::free(place);
        std::free(geometry);
        return result;
    }

    xcb_atom_t Atom(const char* name) const
    {
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
            connection_, xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t atom = reply ? reply->atom : 0;
        std::free(reply);
        return atom;
    }

    // What a window manager sends when the user closes the window.
    void RequestClose(xcb_window_t window) const
    {
        xcb_client_message_event_t close {};
        close.response_type = XCB_CLIENT_MESSAGE;
        close.format = 32;
        close.window = window;
        close.type = Atom("WM_PROTOCOLS");
        close.data.data32[0] = Atom("WM_DELETE_WINDOW");
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char*>(&close));
    }

    // Returns once the server has carried out this connection's requests.
    void Sync() const { std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr)); }

private:
    xcb_connection_t* connection_;
};

} // namespace qeb::os::testing
