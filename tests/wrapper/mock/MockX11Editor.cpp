/*
 * Keeps one X connection and one child window in file-wide globals, so a single editor exists at a
 * time. Opening first closes what is left from before, then connects, turns the colour into a
 * pixel for the root visual, and creates and maps the window. Opening and closing both end their
 * requests with a round trip that adds the server's errors to the caller's count.
 */
#include "MockX11Editor.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace {

xcb_connection_t* gConnection = nullptr;
xcb_window_t gWindow = 0;

uint32_t Channel(uint32_t value8, uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    // Scales 0..255 to the mask's width, rounding to nearest: 192 under mask 0xF800 gives (192 *
    // 31 + 127) / 255 = 23, shifted by 11 to 0xB800.
    return ((value8 * (mask >> shift) + 127) / 255) << shift;
}

uint32_t PixelOf(const xcb_screen_t* screen, uint32_t rgb)
{
    for (auto depths = xcb_screen_allowed_depths_iterator(screen); depths.rem; xcb_depth_next(&depths))
        for (auto visuals = xcb_depth_visuals_iterator(depths.data); visuals.rem; xcb_visualtype_next(&visuals))
            if (visuals.data->visual_id == screen->root_visual)
                return Channel((rgb >> 16) & 0xFF, visuals.data->red_mask) |
                       Channel((rgb >> 8) & 0xFF, visuals.data->green_mask) |
                       Channel(rgb & 0xFF, visuals.data->blue_mask);
    return screen->white_pixel;
}

// Waits for the server and counts the errors it sent back.
void Sync(int32_t& errors)
{
    // The reply arrives after the server has handled every earlier request, so their errors are
    // queued by then.
    std::free(xcb_get_input_focus_reply(gConnection, xcb_get_input_focus(gConnection), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(gConnection)) {
        if (event->response_type == 0)
            ++errors;
        std::free(event);
    }
}

} // namespace

uint32_t OpenMockX11Editor(uintptr_t parent, const ERect& rect, uint32_t rgb, int32_t& errors)
{
    CloseMockX11Editor(errors);
    if (parent == 0)
        return 0;
    gConnection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(gConnection)) {
        // xcb_connect returns an object even on failure, which must still be released.
        xcb_disconnect(gConnection);
        gConnection = nullptr;
        return 0;
    }
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(gConnection)).data;
    gWindow = xcb_generate_id(gConnection);
    const uint32_t background = PixelOf(screen, rgb);
    const auto width = static_cast<uint16_t>(std::max(rect.right - rect.left, 1));
    const auto height = static_cast<uint16_t>(std::max(rect.bottom - rect.top, 1));
    xcb_create_window(gConnection, XCB_COPY_FROM_PARENT, gWindow, static_cast<xcb_window_t>(parent), 0, 0, width,
                      height, 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, XCB_COPY_FROM_PARENT, XCB_CW_BACK_PIXEL, &background);
    xcb_map_window(gConnection, gWindow);
    Sync(errors);
    return gWindow;
}

void CloseMockX11Editor(int32_t& errors)
{
    if (!gConnection)
        return;
    xcb_destroy_window(gConnection, gWindow);
    // Must precede the disconnect, or errors from the destroy request would go uncounted.
    Sync(errors);
    xcb_disconnect(gConnection);
    gConnection = nullptr;
    gWindow = 0;
}
