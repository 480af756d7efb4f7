// The host's plug-in window of one instance on the X display, as a
// Digidesign host shows it, with the view port handed to the instance so
// that the wrapped plug-in's editor opens beside it.
#pragma once

#include "DplHost.h"
#include "Window.h"
#include "X11WindowBackEnd.h"

#include <memory>
#include <string>

namespace dpl {

class EditorSession
{
public:
    // The host window's content bounds and colour.
    static constexpr qeb::os::WindowRect kHostBounds {60, 80, 160, 720};
    static constexpr std::uint32_t kHostColour = 0x3A5F8F;

    // Null, with the reason in error, when there is no display to show on.
    static std::unique_ptr<EditorSession> Open(Instance& instance, const std::string& title, std::string* error);
    // Takes the view port back before the windows go.
    ~EditorSession();
    EditorSession(const EditorSession&) = delete;
    EditorSession& operator=(const EditorSession&) = delete;

    qeb::os::Window* HostWindow() const { return hostWindow_; }
    // The window the instance opened beside the host window, if any.
    qeb::os::Window* EditorWindow() const;
    qeb::os::X11WindowBackEnd& Screen() const { return *screen_; }
    qeb::os::WindowSystem& Windows() { return windows_; }

    // One turn of the host's event loop: window events, then idle.
    void Turn(DplHost& host);
    // Turns the loop for seconds, or until the host window is closed when
    // seconds is 0 or less.
    void Run(DplHost& host, double seconds);
    bool HostWindowClosed() const { return closed_; }

private:
    EditorSession(Instance& instance, qeb::os::X11WindowBackEnd* screen, std::unique_ptr<qeb::os::WindowBackEnd> owned);

    Instance& instance_;
    qeb::os::X11WindowBackEnd* screen_;
    qeb::os::WindowSystem windows_;
    qeb::os::Window* hostWindow_ = nullptr;
    GrafPort port_ {};
    bool closed_ = false;
};

} // namespace dpl
