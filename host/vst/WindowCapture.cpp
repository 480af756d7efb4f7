/*
 * Reads a window's pixels back from the X server and repacks them as 0xRRGGBB words. The reply
 * holds raw rows whose layout depends on the server: the pixmap format for its depth gives pixel
 * size and row padding, the setup gives the byte order, and the visual gives the colour masks. All
 * of these are settled and the data's length checked before the first pixel is decoded. Each
 * failure after the reply arrives frees it before returning an empty image.
 */
#include "WindowCapture.h"

#include "XcbVisual.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace {

// One colour channel of a pixel value, scaled to 8 bits.
std::uint32_t Channel8(std::uint32_t pixel, std::uint32_t mask)
{
    // Without this, countr_zero would give 32, and both the shift by 32 and the division by zero
    // would be undefined.
    if (mask == 0)
        return 0;
    const int shift = std::countr_zero(mask);
    const std::uint32_t top = mask >> shift;
    // Adding half of top rounds to nearest. With mask 0xF800 the shift is 11 and top is 31, so a
    // channel value of 16 gives (4080 + 15) / 31 = 132, and 31 gives 255.
    return (((pixel & mask) >> shift) * 255 + top / 2) / top;
}

std::uint32_t ReadWord(const std::uint8_t* at, int bytes, bool mostSignificantFirst)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i) {
        const int shift = mostSignificantFirst ? (bytes - 1 - i) * 8 : i * 8;
        value |= static_cast<std::uint32_t>(at[i]) << shift;
    }
    return value;
}

} // namespace

RgbImage CaptureWindow(xcb_connection_t* connection, std::uint32_t window, int width, int height,
                       std::string* error)
{
    RgbImage image;
    auto fail = [&](const std::string& text) {
        if (error)
            *error = text;
        return RgbImage {};
    };
    xcb_generic_error_t* failure = nullptr;
    xcb_get_image_reply_t* reply = xcb_get_image_reply(
        connection,
        xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, window, 0, 0, static_cast<std::uint16_t>(width),
                      static_cast<std::uint16_t>(height), ~0u),
        &failure);
    if (!reply) {
        // A lost connection can leave both reply and failure null; the code is then reported as 0.
        const int code = failure ? failure->error_code : 0;
        std::free(failure);
        return fail("the window's pixels cannot be read (X error " + std::to_string(code) +
                    "; is the window wholly on the screen?)");
    }
    const xcb_setup_t* setup = xcb_get_setup(connection);
    // Stays 0 when no format matches the reply's depth, which the check below then refuses.
    int bitsPerPixel = 0;
    int pad = 32;
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem; xcb_format_next(&formats))
        if (formats.data->depth == reply->depth) {
            bitsPerPixel = formats.data->bits_per_pixel;
            pad = std::max<int>(formats.data->scanline_pad, 8);
        }
    const xcb_visualtype_t* visual = nullptr;
    for (auto screens = xcb_setup_roots_iterator(setup); screens.rem && !visual; xcb_screen_next(&screens))
        visual = qeb::os::FindXcbVisual(screens.data, reply->visual);
    if ((bitsPerPixel != 32 && bitsPerPixel != 24) || !visual || visual->_class != XCB_VISUAL_CLASS_TRUE_COLOR) {
        std::free(reply);
        return fail("the window's visual is not true colour at 24 or 32 bits a pixel");
    }
    const int bytes = bitsPerPixel / 8;
    // Rows are padded up to a multiple of pad bits. Five pixels at 24 bits with pad 32 take 120
    // bits, rounded up to four units, so 16 bytes and not 15.
    const size_t stride = ((static_cast<size_t>(width) * bitsPerPixel + pad - 1) / pad) * (pad / 8);
    const auto* data = xcb_get_image_data(reply);
    const size_t length = static_cast<size_t>(xcb_get_image_data_length(reply));
    if (length < stride * static_cast<size_t>(height)) {
        std::free(reply);
        return fail("the server sent fewer pixels than the window has");
    }
    const bool msbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_MSB_FIRST;
    image.width = width;
    image.height = height;
    image.pixels.reserve(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const std::uint32_t pixel =
                ReadWord(data + static_cast<size_t>(y) * stride + static_cast<size_t>(x) * bytes, bytes, msbFirst);
            image.pixels.push_back(Channel8(pixel, visual->red_mask) << 16 | Channel8(pixel, visual->green_mask) << 8 |
                                   Channel8(pixel, visual->blue_mask));
        }
    std::free(reply);
    return image;
}
