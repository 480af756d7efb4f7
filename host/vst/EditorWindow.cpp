#include "EditorWindow.h"

#include "WindowCapture.h"

#include <poll.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>


std::unique_ptr<EditorWindow> EditorWindow::open(VstHost& host, const std::string& title, std::string* error,
                                                 Failure* why)
{
    auto fail = [&](Failure failure, const std::string& text) {
        if (error)
            *error = text;
        if (why)
            *why = failure;
        return nullptr;
    };
    const AEffect* effect = host.effect();
    ERect* answered = nullptr;
    if (!effect || !(effect->flags & effFlagsHasEditor))
        return fail(Failure::NoEditor, "the plug-in has no editor");
    if (!host.editorRect(answered) || answered->right <= answered->left || answered->bottom <= answered->top)
        return fail(Failure::NoEditor, "the plug-in answers no editor rectangle");
    const ERect rect = *answered;
    std::unique_ptr<qeb::os::X11WindowBackEnd> screen = qeb::os::X11WindowBackEnd::Connect();
    xcb_connection_t* capture = screen ? xcb_connect(nullptr, nullptr) : nullptr;
    if (!screen || xcb_connection_has_error(capture)) {
        if (capture)
            xcb_disconnect(capture);
        return fail(Failure::NoDisplay, "cannot open the X display (is DISPLAY set?)");
    }
    std::unique_ptr<EditorWindow> shown(new EditorWindow(host, std::move(screen), capture, rect));
    shown->screen->SetTitle(*shown->hostWindow, title);
    shown->hostWindow->Show();
    shown->screen->Sync();
    // Linux editors take the X window id itself as their parent.
    if (!host.editorOpen(reinterpret_cast<void*>(static_cast<std::uintptr_t>(shown->window()))))
        return fail(Failure::Refused, "the plug-in refused to open its editor");
    shown->editorOpen = true;
    if (why)
        *why = Failure::None;
    return shown;
}

EditorWindow::EditorWindow(VstHost& owner, std::unique_ptr<qeb::os::X11WindowBackEnd> backEnd,
                           xcb_connection_t* capture, const ERect& answered)
    : host(owner), screen(backEnd.get()), windows(std::move(backEnd)), captureConnection(capture), rect(answered)
{
    hostWindow = windows.CreateWindow(qeb::os::kDocumentWindowClass, 0,
                                      {kTop, kLeft, kTop + height(), kLeft + width()});
    hostWindow->InstallEventHandler({{qeb::os::kEventClassWindow, qeb::os::kEventWindowClose}},
                                    [this](qeb::os::EventHandlerCall&, const qeb::os::WindowEvent&) {
                                        closeWanted = true;
                                        return qeb::os::kEventHandled;
                                    });
}

EditorWindow::~EditorWindow()
{
    closeEditor();
    windows.DisposeWindow(hostWindow);
    screen->Sync();
    xcb_disconnect(captureConnection);
}

std::uint32_t EditorWindow::window() const { return static_cast<std::uint32_t>(hostWindow->NativeHandle()); }

void EditorWindow::turn()
{
    windows.PumpEvents();
    if (editorOpen)
        host.editorIdle();
}

void EditorWindow::run(double seconds, double idleHz)
{
    using Clock = std::chrono::steady_clock;
    const auto origin = Clock::now();
    const auto now = [&] {
        return pacing.now ? pacing.now() : std::chrono::duration<double>(Clock::now() - origin).count();
    };
    const auto waitUntil = [&](double until) {
        if (pacing.waitUntil) {
            pacing.waitUntil(until);
            return;
        }
        const double wait = until - now();
        pollfd display {screen->FileDescriptor(), POLLIN, 0};
        poll(&display, 1, static_cast<int>(std::clamp(std::ceil(wait * 1000.0), 0.0, 1000.0)));
    };
    const double period = 1.0 / std::clamp(idleHz, 0.1, 1000.0);
    const double start = now();
    const double end = start + seconds;
    // Idle times are counted from the start, so that they do not drift.
    long long idles = 0;
    // A server that is gone leaves the display readable for ever: waiting
    // returns at once and every turn finds nothing, so the loop must end.
    while (!closeWanted && !displayLost()) {
        const double at = now();
        if (seconds > 0.0 && at >= end)
            break;
        windows.PumpEvents();
        if (at >= start + static_cast<double>(idles) * period) {
            if (editorOpen)
                host.editorIdle();
            ++idles;
            // A slow idle is not made up for with a burst of them.
            const double behind = std::floor((at - start) / period) + 1.0;
            if (static_cast<double>(idles) < behind)
                idles = static_cast<long long>(behind);
        }
        double wake = start + static_cast<double>(idles) * period;
        if (seconds > 0.0)
            wake = std::min(wake, end);
        waitUntil(wake);
    }
}

void EditorWindow::closeEditor()
{
    if (!editorOpen)
        return;
    editorOpen = false;
    host.editorClose();
    screen->Sync();
}

void EditorWindow::sync()
{
    screen->Sync();
    std::free(xcb_get_input_focus_reply(captureConnection, xcb_get_input_focus(captureConnection), nullptr));
}

void EditorWindow::drainCapture() const
{
    // Errors of the capture connection arrive as events. Reading is also
    // what finds a connection the server has closed.
    while (xcb_generic_event_t* event = xcb_poll_for_event(captureConnection)) {
        if (event->response_type == 0)
            ++captureErrors;
        std::free(event);
    }
}

bool EditorWindow::displayLost() const
{
    drainCapture();
    return screen->ConnectionLost() || xcb_connection_has_error(captureConnection) != 0;
}

int EditorWindow::xErrors() const
{
    drainCapture();
    return screen->ErrorCount() + captureErrors;
}

RgbImage EditorWindow::capture(std::string* error) const
{
    return CaptureWindow(captureConnection, window(), width(), height(), error);
}
