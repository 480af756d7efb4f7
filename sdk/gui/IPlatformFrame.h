// The window system under a frame: the offscreen image for tests and headless
// rendering, or an X11 child window of the host's window.
#pragma once

#include "CGraphicsTypes.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace VSTGUI {

class CFrame;

struct PopupMenuRequest
{
    std::vector<std::string> titles; // Mac OS Roman
    int32_t current = -1;
    bool checkCurrent = false;
    bool currentUnderPointer = false;
    int32_t itemsPerColumn = 0; // 0: one column
    CRect anchor;               // the menu control, frame coordinates
    CPoint where;               // the press, frame coordinates
};

class IPlatformFrame
{
public:
    virtual ~IPlatformFrame() = default;

    // Shows a pop-up menu and waits for the choice: the entry's index, or -1.
    virtual int32_t popupMenu(const PopupMenuRequest& request) = 0;
    // Delivers the window system's pending events to the frame.
    virtual void processEvents() {}
    // Shows the part of the frame's back buffer that was just painted.
    virtual void present(const CRect& area) { (void)area; }
    // A view that is being edited wants the keyboard (true) or no view
    // does any more (false). Keys the frame does not take are the host's.
    virtual void setTakesKeys(bool takes) { (void)takes; }
    // Takes the window away at once and delivers no more events. The object
    // itself stays until its frame goes: the close may come from a handler
    // that this object's own event loop called, which still has to return.
    virtual void close() {}
};

// No window: the frame paints only its back buffer. Menus are answered by a
// function that tests set; without one every menu is cancelled.
class COffscreenPlatformFrame : public IPlatformFrame
{
public:
    using MenuAnswer = std::function<int32_t(const PopupMenuRequest&)>;

    int32_t popupMenu(const PopupMenuRequest& request) override;
    void setMenuAnswer(MenuAnswer answer) { menuAnswer = std::move(answer); }
    int32_t getMenuCount() const { return menuCount; }
    const PopupMenuRequest& getLastMenu() const { return lastMenu; }

private:
    MenuAnswer menuAnswer;
    PopupMenuRequest lastMenu;
    int32_t menuCount = 0;
};

// Offscreen when `systemWindow` is null or no display can be opened; else an
// X11 child window of `systemWindow` (an X window ID), or null when that names
// no window on the display.
std::unique_ptr<IPlatformFrame> createPlatformFrame(CFrame* frame, void* systemWindow);

} // namespace VSTGUI
