// The mock plug-in's editor on X11: a child window of one colour in the
// window its host hands over, on a connection of the plug-in's own, as a
// Linux VST 2.x editor makes it.
#pragma once

#include "vst2_abi.h"

#include <cstdint>

// The child window's id, 0 when there is no display or no parent. errors
// grows by the X errors the requests met.
uint32_t OpenMockX11Editor(uintptr_t parent, const ERect& rect, uint32_t rgb, int32_t& errors);
void CloseMockX11Editor(int32_t& errors);
