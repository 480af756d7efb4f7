// The window model on an X11 screen, through xcb: every window of the model
// is a top-level X window at the model's content bounds, mapped while the
// model shows it and stacked in the model's order. A plug-in editor opened
// in one of these windows gets its X window id, the parent a Linux VST 2.x
// editor expects.
//
// The model stays the truth: what a window manager does to the windows is
// not read back, except that exposures, clicks and close requests come in
// as window events when the system is pumped. X errors are counted on this
// connection; nothing here touches the process's error handling.
#pragma once

#include "Window.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace qeb::os {

class X11WindowBackEnd final : public WindowBackEnd
{
public:
    // Null when the display (null: $DISPLAY) cannot be opened.
    static std::unique_ptr<X11WindowBackEnd> Connect(const char* displayName = nullptr);
    ~X11WindowBackEnd() override;
    X11WindowBackEnd(const X11WindowBackEnd&) = delete;
    X11WindowBackEnd& operator=(const X11WindowBackEnd&) = delete;

    // The colour (0xRRGGBB) a window of the class starts with.
    static std::uint32_t DefaultBackground(WindowClass windowClass);
    void SetBackground(const Window& window, std::uint32_t rgb);
    void SetTitle(const Window& window, const std::string& title);
    // The screen's pixel value for a colour.
    std::uint32_t PixelOf(std::uint32_t rgb);

    // Returns once the server has carried out every request sent so far.
    void Sync();
    // Errors the server answered to this connection's requests.
    int ErrorCount() const { return errors_; }
    // For a host's poll loop.
    int FileDescriptor() const;
    // The server closed the connection (it ended, or dropped this client);
    // found when the connection is next read, as Pump and Sync do.
    bool ConnectionLost() const;
    std::uint32_t RootWindow() const { return root_; }

    void WindowCreated(Window& window) override;
    void WindowDisposing(Window& window) override;
    void BoundsChanged(Window& window) override;
    void VisibilityChanged(Window& window) override;
    void GroupChanged(Window& window) override;
    void StackingChanged(WindowSystem& system) override;
    std::uintptr_t NativeHandle(const Window& window) const override;
    void Pump(WindowSystem& system) override;

private:
    X11WindowBackEnd(xcb_connection_t* connection, int screen);
    std::uint32_t IdOf(const Window& window) const;
    // Takes an xcb event and frees it.
    void Handle(void* event);
    void Deliver(std::uint32_t id, WindowEvent event);
    void UpdateTransientOwners(const WindowGroup& group);
    std::uint32_t Atom(const char* name);

    xcb_connection_t* connection_;
    std::uint32_t root_ = 0;
    std::uint32_t rootVisual_ = 0;
    bool trueColour_ = false;
    std::uint32_t masks_[3] = {};
    std::map<std::uint32_t, std::uint32_t> allocated_; // colour -> pixel, other visuals
    std::uint32_t wmProtocols_ = 0;
    std::uint32_t wmDeleteWindow_ = 0;
    std::uint32_t motifHints_ = 0;
    std::map<const Window*, std::uint32_t> ids_;
    std::map<std::uint32_t, Window*> windows_;
    std::vector<void*> pending_; // xcb events read by Sync, delivered by Pump
    int errors_ = 0;
};

} // namespace qeb::os
