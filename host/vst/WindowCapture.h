// Reading back what an X window shows: the server's pixels of the window and
// of the children drawn in it, turned into 0xRRGGBB words.
#pragma once

#include "RgbImage.h"

#include <cstdint>
#include <string>

struct xcb_connection_t;

// The window's top-left width x height pixels; empty, with the reason in
// error, when they cannot be read (the window is not wholly on the screen,
// or its visual is no true colour at 24 or 32 bits a pixel).
RgbImage CaptureWindow(xcb_connection_t* connection, std::uint32_t window, int width, int height,
                       std::string* error = nullptr);
