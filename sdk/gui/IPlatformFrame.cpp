#include "IPlatformFrame.h"

#include "X11PlatformFrame.h"

#include <cstdint>

namespace VSTGUI {

int32_t COffscreenPlatformFrame::popupMenu(const PopupMenuRequest& request)
{
    ++menuCount;
    lastMenu = request;
    if (!menuAnswer)
        return -1;
    const int32_t choice = menuAnswer(request);
    return choice >= 0 && choice < static_cast<int32_t>(request.titles.size()) ? choice : -1;
}

std::unique_ptr<IPlatformFrame> createPlatformFrame(CFrame* frame, void* systemWindow)
{
    if (!systemWindow)
        return std::make_unique<COffscreenPlatformFrame>();
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        // Headless: nothing could show a window, so the frame draws for
        // whoever reads its back buffer.
        xcb_disconnect(connection);
        return std::make_unique<COffscreenPlatformFrame>();
    }
    // On a display, a window id that names no window there leaves the frame
    // without a window: an offscreen stand-in would pass for a shown editor.
    const auto parent = static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(systemWindow));
    return X11PlatformFrame::create(frame, connection, parent);
}

} // namespace VSTGUI
