#include "IPlatformFrame.h"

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

std::unique_ptr<IPlatformFrame> createPlatformFrame(CFrame*, void*)
{
    return std::make_unique<COffscreenPlatformFrame>();
}

} // namespace VSTGUI
