#include "resources.h"

#include <cstring>
#include <map>
#include <mutex>

namespace VSTGUI {
namespace {

struct Entry
{
    const unsigned char* png = nullptr;
    size_t size = 0;
    cairo_surface_t* decoded = nullptr; // one reference held by the registry
};

// The registry is shared by every instance of the plug-in in the process, and
// hosts may create instances on several threads.
std::mutex registryLock;
std::map<int32_t, Entry>& registry()
{
    static auto* entries = new std::map<int32_t, Entry>;
    return *entries;
}

struct PngReader
{
    const unsigned char* data;
    size_t size;
    size_t position;
};

cairo_status_t readPng(void* closure, unsigned char* out, unsigned int length)
{
    auto* reader = static_cast<PngReader*>(closure);
    if (length > reader->size - reader->position)
        return CAIRO_STATUS_READ_ERROR;
    std::memcpy(out, reader->data + reader->position, length);
    reader->position += length;
    return CAIRO_STATUS_SUCCESS;
}

void replace(int32_t id, Entry entry)
{
    auto& entries = registry();
    auto it = entries.find(id);
    if (it != entries.end()) {
        if (it->second.decoded)
            cairo_surface_destroy(it->second.decoded);
        entries.erase(it);
    }
    entries.emplace(id, entry);
}

} // namespace

void registerPngResource(int32_t id, const unsigned char* png, size_t size)
{
    std::lock_guard<std::mutex> guard(registryLock);
    replace(id, Entry{png, size, nullptr});
}

void registerPixelResource(int32_t id, int32_t width, int32_t height, const uint32_t* argb)
{
    if (width <= 0 || height <= 0 || width > 1 << 14 || height > 1 << 14 || !argb)
        return;
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(image);
        return;
    }
    cairo_surface_flush(image);
    unsigned char* rows = cairo_image_surface_get_data(image);
    const int stride = cairo_image_surface_get_stride(image);
    for (int32_t y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(rows + y * stride);
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = argb[static_cast<size_t>(y) * width + x];
            const uint32_t a = p >> 24;
            auto premultiply = [a](uint32_t c) { return (c * a + 127) / 255; };
            row[x] = (a << 24) | (premultiply((p >> 16) & 0xFF) << 16) | (premultiply((p >> 8) & 0xFF) << 8) |
                     premultiply(p & 0xFF);
        }
    }
    cairo_surface_mark_dirty(image);
    std::lock_guard<std::mutex> guard(registryLock);
    replace(id, Entry{nullptr, 0, image});
}

void unregisterResource(int32_t id)
{
    std::lock_guard<std::mutex> guard(registryLock);
    auto& entries = registry();
    auto it = entries.find(id);
    if (it == entries.end())
        return;
    if (it->second.decoded)
        cairo_surface_destroy(it->second.decoded);
    entries.erase(it);
}

cairo_surface_t* loadResourceImage(int32_t id)
{
    std::lock_guard<std::mutex> guard(registryLock);
    auto& entries = registry();
    auto it = entries.find(id);
    if (it == entries.end())
        return nullptr;
    Entry& entry = it->second;
    if (!entry.decoded) {
        PngReader reader{entry.png, entry.size, 0};
        cairo_surface_t* image = cairo_image_surface_create_from_png_stream(readPng, &reader);
        if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image);
            return nullptr;
        }
        entry.decoded = image;
    }
    return cairo_surface_reference(entry.decoded);
}

} // namespace VSTGUI
