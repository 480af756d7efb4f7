// Bitmaps by numeric resource ID. The plug-in's PNG files are compiled into it
// and registered here at start-up, so that a bitmap is decoded from memory
// without a display (hosts scan plug-ins headless).
#pragma once

#include <cairo.h>

#include <cstddef>
#include <cstdint>

namespace VSTGUI {

// `png` must stay valid for the life of the process (embedded data).
void registerPngResource(int32_t id, const unsigned char* png, size_t size);

// An image made in memory: `argb` holds width x height pixels, 0xAARRGGBB,
// straight (not premultiplied) alpha. The pixels are copied.
void registerPixelResource(int32_t id, int32_t width, int32_t height, const uint32_t* argb);

void unregisterResource(int32_t id);

// A new reference to the decoded image of `id`, or null when the ID is not
// registered or its data is not a readable PNG.
cairo_surface_t* loadResourceImage(int32_t id);

} // namespace VSTGUI
