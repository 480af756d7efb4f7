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

CMouseEventResult click(CFrame* frame, CPoint where, CButtonState buttons)
{
    // A press may close the frame (a host closing the editor from inside the
    // click), which lets go of it as the press's dispatch ends: the release
    // still comes to it, emptied, as a window's would.
    frame->remember();
    const CMouseEventResult result = press(frame, where, buttons);
    release(frame, where, buttons);
    frame->forget();
    return result;
}

CMouseEventResult doubleClick(CFrame* frame, CPoint where, CButtonState buttons)
{
    // The same for the second click, after a first that closed the frame.
    frame->remember();
    click(frame, where, buttons);
    const CMouseEventResult result = click(frame, where, buttons | kDoubleClick);
    frame->forget();
    return result;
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
