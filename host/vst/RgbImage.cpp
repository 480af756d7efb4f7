#include "RgbImage.h"

#include <cairo.h>

#include <algorithm>
#include <cstdlib>

bool RgbImage::writePng(const std::string& path, std::string* error) const
{
    if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height)) {
        if (error)
            *error = "no pixels to write";
        return false;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height);
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
        std::copy_n(pixels.begin() + static_cast<long>(y) * width, width, row);
    }
    cairo_surface_mark_dirty(surface);
    const cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        if (error)
            *error = "cannot write " + path + ": " + cairo_status_to_string(status);
        return false;
    }
    return true;
}

RgbImage RgbImage::readPng(const std::string& path, std::string* error)
{
    RgbImage image;
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    const cairo_status_t status = cairo_surface_status(surface);
    if (status != CAIRO_STATUS_SUCCESS) {
        if (error)
            *error = "cannot read " + path + ": " + cairo_status_to_string(status);
        cairo_surface_destroy(surface);
        return image;
    }
    cairo_surface_flush(surface);
    const cairo_format_t format = cairo_image_surface_get_format(surface);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
        if (error)
            *error = path + ": a pixel format this reader does not take";
        cairo_surface_destroy(surface);
        return image;
    }
    image.width = cairo_image_surface_get_width(surface);
    image.height = cairo_image_surface_get_height(surface);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    image.pixels.reserve(static_cast<size_t>(image.width) * static_cast<size_t>(image.height));
    for (int y = 0; y < image.height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<size_t>(y) * static_cast<size_t>(stride));
        // Premultiplied colour over black is the colour words themselves.
        for (int x = 0; x < image.width; ++x)
            image.pixels.push_back(row[x] & 0xFFFFFFu);
    }
    cairo_surface_destroy(surface);
    return image;
}

ImageDifference compareImages(const RgbImage& a, const RgbImage& b, int tolerance)
{
    ImageDifference difference;
    difference.sameSize = a.width == b.width && a.height == b.height && a.pixels.size() == b.pixels.size();
    if (!difference.sameSize)
        return difference;
    for (size_t i = 0; i < a.pixels.size(); ++i) {
        int largest = 0;
        for (int shift = 0; shift <= 16; shift += 8) {
            const int ca = static_cast<int>((a.pixels[i] >> shift) & 0xFF);
            const int cb = static_cast<int>((b.pixels[i] >> shift) & 0xFF);
            largest = std::max(largest, std::abs(ca - cb));
        }
        difference.largestChannelDifference = std::max(difference.largestChannelDifference, largest);
        difference.pixelsBeyond += largest > tolerance;
    }
    return difference;
}
