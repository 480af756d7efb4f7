#include "X11PlatformFrame.h"

#include "CDispatchScope.h"
#include "CDrawContext.h"
#include "CFrame.h"
#include "XcbVisual.h"

#include <cairo-xcb.h>
#include <cairo.h>
#include <xcb/xcb_keysyms.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace VSTGUI {

std::atomic<uint64_t> X11PlatformFrame::errors{0};

namespace {

X11PlatformFrame::MenuShownHook menuShownHook = nullptr;
void* menuShownContext = nullptr;

// Keysyms of the keys that have a virtual key code (X protocol values).
struct KeyMapping
{
    xcb_keysym_t keysym;
    unsigned char virt;
};
constexpr KeyMapping kVirtualKeys[] = {
    {0xff08, kVKeyBack},  {0xff09, kVKeyTab},   {0xff0d, kVKeyReturn}, {0xff1b, kVKeyEscape},
    {0xff50, kVKeyHome},  {0xff51, kVKeyLeft},  {0xff52, kVKeyUp},     {0xff53, kVKeyRight},
    {0xff54, kVKeyDown},  {0xff57, kVKeyEnd},   {0xff8d, kVKeyEnter},  {0xffff, kVKeyDelete},
};

CButtonState modifiersOf(uint16_t state)
{
    CButtonState buttons = 0;
    if (state & XCB_MOD_MASK_SHIFT)
        buttons |= kShift;
    if (state & XCB_MOD_MASK_CONTROL)
        buttons |= kControl;
    if (state & XCB_MOD_MASK_1)
        buttons |= kAlt;
    return buttons;
}

CButtonState buttonsOf(uint16_t state)
{
    CButtonState buttons = modifiersOf(state);
    if (state & XCB_BUTTON_MASK_1)
        buttons |= kLButton;
    if (state & XCB_BUTTON_MASK_2)
        buttons |= kMButton;
    if (state & XCB_BUTTON_MASK_3)
        buttons |= kRButton;
    return buttons;
}

CButtonState buttonOf(uint8_t detail)
{
    switch (detail) {
    case 1:
        return kLButton;
    case 2:
        return kMButton;
    case 3:
        return kRButton;
    default:
        return 0;
    }
}

bool isWheelButton(uint8_t detail) { return detail >= 4 && detail <= 7; }

constexpr uint32_t kWindowEvents = XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                   XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                                   XCB_EVENT_MASK_ENTER_WINDOW | XCB_EVENT_MASK_LEAVE_WINDOW |
                                   XCB_EVENT_MASK_FOCUS_CHANGE;
constexpr uint32_t kKeyEvents = XCB_EVENT_MASK_KEY_PRESS | XCB_EVENT_MASK_KEY_RELEASE;

void finishSurface(cairo_surface_t* surface)
{
    if (!surface)
        return;
    // The surface's device caches this connection's state; it must go before
    // the connection does.
    cairo_device_t* device = cairo_device_reference(cairo_surface_get_device(surface));
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    if (device) {
        cairo_device_finish(device);
        cairo_device_destroy(device);
    }
}

// Lays out and draws a pop-up menu: columns of entries, the current one
// checked when asked.
struct MenuLayout
{
    const PopupMenuRequest& request;
    int32_t perColumn;
    int32_t columns;
    int32_t rows;
    int32_t columnWidth;
    static constexpr int32_t kItemHeight = 16;
    static constexpr int32_t kCheckSpace = 16;

    explicit MenuLayout(const PopupMenuRequest& r) : request(r)
    {
        const auto count = static_cast<int32_t>(r.titles.size());
        perColumn = r.itemsPerColumn > 0 ? std::min(r.itemsPerColumn, count) : count;
        columns = (count + perColumn - 1) / perColumn;
        rows = perColumn;
        cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
        auto* measure = new CDrawContext(scratch);
        measure->setFont(kNormalFont);
        CCoord widest = 40;
        for (const std::string& title : r.titles)
            widest = std::max(widest, measure->getStringWidth(title.c_str()));
        measure->forget();
        cairo_surface_destroy(scratch);
        columnWidth = static_cast<int32_t>(widest) + kCheckSpace + 12;
    }
    int32_t width() const { return columns * columnWidth; }
    int32_t height() const { return rows * kItemHeight; }
    CRect itemRect(int32_t index) const
    {
        const int32_t column = index / perColumn;
        const int32_t row = index % perColumn;
        return CRect(column * columnWidth, row * kItemHeight, (column + 1) * columnWidth, (row + 1) * kItemHeight);
    }
    int32_t itemAt(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= width() || y >= height())
            return -1;
        const int32_t index = (x / columnWidth) * perColumn + y / kItemHeight;
        return index < static_cast<int32_t>(request.titles.size()) ? index : -1;
    }
    void draw(cairo_surface_t* surface, int32_t hot) const
    {
        auto* context = new CDrawContext(surface);
        context->setFillColor(CColor{245, 245, 245, 255});
        context->drawRect(CRect(0, 0, width(), height()), kDrawFilled);
        context->setFont(kNormalFont);
        for (int32_t i = 0; i < static_cast<int32_t>(request.titles.size()); ++i) {
            const CRect item = itemRect(i);
            if (i == hot) {
                context->setFillColor(CColor{60, 110, 200, 255});
                context->drawRect(item, kDrawFilled);
            }
            const CColor ink = i == hot ? kWhiteCColor : kBlackCColor;
            if (request.checkCurrent && i == request.current) {
                context->setFrameColor(ink);
                context->setLineWidth(2);
                context->setDrawMode(kAntiAliasing);
                const CPoint a(item.left + 4, item.top + 8), b(item.left + 7, item.top + 11),
                    c(item.left + 12, item.top + 4);
                context->drawLine(a, b);
                context->drawLine(b, c);
            }
            context->setFontColor(ink);
            CRect text = item;
            text.left += kCheckSpace;
            context->drawString(request.titles[static_cast<size_t>(i)].c_str(), text, kLeftText);
        }
        context->setFrameColor(CColor{120, 120, 120, 255});
        context->setLineWidth(1);
        context->drawRect(CRect(0, 0, width(), height()), kDrawStroked);
        context->forget();
        cairo_surface_flush(surface);
    }
};

} // namespace

void X11PlatformFrame::setMenuShownHook(MenuShownHook hook, void* context)
{
    menuShownHook = hook;
    menuShownContext = context;
}

X11PlatformFrame::X11PlatformFrame(CFrame* owner, xcb_connection_t* c) : frame(owner), connection(c) {}

std::unique_ptr<X11PlatformFrame> X11PlatformFrame::create(CFrame* frame, xcb_connection_t* connection,
                                                           xcb_window_t parent)
{
    std::unique_ptr<X11PlatformFrame> platform(new X11PlatformFrame(frame, connection));
    if (!platform->open(parent))
        return nullptr;
    return platform;
}

bool X11PlatformFrame::open(xcb_window_t parent)
{
    // A bad parent comes back as an error reply to these requests, not as an
    // error event: nothing needs catching process-wide.
    xcb_generic_error_t* error = nullptr;
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, parent), &error);
    std::free(error);
    if (!geometry)
        return false;
    const xcb_window_t root = geometry->root;
    std::free(geometry);
    error = nullptr;
    xcb_get_window_attributes_reply_t* attributes =
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, parent), &error);
    std::free(error);
    if (!attributes)
        return false;
    const xcb_visualid_t visualId = attributes->visual;
    const bool inputOnly = attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY;
    std::free(attributes);

    for (auto it = xcb_setup_roots_iterator(xcb_get_setup(connection)); it.rem; xcb_screen_next(&it))
        if (it.data->root == root)
            screen = it.data;
    if (!screen)
        return false;
    visual = qeb::os::FindXcbVisual(screen, inputOnly ? screen->root_visual : visualId);
    if (!visual)
        return false;

    width = std::max(1, static_cast<int32_t>(frame->getViewSize().getWidth()));
    height = std::max(1, static_cast<int32_t>(frame->getViewSize().getHeight()));
    parentWindow = parent;
    window = xcb_generate_id(connection);
    // No keys: until a view is being edited they go past this window to the
    // host's, as X hands a key up from the window under the pointer.
    const xcb_void_cookie_t cookie = xcb_create_window_checked(
        connection, XCB_COPY_FROM_PARENT, window, parent, 0, 0, static_cast<uint16_t>(width),
        static_cast<uint16_t>(height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, visual->visual_id, XCB_CW_EVENT_MASK,
        &kWindowEvents);
    if (xcb_generic_error_t* failed = xcb_request_check(connection, cookie)) {
        std::free(failed);
        window = 0;
        return false;
    }
    xcb_map_window(connection, window);
    surface = cairo_xcb_surface_create(connection, window, visual, width, height);
    keySymbols = xcb_key_symbols_alloc(connection);
    xcb_flush(connection);
    return true;
}

X11PlatformFrame::~X11PlatformFrame() { close(); }

void X11PlatformFrame::close()
{
    if (!connection)
        return;
    // A key the frame took may still be down; its release will find no
    // window here, so the focus goes back now.
    keysWanted = false;
    heldKeys.reset();
    updateKeyTaking();
    finishSurface(surface);
    surface = nullptr;
    if (keySymbols)
        xcb_key_symbols_free(keySymbols);
    keySymbols = nullptr;
    if (window)
        xcb_destroy_window(connection, window);
    window = 0;
    screen = nullptr;
    visual = nullptr;
    if (!xcb_connection_has_error(connection)) {
        // Let the server finish with our window before we hang up, so any
        // error it reports is seen and counted, and the window is gone for
        // everyone once this returns (the host may destroy its own next).
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        while (xcb_generic_event_t* event = xcb_poll_for_event(connection)) {
            if (event->response_type == 0)
                ++errors;
            std::free(event);
        }
    }
    xcb_disconnect(connection);
    connection = nullptr;
}

void X11PlatformFrame::sync()
{
    if (!connection)
        return;
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    processEvents();
}

void X11PlatformFrame::processEvents()
{
    // A handler may close the frame (a host that closes the editor from
    // inside a call the editor makes): the dispatch keeps the frame, which
    // owns this object, and its views until the loop is out, and a close
    // hangs up, so the rest of the queue goes unread.
    CDispatchScope dispatch;
    while (connection) {
        xcb_generic_event_t* event = xcb_poll_for_event(connection);
        if (!event)
            break;
        handle(event);
        std::free(event);
    }
    presentPending();
}

void X11PlatformFrame::handle(xcb_generic_event_t* event)
{
    switch (event->response_type & 0x7f) {
    case 0:
        ++errors;
        break;
    case XCB_EXPOSE: {
        auto* e = reinterpret_cast<xcb_expose_event_t*>(event);
        pendingExpose.unite(CRect(e->x, e->y, e->x + e->width, e->y + e->height));
        break;
    }
    case XCB_BUTTON_PRESS: {
        auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);
        CPoint where(e->event_x, e->event_y);
        if (isWheelButton(e->detail)) {
            const CMouseWheelAxis axis = e->detail <= 5 ? kMouseWheelAxisY : kMouseWheelAxisX;
            const float distance = (e->detail == 4 || e->detail == 6) ? 1.f : -1.f;
            frame->onWheel(where, axis, distance, buttonsOf(e->state));
            break;
        }
        CButtonState buttons = buttonsOf(e->state) | buttonOf(e->detail);
        const bool isDouble = e->detail == lastPressButton && !lastPressWasDouble &&
                              e->time - lastPressTime <= kDoubleClickMs &&
                              std::abs(e->event_x - lastPressX) <= kDoubleClickDistance &&
                              std::abs(e->event_y - lastPressY) <= kDoubleClickDistance;
        if (isDouble)
            buttons |= kDoubleClick;
        lastPressWasDouble = isDouble;
        lastPressTime = e->time;
        lastPressButton = e->detail;
        lastPressX = e->event_x;
        lastPressY = e->event_y;
        frame->onMouseDown(where, buttons);
        break;
    }
    case XCB_BUTTON_RELEASE: {
        auto* e = reinterpret_cast<xcb_button_release_event_t*>(event);
        if (isWheelButton(e->detail))
            break;
        CPoint where(e->event_x, e->event_y);
        frame->onMouseUp(where, buttonsOf(e->state) | buttonOf(e->detail));
        break;
    }
    case XCB_MOTION_NOTIFY: {
        auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(event);
        CPoint where(e->event_x, e->event_y);
        frame->onMouseMoved(where, buttonsOf(e->state));
        break;
    }
    case XCB_ENTER_NOTIFY:
    case XCB_LEAVE_NOTIFY: {
        auto* e = reinterpret_cast<xcb_enter_notify_event_t*>(event);
        if (e->mode != XCB_NOTIFY_MODE_NORMAL)
            break;
        CPoint where(e->event_x, e->event_y);
        if ((event->response_type & 0x7f) == XCB_ENTER_NOTIFY)
            frame->onMouseEntered(where, buttonsOf(e->state));
        else
            frame->onMouseExited(where, buttonsOf(e->state));
        break;
    }
    case XCB_KEY_PRESS:
    case XCB_KEY_RELEASE:
        handleKey(reinterpret_cast<xcb_key_press_event_t*>(event), (event->response_type & 0x7f) == XCB_KEY_PRESS);
        break;
    case XCB_FOCUS_OUT: {
        // Not losses of the window's own focus: a keyboard grab lends the
        // keys only for a while, and a "pointer" notice says only that the
        // pointer was here while the focus was elsewhere (one comes when the
        // window takes the focus). With a loss, the releases of keys still
        // down go to where the focus went: none is left to wait for here.
        auto* e = reinterpret_cast<xcb_focus_out_event_t*>(event);
        if (e->mode != XCB_NOTIFY_MODE_GRAB && e->detail != XCB_NOTIFY_DETAIL_POINTER) {
            heldKeys.reset();
            frame->onKeyboardFocusLost();
            updateKeyTaking();
        }
        break;
    }
    default:
        break;
    }
}

void X11PlatformFrame::handleKey(xcb_key_press_event_t* event, bool down)
{
    // A key is the frame's or the host's from its press on, and its release
    // goes the same way, whatever the view makes of the release or whether
    // the edit is still on: a host that tracks held keys gets each key whole
    // or not at all. A press counts as held while the view handles it, so
    // that the window keeps the keys through an edit that it ends (Return)
    // until its release has come here too. A key pressed after the edit
    // ended, while such a key is still down, is the host's.
    const xcb_keycode_t code = event->detail;
    if (down) {
        heldKeys.set(code);
        if (!keysWanted || !useKey(event, true)) {
            heldKeys.reset(code);
            passKeyOn(event, true);
        }
    } else if (heldKeys.test(code)) {
        heldKeys.reset(code);
        useKey(event, false);
    } else {
        passKeyOn(event, false);
    }
    updateKeyTaking();
}

bool X11PlatformFrame::useKey(xcb_key_press_event_t* event, bool down)
{
    if (!keySymbols)
        return false;
    const bool shifted = event->state & XCB_MOD_MASK_SHIFT;
    xcb_keysym_t keysym = xcb_key_symbols_get_keysym(keySymbols, event->detail, shifted ? 1 : 0);
    if (keysym == 0 && shifted)
        keysym = xcb_key_symbols_get_keysym(keySymbols, event->detail, 0);
    VstKeyCode code{0, 0, 0};
    if (event->state & XCB_MOD_MASK_SHIFT)
        code.modifier |= kModifierShift;
    if (event->state & XCB_MOD_MASK_CONTROL)
        code.modifier |= kModifierControl;
    if (event->state & XCB_MOD_MASK_1)
        code.modifier |= kModifierAlternate;
    for (const KeyMapping& key : kVirtualKeys)
        if (key.keysym == keysym)
            code.virt = key.virt;
    bool known = code.virt != 0;
    if (!known) {
        known = true;
        if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
            code.character = static_cast<VstInt32>(keysym); // Latin-1 keysyms are their code points
        else if ((keysym & 0xff000000) == 0x01000000)
            code.character = static_cast<VstInt32>(keysym & 0x00ffffff);
        else
            known = false;
    }
    return known && (down ? frame->onKeyDown(code) : frame->onKeyUp(code)) == 1;
}

void X11PlatformFrame::setTakesKeys(bool takes)
{
    keysWanted = takes;
    updateKeyTaking();
}

void X11PlatformFrame::updateKeyTaking()
{
    const bool takes = keysWanted || heldKeys.any();
    if (!connection || !window || takes == keysTaken)
        return;
    keysTaken = takes;
    const uint32_t events = kWindowEvents | (takes ? kKeyEvents : 0);
    xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &events);
    xcb_get_input_focus_reply_t* focus =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    if (takes) {
        // Keys reach a child window only when it has the input focus; where
        // the focus was is where it goes back to and where keys the edit
        // does not use are sent.
        if (focus && focus->focus != window) {
            keyOwner = focus->focus;
            keyOwnerRevert = focus->revert_to;
            keyOwnerKnown = true;
        }
        xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    } else if (keyOwnerKnown && focus && focus->focus == window) {
        // Only a focus that is still ours goes back: one that another window
        // took (the loss that ended the edit) stays where the user put it.
        // The old holder may be gone by now; the host's window stands in.
        xcb_generic_error_t* refused = xcb_request_check(
            connection, xcb_set_input_focus_checked(connection, keyOwnerRevert, keyOwner, XCB_CURRENT_TIME));
        if (refused)
            xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, parentWindow, XCB_CURRENT_TIME);
        std::free(refused);
    }
    std::free(focus);
    xcb_flush(connection);
}

xcb_window_t X11PlatformFrame::keyDestination(uint32_t mask, xcb_window_t& child)
{
    child = XCB_NONE;
    if (!keyOwnerKnown || keyOwner == XCB_NONE)
        return XCB_NONE; // no focus anywhere: X drops every key
    // Where X would have delivered the key had this window not taken the
    // focus: with the focus on an ancestor (or following the pointer), up
    // from here to the first window someone listens on, unless a window on
    // the way stops it or the focus window is passed; a focus window
    // elsewhere gets it itself.
    std::vector<xcb_window_t> above;
    for (xcb_window_t at = parentWindow; at != XCB_NONE;) {
        above.push_back(at);
        xcb_query_tree_reply_t* tree = xcb_query_tree_reply(connection, xcb_query_tree(connection, at), nullptr);
        if (!tree)
            return XCB_NONE;
        at = tree->parent;
        std::free(tree);
    }
    if (keyOwner != XCB_INPUT_FOCUS_POINTER_ROOT && std::find(above.begin(), above.end(), keyOwner) == above.end())
        return keyOwner;
    xcb_window_t below = window;
    for (const xcb_window_t at : above) {
        xcb_get_window_attributes_reply_t* attributes =
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, at), nullptr);
        if (!attributes)
            return XCB_NONE;
        const bool listened = attributes->all_event_masks & mask;
        const bool stopped = attributes->do_not_propagate_mask & mask;
        std::free(attributes);
        if (listened) {
            child = below;
            return at;
        }
        if (stopped || at == keyOwner)
            break;
        below = at;
    }
    return XCB_NONE;
}

void X11PlatformFrame::passKeyOn(const xcb_key_press_event_t* event, bool down)
{
    if (!connection || !window)
        return;
    const uint32_t mask = down ? XCB_EVENT_MASK_KEY_PRESS : XCB_EVENT_MASK_KEY_RELEASE;
    xcb_window_t child = XCB_NONE;
    const xcb_window_t destination = keyDestination(mask, child);
    if (destination == XCB_NONE)
        return;
    // The same key, as that window would have had it from the server.
    xcb_key_press_event_t key = *event;
    key.response_type = down ? XCB_KEY_PRESS : XCB_KEY_RELEASE;
    key.event = destination;
    key.child = child;
    key.same_screen = 1;
    if (xcb_translate_coordinates_reply_t* place = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, event->root, destination, event->root_x, event->root_y),
            nullptr)) {
        key.event_x = place->dst_x;
        key.event_y = place->dst_y;
        std::free(place);
    }
    char bytes[32] = {};
    static_assert(sizeof(key) == sizeof(bytes), "an X event is 32 bytes");
    std::memcpy(bytes, &key, sizeof(bytes));
    xcb_send_event(connection, 0, destination, mask, bytes);
    xcb_flush(connection);
}

void X11PlatformFrame::presentPending()
{
    if (!pendingExpose.isEmpty())
        present(pendingExpose);
    pendingExpose = CRect();
}

void X11PlatformFrame::present(const CRect& area)
{
    if (!surface)
        return;
    CRect shown = area;
    shown.bound(CRect(0, 0, width, height));
    if (shown.isEmpty())
        return;
    cairo_t* cr = cairo_create(surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, frame->getBackBuffer(), 0, 0);
    cairo_rectangle(cr, shown.left, shown.top, shown.getWidth(), shown.getHeight());
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    xcb_flush(connection);
}

int32_t X11PlatformFrame::popupMenu(const PopupMenuRequest& request)
{
    if (request.titles.empty() || !screen)
        return -1;
    const MenuLayout layout(request);
    xcb_visualtype_t* rootVisual = qeb::os::FindXcbVisual(screen, screen->root_visual);
    if (!rootVisual)
        return -1;

    // Where the frame's window lies on the screen.
    xcb_translate_coordinates_reply_t* origin = xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, screen->root, 0, 0), nullptr);
    if (!origin)
        return -1;
    int x = origin->dst_x + static_cast<int>(request.anchor.left);
    int y = origin->dst_y + static_cast<int>(request.anchor.bottom);
    if (request.currentUnderPointer && request.current >= 0 &&
        request.current < static_cast<int32_t>(request.titles.size())) {
        const CRect item = layout.itemRect(request.current);
        x = origin->dst_x + static_cast<int>(request.where.x - (item.left + item.right) / 2);
        y = origin->dst_y + static_cast<int>(request.where.y - (item.top + item.bottom) / 2);
    }
    std::free(origin);
    // On screen, though it may reach past the editor.
    x = std::clamp(x, 0, std::max(0, screen->width_in_pixels - layout.width()));
    y = std::clamp(y, 0, std::max(0, screen->height_in_pixels - layout.height()));

    const xcb_window_t menu = xcb_generate_id(connection);
    const uint32_t values[] = {screen->white_pixel, 1,
                               XCB_EVENT_MASK_EXPOSURE | XCB_EVENT_MASK_BUTTON_PRESS |
                                   XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION |
                                   XCB_EVENT_MASK_KEY_PRESS};
    xcb_create_window(connection, screen->root_depth, menu, screen->root, static_cast<int16_t>(x),
                      static_cast<int16_t>(y), static_cast<uint16_t>(layout.width()),
                      static_cast<uint16_t>(layout.height()), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual,
                      XCB_CW_BACK_PIXEL | XCB_CW_OVERRIDE_REDIRECT | XCB_CW_EVENT_MASK, values);
    xcb_map_window(connection, menu);
    std::free(xcb_grab_pointer_reply(
        connection,
        xcb_grab_pointer(connection, 1, menu,
                         XCB_EVENT_MASK_BUTTON_PRESS | XCB_EVENT_MASK_BUTTON_RELEASE | XCB_EVENT_MASK_POINTER_MOTION,
                         XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE, XCB_CURRENT_TIME),
        nullptr));
    std::free(xcb_grab_keyboard_reply(
        connection,
        xcb_grab_keyboard(connection, 1, menu, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    cairo_surface_t* menuSurface =
        cairo_xcb_surface_create(connection, menu, rootVisual, layout.width(), layout.height());
    xcb_flush(connection);
    if (menuShownHook)
        menuShownHook(menu, menuShownContext);

    int32_t hot = request.currentUnderPointer ? request.current : -1;
    // The menu is drawn offscreen, as the frame is, and the finished picture
    // goes to the window in one copy: text drawn straight onto the window
    // would go to the server as glyph requests, which cairo sends with
    // padding bytes it never sets. Waiting for the next event sends nothing:
    // the copy sits in the connection's buffer until it is flushed.
    cairo_surface_t* menuImage = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, layout.width(), layout.height());
    const auto paint = [&] {
        layout.draw(menuImage, hot);
        cairo_t* cr = cairo_create(menuSurface);
        cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
        cairo_set_source_surface(cr, menuImage, 0, 0);
        cairo_paint(cr);
        cairo_destroy(cr);
        cairo_surface_flush(menuSurface);
        xcb_flush(connection);
    };
    int32_t chosen = -1;
    bool moved = false;
    bool pressedInMenu = false;
    for (bool done = false; !done;) {
        xcb_generic_event_t* event = xcb_wait_for_event(connection);
        if (!event)
            break; // the connection is gone
        switch (event->response_type & 0x7f) {
        case 0:
            ++errors;
            break;
        case XCB_EXPOSE: {
            auto* e = reinterpret_cast<xcb_expose_event_t*>(event);
            if (e->window == menu && e->count == 0)
                paint();
            else if (e->window == window)
                pendingExpose.unite(CRect(e->x, e->y, e->x + e->width, e->y + e->height));
            break;
        }
        case XCB_MOTION_NOTIFY: {
            auto* e = reinterpret_cast<xcb_motion_notify_event_t*>(event);
            const int32_t item = layout.itemAt(e->root_x - x, e->root_y - y);
            if (item != hot) {
                hot = item;
                moved = true;
                paint();
            }
            break;
        }
        case XCB_BUTTON_PRESS: {
            auto* e = reinterpret_cast<xcb_button_press_event_t*>(event);
            if (isWheelButton(e->detail))
                break;
            if (layout.itemAt(e->root_x - x, e->root_y - y) < 0)
                done = true; // a press outside the menu cancels it
            else
                pressedInMenu = true;
            break;
        }
        case XCB_BUTTON_RELEASE: {
            auto* e = reinterpret_cast<xcb_button_release_event_t*>(event);
            if (isWheelButton(e->detail))
                break;
            const int32_t item = layout.itemAt(e->root_x - x, e->root_y - y);
            // The release of the press that opened the menu chooses only
            // after the pointer has moved to an entry.
            if (item >= 0 && (moved || pressedInMenu)) {
                chosen = item;
                done = true;
            } else if (pressedInMenu) {
                done = true;
            }
            break;
        }
        case XCB_KEY_PRESS: {
            auto* e = reinterpret_cast<xcb_key_press_event_t*>(event);
            const xcb_keysym_t keysym = keySymbols ? xcb_key_symbols_get_keysym(keySymbols, e->detail, 0) : 0;
            if (keysym == 0xff1b) {
                done = true;
            } else if (keysym == 0xff0d || keysym == 0xff8d) {
                chosen = hot;
                done = true;
            } else if (keysym == 0xff52 || keysym == 0xff54) {
                const auto count = static_cast<int32_t>(request.titles.size());
                hot = keysym == 0xff52 ? std::max(0, hot - 1) : std::min(count - 1, hot + 1);
                paint();
            }
            break;
        }
        default:
            break;
        }
        std::free(event);
    }

    xcb_ungrab_pointer(connection, XCB_CURRENT_TIME);
    xcb_ungrab_keyboard(connection, XCB_CURRENT_TIME);
    cairo_surface_destroy(menuImage);
    cairo_surface_finish(menuSurface);
    cairo_surface_destroy(menuSurface);
    xcb_destroy_window(connection, menu);
    xcb_flush(connection);
    presentPending();
    return chosen;
}

} // namespace VSTGUI
