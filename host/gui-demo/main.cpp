// qeb-gui-demo: shows the preset-bar controls in a top-level X11 window, pumping
// the editor's idle work at 60 Hz, and prints every value they report.
//
//   qeb-gui-demo                 open a window (close it to quit)
//   qeb-gui-demo --frames N      quit by itself after N idle ticks
//   qeb-gui-demo --frames N --screenshot FILE
//                                and write what the window shows then to FILE
//   qeb-gui-demo --png FILE      draw offscreen into FILE instead
#include <CPSKickButton.h>
#include <CPSOnOffButton.h>
#include <CPSRockerSwitch.h>
#include <CSaveLoadButton.h>
#include <MyFrame.h>

#include <CBitmap.h>
#include <CParamDisplay.h>
#include <X11PlatformFrame.h>
#include <offscreen.h>
#include <resources.h>

#include <RunLoop.h>
#include <WindowCapture.h>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace VSTGUI;

namespace {

constexpr int32_t kKickId = 1, kSaveLoadId = 2, kRockerId = 3, kOnOffId = 4;
constexpr CCoord kWidth = 320, kHeight = 120;

// A strip of images, each a face of one colour with a darker rim; the rocker's
// images also mark the half they stand for.
void registerStrip(int32_t id, int32_t width, int32_t imageHeight, const std::vector<uint32_t>& faces,
                   bool halves = false)
{
    const int32_t height = imageHeight * static_cast<int32_t>(faces.size());
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y) {
        const int32_t image = y / imageHeight;
        const int32_t row = y % imageHeight;
        for (int32_t x = 0; x < width; ++x) {
            uint32_t colour = faces[static_cast<size_t>(image)];
            const bool rim = x == 0 || x == width - 1 || row == 0 || row == imageHeight - 1;
            const bool divider = halves && x == width / 2;
            if (rim || divider)
                colour = (colour >> 1) & 0x7F7F7F;
            pixels[static_cast<size_t>(y) * width + x] = 0xFF000000u | colour;
        }
    }
    registerPixelResource(id, width, height, pixels.data());
}

void registerArt()
{
    registerStrip(kKickId, 48, 14, {0x8090A0, 0xA0B0C0, 0x506070});
    registerStrip(kSaveLoadId, 24, 14, {0x90A080, 0xB0C0A0, 0x607050});
    registerStrip(kRockerId, 40, 14, {0x9090A0, 0xB0B0D0, 0xB0B0D0, 0x505080, 0x505080}, true);
    registerStrip(kOnOffId, 24, 14, {0x806060, 0xA08080, 0xE04040});
}

class Printer : public CControlListener
{
public:
    void valueChanged(CControl* control) override
    {
        std::printf("tag %d value %.2f\n", control->getTag(), control->getValue());
        std::fflush(stdout);
    }
};

// Builds the frame's contents: one control of each kind, left to right.
void populate(CFrame* frame, CControlListener* listener)
{
    frame->setBackgroundColor(CColor{189, 207, 218, 255});
    auto add = [&](CView* view) { frame->addView(view); };
    auto* kick = new CBitmap(kKickId);
    add(new CPSKickButton(CRect(20, 50, 68, 64), listener, 1013, 14, kick, CPoint(0, 0), true));
    kick->forget();
    auto* saveLoad = new CBitmap(kSaveLoadId);
    add(new CSaveLoadButton(CRect(90, 50, 114, 64), listener, 1002, 14, saveLoad, CPoint(0, 0)));
    saveLoad->forget();
    auto* rocker = new CBitmap(kRockerId);
    add(new CPSRockerSwitch(CRect(140, 50, 180, 64), listener, 1001, 14, rocker, CPoint(0, 0), kHorizontal));
    rocker->forget();
    auto* onOff = new CBitmap(kOnOffId);
    add(new CPSOnOffButton(CRect(210, 50, 234, 64), listener, 7, onOff));
    onOff->forget();
    auto* caption = new CParamDisplay(CRect(0, 90, kWidth, 110));
    caption->setStringConvert([](float, char* text) {
        std::strcpy(text, "double-click | left/right | rocker, wheel | on/off");
    });
    caption->setFont(kNormalFontVerySmall);
    caption->setFontColor(CColor{36, 36, 32, 255});
    caption->setBackColor(CColor{189, 207, 218, 255});
    caption->setMouseEnabled(false);
    add(caption);
}

int renderPng(const char* path)
{
    Printer printer;
    auto* frame = new MyFrame(CRect(0, 0, kWidth, kHeight), nullptr, nullptr);
    populate(frame, &printer);
    // Show a hover and a pressed state, so the picture has more than rest images.
    offscreen::move(frame, CPoint(150, 57));
    offscreen::press(frame, CPoint(175, 57));
    frame->idle();
    const bool written = offscreen::writePng(frame, path);
    offscreen::release(frame, CPoint(175, 57));
    frame->close();
    if (!written) {
        std::fprintf(stderr, "gui-demo: cannot write %s\n", path);
        return 1;
    }
    return 0;
}

xcb_atom_t internAtom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return atom;
}

// Waits until both connections' requests are carried out, then reads the
// window back from the server.
bool writeScreenshot(xcb_connection_t* connection, xcb_window_t window, CFrame* frame, const char* path)
{
    if (auto* shown = dynamic_cast<X11PlatformFrame*>(frame->getPlatformFrame()))
        shown->sync();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    std::string error;
    const RgbImage image =
        CaptureWindow(connection, window, static_cast<int>(kWidth), static_cast<int>(kHeight), &error);
    if (image.empty() || !image.writePng(path, &error)) {
        std::fprintf(stderr, "gui-demo: no screenshot: %s\n", error.c_str());
        return false;
    }
    return true;
}

int runWindow(long frames, const char* screenshot)
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "gui-demo: no X display (try --png FILE)\n");
        xcb_disconnect(connection);
        return 1;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    const uint32_t values[] = {screen->white_pixel, XCB_EVENT_MASK_STRUCTURE_NOTIFY};
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, kWidth, kHeight, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK,
                      values);
    const char title[] = "gui-demo";
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        sizeof(title) - 1, title);
    const xcb_atom_t protocols = internAtom(connection, "WM_PROTOCOLS");
    const xcb_atom_t deleteWindow = internAtom(connection, "WM_DELETE_WINDOW");
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, protocols, XCB_ATOM_ATOM, 32, 1, &deleteWindow);
    xcb_map_window(connection, window);
    xcb_flush(connection);

    Printer printer;
    auto* frame = new MyFrame(CRect(0, 0, kWidth, kHeight), reinterpret_cast<void*>(static_cast<uintptr_t>(window)),
                              nullptr);
    if (!frame->getPlatformFrame()) {
        std::fprintf(stderr, "gui-demo: the controls cannot be shown in the window\n");
        frame->close();
        xcb_disconnect(connection);
        return 1;
    }
    populate(frame, &printer);

    bool running = true;
    for (long tick = 0; running && (frames < 0 || tick < frames); ++tick) {
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_CLIENT_MESSAGE &&
                reinterpret_cast<xcb_client_message_event_t*>(event)->data.data32[0] == deleteWindow)
                running = false;
            if ((event->response_type & 0x7f) == XCB_DESTROY_NOTIFY)
                running = false;
            std::free(event);
        }
        if (xcb_connection_has_error(connection))
            break;
        // What a host's editor-idle request does.
        frame->getPlatformFrame()->processEvents();
        qeb::os::RunLoop::Current().Pump(); // the rocker's wheel return
        frame->idle();
        frame->paintDamage();
        std::this_thread::sleep_for(std::chrono::milliseconds(16));
    }
    const bool shot = !screenshot || (running && writeScreenshot(connection, window, frame, screenshot));
    frame->close();
    xcb_destroy_window(connection, window);
    xcb_flush(connection);
    xcb_disconnect(connection);
    return shot ? 0 : 1;
}

} // namespace

int main(int argc, char** argv)
{
    registerArt();
    long frames = -1;
    const char* screenshot = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--png") && i + 1 < argc)
            return renderPng(argv[i + 1]);
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
            frames = std::strtol(argv[++i], nullptr, 10);
            continue;
        }
        // A screenshot is taken at the end of a counted run only.
        if (!std::strcmp(argv[i], "--screenshot") && i + 1 < argc && frames >= 0) {
            screenshot = argv[++i];
            continue;
        }
        std::fprintf(stderr, "usage: qeb-gui-demo [--frames N [--screenshot FILE]] | --png FILE\n");
        return 2;
    }
    return runWindow(frames, screenshot);
}
