// Helpers shared by the toolkit and editor tests: synthetic bitmaps whose
// images are each one solid colour, so that one pixel proves which image was
// drawn, and recording listeners and views.
#pragma once

#include <CBitmap.h>
#include <CControl.h>
#include <CDrawContext.h>
#include <CFrame.h>
#include <MacRoman.h>
#include <offscreen.h>
#include <resources.h>

#include <cstdint>
#include <vector>

namespace testing_support {

using namespace VSTGUI;

// Registers a bitmap `width` wide made of one image per colour, each
// `imageHeight` high, stacked top to bottom. Colours are 0xRRGGBB, opaque.
inline void registerStrip(int32_t id, int32_t width, int32_t imageHeight, const std::vector<uint32_t>& colours)
{
    const int32_t height = imageHeight * static_cast<int32_t>(colours.size());
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = 0xFF000000u | colours[y / imageHeight];
    registerPixelResource(id, width, height, pixels.data());
}

// The opaque back-buffer value of a 0xRRGGBB colour.
constexpr uint32_t opaque(uint32_t rgb) { return 0xFF000000u | rgb; }

struct Report
{
    int32_t tag;
    float value;
};

class RecordingListener : public CControlListener
{
public:
    void valueChanged(CControl* control) override
    {
        reports.push_back({control->getTag(), control->getValue()});
    }
    void controlBeginEdit(CControl* control) override { begins.push_back(control->getTag()); }
    void controlEndEdit(CControl* control) override { ends.push_back(control->getTag()); }
    std::vector<Report> reports;
    std::vector<int32_t> begins;
    std::vector<int32_t> ends;
};

// An offscreen frame of the given size with a solid background colour.
inline CFrame* makeFrame(CCoord width, CCoord height, CColor background = kBlackCColor,
                         VSTGUIEditorInterface* editor = nullptr)
{
    auto* frame = new CFrame(CRect(0, 0, width, height), nullptr, editor);
    frame->setBackgroundColor(background);
    return frame;
}

// Bitmaps a test loads, released when it ends.
class BitmapKeeper
{
public:
    BitmapKeeper() = default;
    BitmapKeeper(const BitmapKeeper&) = delete;
    BitmapKeeper& operator=(const BitmapKeeper&) = delete;
    ~BitmapKeeper()
    {
        for (CBitmap* bitmap : bitmaps)
            bitmap->forget();
    }
    CBitmap* load(int32_t id)
    {
        bitmaps.push_back(new CBitmap(id));
        return bitmaps.back();
    }

private:
    std::vector<CBitmap*> bitmaps;
};

} // namespace testing_support
