// A two-state bitmap LED: on above 0.5. Its strip holds the off image above
// the on image; the creator keeps the bitmap alive as long as the LED, which
// holds no reference on it.
#pragma once

#include <CControl.h>

class CLED : public VSTGUI::CControl
{
public:
    // An inert LED: no bitmap.
    CLED();
    // Only the top-left corner of `size`, in whole pixels, places the image.
    CLED(const VSTGUI::CRect& size, VSTGUI::CBitmap* bitmap);
    CLED(const CLED& other) = default;
    ~CLED() override;

    void draw(VSTGUI::CDrawContext* context) override;

    VSTGUI::CBaseObject* newCopy() const override { return new CLED(*this); }
    VSTGUI_TYPE_TEST(CLED, VSTGUI::CControl)

    const VSTGUI::CRect& getLedRect() const { return ledRect; }

private:
    VSTGUI::CBitmap* ledBitmap = nullptr;
    VSTGUI::CPoint ledOffset[2]; // on, off
    VSTGUI::CRect ledRect;
};
