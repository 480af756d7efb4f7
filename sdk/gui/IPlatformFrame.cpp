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
    if (systemWindow) {
        const auto parent = static_cast<xcb_window_t>(reinterpret_cast<uintptr_t>(systemWindow));
        if (auto window = X11PlatformFrame::create(frame, parent))
            return window;
    }
    return std::make_unique<COffscreenPlatformFrame>();
}

} // namespace VSTGUI
