// A plug-in's editor in a top-level X11 window of the editor's rectangle,
// as a Linux VST 2.x host shows it: the window's X id is what the editor
// open request is handed, the host pumps the editor idle request at a rate
// of its choice, and the window's pixels can be read back at any moment.
#pragma once

#include "RgbImage.h"
#include "VstHost.h"
#include "Window.h"
#include "X11WindowBackEnd.h"

#include <functional>
#include <memory>
#include <string>

struct xcb_connection_t;

class EditorWindow
{
public:
    // Where the window's content goes on the screen (window managers may
    // move it; nothing here relies on the place).
    static constexpr int kLeft = 40;
    static constexpr int kTop = 40;
    static constexpr double kDefaultIdleHz = 30.0;

    // Asks the plug-in for its rectangle, shows a window of that size and
    // opens the editor in it. Null, with the reason in error, when the
    // plug-in has no editor, answers no rectangle, refuses to open or there
    // is no display.
    enum class Failure { None, NoEditor, NoDisplay, Refused };
    static std::unique_ptr<EditorWindow> open(VstHost& host, const std::string& title, std::string* error,
                                              Failure* why = nullptr);
    // Closes the editor if it is still open, then the window.
    ~EditorWindow();
    EditorWindow(const EditorWindow&) = delete;
    EditorWindow& operator=(const EditorWindow&) = delete;

    std::uint32_t window() const;
    int width() const { return rect.right - rect.left; }
    int height() const { return rect.bottom - rect.top; }
    // The rectangle the plug-in answered, as it answered it.
    const ERect& editorRect() const { return rect; }

    // Window events, then one editor idle request.
    void turn();
    // Turns the loop with an idle request idleHz times a second, for seconds
    // or, when seconds is 0 or less, until the window is closed; either way
    // it ends as soon as the display goes away.
    void run(double seconds, double idleHz = kDefaultIdleHz);
    // The X server closed the connection (it ended, or dropped us): nothing
    // more can be shown, read back or closed on it.
    bool displayLost() const;

    // Where run takes its time from: by default the steady clock, waiting on
    // the display; tests hand in a clock of their own. now() is in seconds;
    // waitUntil(t) returns at t or when the display has something, earlier.
    struct Pacing
    {
        std::function<double()> now;
        std::function<void(double until)> waitUntil;
    };
    void setPacing(Pacing pacing) { this->pacing = std::move(pacing); }
    // The user (or the window manager) asked to close the window.
    bool closeRequested() const { return closeWanted; }

    // The window's pixels as the screen shows them now; empty, with the
    // reason in error, when they cannot be read.
    RgbImage capture(std::string* error = nullptr) const;

    // The editor close request; the window stays. Further calls do nothing.
    void closeEditor();
    bool editorIsOpen() const { return editorOpen; }

    // The X errors this host's requests met (the plug-in's own connection
    // counts its own).
    int xErrors() const;
    // Waits for the server to carry out the host's requests.
    void sync();
    // The host's own connection, for tests that drive the pointer or walk
    // the window tree.
    xcb_connection_t* connection() const { return captureConnection; }

private:
    EditorWindow(VstHost& host, std::unique_ptr<qeb::os::X11WindowBackEnd> screen, xcb_connection_t* capture,
                 const ERect& rect);

    VstHost& host;
    qeb::os::X11WindowBackEnd* screen;
    qeb::os::WindowSystem windows;
    qeb::os::Window* hostWindow = nullptr;
    xcb_connection_t* captureConnection;
    ERect rect;
    Pacing pacing;
    bool editorOpen = false;
    bool closeWanted = false;
    mutable int captureErrors = 0;

    // Takes what the server sent the capture connection (only errors can
    // come there), counting the errors.
    void drainCapture() const;
};
