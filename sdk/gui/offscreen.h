// Driving a frame without a display: paint it, read its pixels, write it to
// a PNG file, and feed it mouse, wheel and key events as a window would
// (each event one dispatch, as a window's).
#pragma once

#include "CFrame.h"

#include <cstdint>

namespace VSTGUI::offscreen {

// Paints the damage and returns the bounds painted.
CRect render(CFrame* frame);
// 0xAARRGGBB (premultiplied, as stored) at (x, y) of the back buffer; 0
// outside it.
uint32_t pixel(CFrame* frame, int x, int y);
bool writePng(CFrame* frame, const char* path);

CMouseEventResult press(CFrame* frame, CPoint where, CButtonState buttons = kLButton);
CMouseEventResult release(CFrame* frame, CPoint where, CButtonState buttons = kLButton);
CMouseEventResult move(CFrame* frame, CPoint where, CButtonState buttons = 0);
// A press and its release; the frame is held until both are done, so a press
// that closes it leaves it, emptied, for the release.
CMouseEventResult click(CFrame* frame, CPoint where, CButtonState buttons = kLButton);
// Two clicks; the second press carries the double-click bit.
CMouseEventResult doubleClick(CFrame* frame, CPoint where, CButtonState buttons = kLButton);
bool wheel(CFrame* frame, CPoint where, float distance, CButtonState buttons = 0,
           CMouseWheelAxis axis = kMouseWheelAxisY);
// A key press and release; `character` for printable keys, `virt` for others.
int32_t key(CFrame* frame, int32_t character, unsigned char virt = 0, unsigned char modifier = 0);

} // namespace VSTGUI::offscreen
