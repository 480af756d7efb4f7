// Pixels as 0xRRGGBB words, row by row: what a window showed, or a PNG file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct RgbImage
{
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels; // width * height, top row first

    bool empty() const { return pixels.empty(); }
    std::uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + x]; }

    // False with the reason in error when the file cannot be written.
    bool writePng(const std::string& path, std::string* error = nullptr) const;
    // An empty image, with the reason in error, when the file is no PNG;
    // transparent pixels are taken as they would show over black.
    static RgbImage readPng(const std::string& path, std::string* error = nullptr);
};

// How two images of the same size differ: the largest difference of one
// colour channel, and how many pixels differ by more than a tolerance.
struct ImageDifference
{
    bool sameSize = false;
    int largestChannelDifference = 0;
    long pixelsBeyond = 0;
};
ImageDifference compareImages(const RgbImage& a, const RgbImage& b, int tolerance);
