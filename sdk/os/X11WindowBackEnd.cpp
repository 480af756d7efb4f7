/*
 * Shows the model's windows on an X server through xcb. Changes in the model arrive as back end
 * calls and become X requests, flushed before each call returns. Two maps, ids_ from window to X
 * id and windows_ the other way, tie both sides together: WindowCreated fills them,
 * WindowDisposing clears them, and calls for a window without an id do nothing. In the other
 * direction Pump takes X events, Handle translates them and Deliver sends them to the model's
 * window. Sync may set events aside in pending_, which Pump handles before newer ones.
 */
#include "X11WindowBackEnd.h"

#include "XcbVisual.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace qeb::os {

namespace {

// The close request needs no bit here: a client message sent with an empty event mask goes to the
// client that created the window.
constexpr std::uint32_t kEventMask =
    XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_STRUCTURE_NOTIFY;

// Size hints flags: the position and size are the program's own wish, so a
// window manager leaves them as they are.
constexpr std::uint32_t kUserPosition = 1u << 0;
constexpr std::uint32_t kUserSize = 1u << 1;
// The property is an array of 32-bit words: flags, x, y, width and height come first, and the rest
// stay zero because no flag announces them.
constexpr std::uint32_t kSizeHintsWords = 18;
// Decorations field of the window-manager hints, and its "none".
constexpr std::uint32_t kMotifHintsDecorations = 1u << 1;
constexpr std::uint32_t kMotifHintsWords = 5;

// X positions are signed 16-bit values. Clamping turns 40000 into 32767, where a bare cast would
// wrap it to -25536 and put the window on the opposite side.
std::int16_t Coordinate(int value)
{
    return static_cast<std::int16_t>(std::clamp(value, int{std::numeric_limits<std::int16_t>::min()},
                                                int{std::numeric_limits<std::int16_t>::max()}));
}

// X has no empty windows; a model window of no size still gets one pixel.
std::uint16_t Extent(int value)
{
    // A zero or negative size gives 1, and 70000 gives 65535, the largest an unsigned 16-bit field
    // holds.
    return static_cast<std::uint16_t>(std::clamp(value, 1, int{std::numeric_limits<std::uint16_t>::max()}));
}

// Fits an 8-bit channel into the bits of its mask; adding 127 rounds to the nearest step. For 128
// and mask 0xF800 the shift is 11 and top is 31, so (3968 + 127) / 255 gives 16, placed as 0x8000.
// An empty mask returns early, since its shift of 32 would be undefined.
std::uint32_t ScaleChannel(std::uint32_t value8, std::uint32_t mask)
{
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t top = mask >> shift;
    return ((value8 * top + 127) / 255) << shift;
}

} // namespace

std::unique_ptr<X11WindowBackEnd> X11WindowBackEnd::Connect(const char* displayName)
{
    int screen = 0;
    xcb_connection_t* connection = xcb_connect(displayName, &screen);
    // xcb_connect hands back an object even when it fails, and that object has to be released with
    // xcb_disconnect too.
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return nullptr;
    }
    std::unique_ptr<X11WindowBackEnd> backEnd(new X11WindowBackEnd(connection, screen));
    // The constructor found no such screen. Dropping the object closes the connection through the
    // destructor.
    if (backEnd->root_ == 0)
        return nullptr;
    return backEnd;
}

X11WindowBackEnd::X11WindowBackEnd(xcb_connection_t* connection, int screenNumber) : connection_(connection)
{
    xcb_screen_iterator_t screens = xcb_setup_roots_iterator(xcb_get_setup(connection_));
    // Screens can only be reached by stepping through the list. A number past the end uses it up,
    // and the constructor returns before root_ is set, which Connect checks.
    for (int i = 0; i < screenNumber && screens.rem; ++i)
        xcb_screen_next(&screens);
    if (!screens.rem)
        return;
    const xcb_screen_t* screen = screens.data;
    root_ = screen->root;
    rootVisual_ = screen->root_visual;
    if (const xcb_visualtype_t* visual = FindXcbVisual(screen, rootVisual_)) {
        // On a true colour visual PixelOf can compute pixels from these masks; otherwise it has to
        // ask the server.
        trueColour_ = visual->_class == XCB_VISUAL_CLASS_TRUE_COLOR;
        masks_[0] = visual->red_mask;
        masks_[1] = visual->green_mask;
        masks_[2] = visual->blue_mask;
    }
    // Looked up once and kept, as each lookup waits for the server's answer.
    wmProtocols_ = Atom("WM_PROTOCOLS");
    wmDeleteWindow_ = Atom("WM_DELETE_WINDOW");
    motifHints_ = Atom("_MOTIF_WM_HINTS");
}

X11WindowBackEnd::~X11WindowBackEnd()
{
    for (const auto& [id, window] : windows_)
        xcb_destroy_window(connection_, id);
    // These events were allocated by xcb with malloc and never reached Handle, which would have
    // freed them.
    for (void* event : pending_)
        std::free(event);
    xcb_disconnect(connection_);
}

std::uint32_t X11WindowBackEnd::Atom(const char* name)
{
    // The 0 asks the server to create the atom if it does not exist yet. A failed request has no
    // reply and gives XCB_ATOM_NONE.
    const auto cookie = xcb_intern_atom(connection_, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection_, cookie, nullptr);
    const std::uint32_t atom = reply ? reply->atom : std::uint32_t{XCB_ATOM_NONE};
    std::free(reply);
    return atom;
}

std::uint32_t X11WindowBackEnd::DefaultBackground(WindowClass windowClass)
{
    return windowClass == kSheetWindowClass ? 0x2B2B2Bu : 0xD6D6D6u;
}

// Turns 0xRRGGBB into a pixel value. With 5, 6 and 5 bit masks, 0xD6D6D6 scales to 26, 53 and 26,
// which together make 0xD6BA.
std::uint32_t X11WindowBackEnd::PixelOf(std::uint32_t rgb)
{
    const std::uint32_t r = (rgb >> 16) & 0xFF, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
    if (trueColour_)
        return ScaleChannel(r, masks_[0]) | ScaleChannel(g, masks_[1]) | ScaleChannel(b, masks_[2]);
    if (const auto found = allocated_.find(rgb); found != allocated_.end())
        return found->second;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data;
    // X colours have 16 bits per channel. Multiplying by 257 repeats the byte, so 0xD6 becomes
    // 0xD6D6 and 0xFF reaches the full 0xFFFF.
    const auto cookie = xcb_alloc_color(connection_, screen->default_colormap, static_cast<std::uint16_t>(r * 257),
                                        static_cast<std::uint16_t>(g * 257), static_cast<std::uint16_t>(b * 257));
    xcb_alloc_color_reply_t* reply = xcb_alloc_color_reply(connection_, cookie, nullptr);
    const std::uint32_t pixel = reply ? reply->pixel : screen->black_pixel;
    std::free(reply);
    // The answer is kept, be it the allocated pixel or the black fallback, so a colour costs one
    // round trip.
    allocated_.emplace(rgb, pixel);
    return pixel;
}

// X gives no window the id 0, so 0 can stand for a window this back end does not know.
std::uint32_t X11WindowBackEnd::IdOf(const Window& window) const
{
    const auto found = ids_.find(&window);
    return found == ids_.end() ? 0 : found->second;
}

// It becomes readable for data still on the socket only. Events that Sync moved to pending_ or
// that xcb has already read do not show here, so Pump must not depend on it alone.
int X11WindowBackEnd::FileDescriptor() const
{
    return xcb_get_file_descriptor(connection_);
}

bool X11WindowBackEnd::ConnectionLost() const { return xcb_connection_has_error(connection_) != 0; }

void X11WindowBackEnd::Sync()
{
    // The focus itself is not wanted. The server works through requests in order, so once this
    // reply is in, errors and events from the earlier requests have been read into xcb's queue.
    std::free(xcb_get_input_focus_reply(connection_, xcb_get_input_focus(connection_), nullptr));
    while (xcb_generic_event_t* event = xcb_poll_for_queued_event(connection_)) {
        if (event->response_type == 0) {
            ++errors_;
            std::free(event);
        } else {
            // Kept in arrival order for the next Pump, which passes ownership to Handle.
            pending_.push_back(event);
        }
    }
}

void X11WindowBackEnd::SetBackground(const Window& window, std::uint32_t rgb)
{
    const std::uint32_t id = IdOf(window);
    if (!id)
        return;
    const std::uint32_t pixel = PixelOf(rgb);
    // A new background pixel does not repaint by itself. The clear does: width and height 0 reach
    // to the window's edges, and the 1 asks for expose events, which come back as draw events.
    xcb_change_window_attributes(connection_, id, XCB_CW_BACK_PIXEL, &pixel);
    xcb_clear_area(connection_, 1, id, 0, 0, 0, 0);
    xcb_flush(connection_);
}

void X11WindowBackEnd::SetTitle(const Window& window, const std::string& title)
{
    const std::uint32_t id = IdOf(window);
    if (!id)
        return;
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                        static_cast<std::uint32_t>(title.size()), title.data());
    xcb_flush(connection_);
}

void X11WindowBackEnd::WindowCreated(Window& window)
{
    const std::uint32_t id = xcb_generate_id(connection_);
    const WindowRect& b = window.Bounds();
    // The values must follow the order of the mask bits, lowest first: background pixel, then
    // event mask. The window is not mapped here; VisibilityChanged does that.
    const std::uint32_t values[] = {PixelOf(DefaultBackground(window.Class())), kEventMask};
    xcb_create_window(connection_, XCB_COPY_FROM_PARENT, id, root_, Coordinate(b.left), Coordinate(b.top),
                      Extent(b.Width()), Extent(b.Height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, rootVisual_,
                      XCB_CW_BACK_PIXEL | XCB_CW_EVENT_MASK, values);
    // Announces that the program handles closing itself. Without it a window manager would
    // typically cut the connection instead of sending the message that Handle turns into
    // kEventWindowClose.
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, wmProtocols_, XCB_ATOM_ATOM, 32, 1,
                        &wmDeleteWindow_);
    std::uint32_t hints[kSizeHintsWords] = {kUserPosition | kUserSize, static_cast<std::uint32_t>(b.left),
                                            static_cast<std::uint32_t>(b.top), Extent(b.Width()),
                                            Extent(b.Height())};
    xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                        32, kSizeHintsWords, hints);
    // A sheet is part of its owner's window and has no frame of its own.
    if (window.Class() == kSheetWindowClass) {
        // The first word says that only the decorations field counts; that field is the third
        // word, and 0 there means no frame.
        const std::uint32_t motif[kMotifHintsWords] = {kMotifHintsDecorations, 0, 0, 0, 0};
        xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, motifHints_, motifHints_, 32, kMotifHintsWords,
                            motif);
    }
    ids_[&window] = id;
    windows_[id] = &window;
    xcb_flush(connection_);
}

void X11WindowBackEnd::WindowDisposing(Window& window)
{
    const std::uint32_t id = IdOf(window);
    if (!id)
        return;
    xcb_destroy_window(connection_, id);
    // With both entries gone, X events still queued for this id find no window in Deliver and are
    // dropped.
    ids_.erase(&window);
    windows_.erase(id);
    xcb_flush(connection_);
}

void X11WindowBackEnd::BoundsChanged(Window& window)
{
    const std::uint32_t id = IdOf(window);
    if (!id)
        return;
    const WindowRect& b = window.Bounds();
    // Listed in the order of the mask bits: x, y, width, height. A negative position is
    // sign-extended into its 32-bit word, so -5 still arrives as -5.
    const std::uint32_t values[] = {static_cast<std::uint32_t>(Coordinate(b.left)),
                                    static_cast<std::uint32_t>(Coordinate(b.top)), Extent(b.Width()),
                                    Extent(b.Height())};
    xcb_configure_window(connection_, id,
                         XCB_CONFIG_WINDOW_X | XCB_CONFIG_WINDOW_Y | XCB_CONFIG_WINDOW_WIDTH |
                             XCB_CONFIG_WINDOW_HEIGHT,
                         values);
    xcb_flush(connection_);
}

void X11WindowBackEnd::VisibilityChanged(Window& window)
{
    const std::uint32_t id = IdOf(window);
    if (!id)
        return;
    if (window.IsVisible())
        xcb_map_window(connection_, id);
    else
        xcb_unmap_window(connection_, id);
    xcb_flush(connection_);
}

void X11WindowBackEnd::GroupChanged(Window& window)
{
    UpdateTransientOwners(*window.Group());
}

// A sheet belongs to the first other window of its group: a window manager
// keeps it above that one and treats them as one.
void X11WindowBackEnd::UpdateTransientOwners(const WindowGroup& group)
{
    const std::vector<Window*> members = group.Windows();
    std::uint32_t owner = 0;
    // The list runs front to back, so the frontmost window that is no sheet and has an id becomes
    // the owner. If there is none, owner ends as 0.
    for (const Window* member : members)
        if (member->Class() != kSheetWindowClass && (owner = IdOf(*member)) != 0)
            break;
    for (const Window* member : members) {
        const std::uint32_t id = IdOf(*member);
        if (!id || member->Class() != kSheetWindowClass)
            continue;
        // Without an owner the property is removed, so a sheet does not stay tied to a window it
        // no longer shares a group with.
        if (owner)
            xcb_change_property(connection_, XCB_PROP_MODE_REPLACE, id, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW,
                                32, 1, &owner);
        else
            xcb_delete_property(connection_, id, XCB_ATOM_WM_TRANSIENT_FOR);
    }
    xcb_flush(connection_);
}

void X11WindowBackEnd::StackingChanged(WindowSystem& system)
{
    // Raising from the back to the front leaves the front one on top. Only
    // the stacking mode is given, so that a window manager's frames around
    // the windows do not make the requests fail.
    const std::vector<Window*> order = system.WindowsFrontToBack();
    const std::uint32_t above = XCB_STACK_MODE_ABOVE;
    // For the order A B C this raises C, then B, then A.
    for (auto it = order.rbegin(); it != order.rend(); ++it)
        if (const std::uint32_t id = IdOf(**it))
            xcb_configure_window(connection_, id, XCB_CONFIG_WINDOW_STACK_MODE, &above);
    xcb_flush(connection_);
}

std::uintptr_t X11WindowBackEnd::NativeHandle(const Window& window) const
{
    return IdOf(window);
}

void X11WindowBackEnd::Pump(WindowSystem&)
{
    std::vector<void*> queued;
    // Swapped out first, because a handler may call Sync, which appends to pending_ and could
    // invalidate the walk. Events added that way wait for the next Pump.
    queued.swap(pending_);
    for (void* event : queued)
        Handle(event);
    while (xcb_generic_event_t* event = xcb_poll_for_event(connection_))
        Handle(event);
}

void X11WindowBackEnd::Handle(void* raw)
{
    auto* event = static_cast<xcb_generic_event_t*>(raw);
    // The top bit marks an event sent by another client, as a window manager's close message is:
    // 161 becomes 33, XCB_CLIENT_MESSAGE. Code 0 is an error report.
    switch (event->response_type & 0x7F) {
    case 0:
        ++errors_;
        break;
    case XCB_EXPOSE: {
        const auto* expose = reinterpret_cast<const xcb_expose_event_t*>(event);
        // count tells how many expose events for the same window still follow. Three damaged areas
        // arrive with 2, 1 and 0 and cause a single draw event.
        if (expose->count == 0)
            Deliver(expose->window, {{kEventClassWindow, kEventWindowDrawContent}});
        break;
    }
    case XCB_BUTTON_PRESS: {
        const auto* press = reinterpret_cast<const xcb_button_press_event_t*>(event);
        // The position is relative to the window's content, as WindowEvent expects; Dispatch fills
        // in the null window.
        Deliver(press->event, {{kEventClassWindow, kEventWindowClickContentRgn}, nullptr, press->event_x,
                               press->event_y});
        break;
    }
    case XCB_CLIENT_MESSAGE: {
        const auto* message = reinterpret_cast<const xcb_client_message_event_t*>(event);
        if (message->type == wmProtocols_ && message->format == 32 && message->data.data32[0] == wmDeleteWindow_)
            Deliver(message->window, {{kEventClassWindow, kEventWindowClose}});
        break;
    }
    default:
        break;
    }
    // Handle owns the event on every path. Deliver was given copies of the fields, so nothing
    // points into it any more.
    std::free(event);
}

void X11WindowBackEnd::Deliver(std::uint32_t id, WindowEvent event)
{
    // Looked up for each event: an earlier handler may have disposed of it.
    const auto found = windows_.find(id);
    if (found != windows_.end())
        found->second->SendEvent(event);
}

} // namespace qeb::os
