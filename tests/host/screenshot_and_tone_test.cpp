// What vst-host writes and feeds: the PNG files of its screenshots, the
// comparison the reference tests rest on, and the test tone's samples.
#include "RgbImage.h"
#include "TestTone.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

std::string TempPath(const char* name)
{
    return (std::filesystem::temp_directory_path() / (std::to_string(getpid()) + name)).string();
}

RgbImage Gradient(int width, int height)
{
    RgbImage image {width, height, {}};
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels.push_back(static_cast<std::uint32_t>((x * 37) & 0xFF) << 16 |
                                   static_cast<std::uint32_t>((y * 11) & 0xFF) << 8 |
                                   static_cast<std::uint32_t>((x + y) & 0xFF));
    return image;
}

} // namespace

TEST(Screenshot, APngFileKeepsEveryPixel)
{
    const RgbImage image = Gradient(17, 9);
    const std::string path = TempPath("-roundtrip.png");
    std::string error;
    ASSERT_TRUE(image.writePng(path, &error)) << error;
    const RgbImage back = RgbImage::readPng(path, &error);
    std::filesystem::remove(path);
    ASSERT_FALSE(back.empty()) << error;
    EXPECT_EQ(back.width, 17);
    EXPECT_EQ(back.height, 9);
    EXPECT_EQ(back.pixels, image.pixels);
}

TEST(Screenshot, FilesThatCannotBeWrittenOrReadSaySo)
{
    std::string error;
    EXPECT_FALSE(Gradient(2, 2).writePng("/nonexistent-folder/x.png", &error));
    EXPECT_NE(error.find("/nonexistent-folder/x.png"), std::string::npos);
    EXPECT_FALSE(RgbImage {}.writePng(TempPath("-empty.png"), &error));

    const std::string notPng = TempPath("-not.png");
    std::ofstream(notPng) << "not a picture";
    error.clear();
    EXPECT_TRUE(RgbImage::readPng(notPng, &error).empty());
    EXPECT_FALSE(error.empty());
    std::filesystem::remove(notPng);
    EXPECT_TRUE(RgbImage::readPng(TempPath("-missing.png"), &error).empty());
}

TEST(Screenshot, ComparisonCountsPixelsBeyondTheTolerance)
{
    const RgbImage a = Gradient(4, 3);
    RgbImage b = a;
    b.pixels[0] ^= 0x000003;           // blue off by at most 3
    b.pixels[5] = a.pixels[5] ^ 0x400000; // red off by 64
    const ImageDifference d = compareImages(a, b, 3);
    EXPECT_TRUE(d.sameSize);
    EXPECT_EQ(d.largestChannelDifference, 64);
    EXPECT_EQ(d.pixelsBeyond, 1);
    EXPECT_EQ(compareImages(a, a, 0).pixelsBeyond, 0);
    EXPECT_FALSE(compareImages(a, Gradient(3, 4), 3).sameSize);
}

TEST(TestToneSamples, A1kHzSineAtMinus18dBFSWithPeaksOfPlus1dBFSEveryTwoSeconds)
{
    constexpr float kRate = 48000.0f;
    const double quiet = std::pow(10.0, -18.0 / 20.0);
    const double loud = std::pow(10.0, 1.0 / 20.0);
    auto largest = [&](double fromSeconds, double toSeconds) {
        float peak = 0.0f;
        for (auto f = static_cast<std::int64_t>(fromSeconds * kRate); f < static_cast<std::int64_t>(toSeconds * kRate); ++f)
            peak = std::max(peak, std::fabs(TestTone::sample(f, kRate)));
        return peak;
    };
    // 48 samples a period: the quarter period lands on the crest.
    EXPECT_NEAR(TestTone::sample(12, kRate), quiet, 1e-6);
    EXPECT_NEAR(TestTone::sample(0, kRate), 0.0, 1e-7);
    EXPECT_NEAR(largest(0.0, 1.8), quiet, 1e-6);
    EXPECT_NEAR(largest(1.8, 2.0), loud, 1e-6);
    EXPECT_NEAR(largest(2.0, 3.8), quiet, 1e-6);
    EXPECT_NEAR(largest(3.81, 3.99), loud, 1e-6);
    // The phase stays exact after hours.
    const std::int64_t later = 48000LL * 3600 * 5 + 12;
    EXPECT_NEAR(TestTone::sample(later, kRate), quiet, 1e-6);
}
