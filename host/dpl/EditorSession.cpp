#include "EditorSession.h"

#include <poll.h>

#include <chrono>

namespace dpl {

namespace {

// How long one turn of the loop waits for the display.
constexpr int kTurnMilliseconds = 10;

} // namespace

std::unique_ptr<EditorSession> EditorSession::Open(Instance& instance, const std::string& title, std::string* error)
{
    std::unique_ptr<qeb::os::X11WindowBackEnd> screen = qeb::os::X11WindowBackEnd::Connect();
    if (!screen) {
        if (error)
            *error = "cannot open the X display (is DISPLAY set?)";
        return nullptr;
    }
    qeb::os::X11WindowBackEnd* raw = screen.get();
    std::unique_ptr<EditorSession> session(new EditorSession(instance, raw, std::move(screen)));
    raw->SetTitle(*session->hostWindow_, title);
    session->hostWindow_->Show();
    session->port_.window = session->hostWindow_;
    instance.Process()->HostSetViewPort(&session->port_);
    raw->Sync();
    return session;
}

EditorSession::EditorSession(Instance& instance, qeb::os::X11WindowBackEnd* screen,
                             std::unique_ptr<qeb::os::WindowBackEnd> owned)
    : instance_(instance), screen_(screen), windows_(std::move(owned))
{
    hostWindow_ = windows_.CreateWindow(qeb::os::kDocumentWindowClass, 0, kHostBounds);
    screen_->SetBackground(*hostWindow_, kHostColour);
    hostWindow_->InstallEventHandler({{qeb::os::kEventClassWindow, qeb::os::kEventWindowClose}},
                                     [this](qeb::os::EventHandlerCall&, const qeb::os::WindowEvent&) {
                                         closed_ = true;
                                         return qeb::os::kEventHandled;
                                     });
}

EditorSession::~EditorSession()
{
    instance_.Process()->HostSetViewPort(nullptr);
    screen_->Sync();
}

qeb::os::Window* EditorSession::EditorWindow() const
{
    for (qeb::os::Window* window : windows_.WindowsFrontToBack())
        if (window != hostWindow_)
            return window;
    return nullptr;
}

void EditorSession::Turn(DplHost& host)
{
    windows_.PumpEvents();
    host.PumpIdle();
}

void EditorSession::Run(DplHost& host, double seconds)
{
    using Clock = std::chrono::steady_clock;
    const auto end = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    while (!closed_ && (seconds <= 0.0 || Clock::now() < end)) {
        Turn(host);
        pollfd display {screen_->FileDescriptor(), POLLIN, 0};
        poll(&display, 1, kTurnMilliseconds);
    }
}

} // namespace dpl
