// A level mark across a bar: on, the mark rises a fifth of the bar per decade
// of the control value, from the bar's bottom (10^-5.6 and below) to its top
// (10^-0.6 and above), over the on image; off, it lies on the bar's bottom
// edge over the off image. The creator keeps both bitmaps
// alive as long as the meter; the meter holds no reference on them.
#pragma once

#include <CControl.h>

class CHMeter : public VSTGUI::CControl
{
public:
    // An inert meter: no bitmaps.
    CHMeter();
    // `bar` is relative to the whole-pixel origin of `size`.
    CHMeter(const VSTGUI::CRect& size, VSTGUI::CBitmap* on, VSTGUI::CBitmap* off, VSTGUI::CRect bar);
    CHMeter(const CHMeter& other) = default;
    ~CHMeter() override;

    // Both count the meter as changed, so that the next redraw shows it.
    virtual void setOn();
    virtual void setOff();

    // On, the control value becomes the mark's offset from the bar's top in
    // pixels (at most 0): drawn again without a new value, the mark sits at
    // the bottom.
    void draw(VSTGUI::CDrawContext* context) override;

    VSTGUI::CBaseObject* newCopy() const override { return new CHMeter(*this); }
    VSTGUI_TYPE_TEST(CHMeter, VSTGUI::CControl)

    bool isOn() const { return on == 1; }
    const VSTGUI::CRect& getOnRect() const { return onRect; }
    const VSTGUI::CRect& getOffRect() const { return offRect; }
    const VSTGUI::CRect& getBarRect() const { return barRect; }

private:
    VSTGUI::CBitmap* onBitmap = nullptr;
    VSTGUI::CBitmap* offBitmap = nullptr;
    int32_t on = 1;
    VSTGUI::CRect onRect{1, 1, 1, 1};
    VSTGUI::CRect offRect{1, 1, 1, 1};
    VSTGUI::CRect barRect{1, 1, 1, 1};
};
