#include "offscreen.h"

#include "CDispatchScope.h"

#include <cairo.h>

namespace VSTGUI::offscreen {

CRect render(CFrame* frame) { return frame ? frame->paintDamage() : CRect(); }

uint32_t pixel(CFrame* frame, int x, int y)
{
    cairo_surface_t* surface = frame ? frame->getBackBuffer() : nullptr;
    if (!surface)
        return 0;
    cairo_surface_flush(surface);
    const int width = cairo_image_surface_get_width(surface);
    const int height = cairo_image_surface_get_height(surface);
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
    return reinterpret_cast<const uint32_t*>(row)[x];
}

bool writePng(CFrame* frame, const char* path)
{
    if (!frame || !path)
        return false;
    frame->paintDamage();
    return cairo_surface_write_to_png(frame->getBackBuffer(), path) == CAIRO_STATUS_SUCCESS;
}

CMouseEventResult press(CFrame* frame, CPoint where, CButtonState buttons)
{
    CDispatchScope dispatch;
    return frame->onMouseDown(where, buttons);
}

CMouseEventResult release(CFrame* frame, CPoint where, CButtonState buttons)
{
    CDispatchScope dispatch;
    return frame->onMouseUp(where, buttons);
}

CMouseEventResult move(CFrame* frame, CPoint where, CButtonState buttons)
{
    CDispatchScope dispatch;
    return frame->onMouseMoved(where, buttons);
}

// A press may close the frame (a host closing the editor from inside a call
// the press makes): one dispatch over press and release keeps the frame for
// the release, as the event loop keeps it for the events it hands on.
CMouseEventResult click(CFrame* frame, CPoint where, CButtonState buttons)
{
    CDispatchScope dispatch;
    const CMouseEventResult result = press(frame, where, buttons);
    release(frame, where, buttons);
    return result;
}

CMouseEventResult doubleClick(CFrame* frame, CPoint where, CButtonState buttons)
{
    CDispatchScope dispatch;
    click(frame, where, buttons);
    return click(frame, where, buttons | kDoubleClick);
}

bool wheel(CFrame* frame, CPoint where, float distance, CButtonState buttons, CMouseWheelAxis axis)
{
    CDispatchScope dispatch;
    return frame->onWheel(where, axis, distance, buttons);
}

int32_t key(CFrame* frame, int32_t character, unsigned char virt, unsigned char modifier)
{
    CDispatchScope dispatch;
    VstKeyCode code{character, virt, modifier};
    const int32_t result = frame->onKeyDown(code);
    VstKeyCode up{character, virt, modifier};
    frame->onKeyUp(up);
    return result;
}

} // namespace VSTGUI::offscreen
