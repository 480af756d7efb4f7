// The preset bar's previous / next switch, with a hover image for each half.
// Images: 0 normal, 1 hover left, 2 hover right, 3 pressed left, 4 pressed
// right.
#pragma once

#include <CButtons.h>

#include <cstdint>

class CPSRockerSwitch : public VSTGUI::CRockerSwitch
{
public:
    CPSRockerSwitch(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int64_t tag,
                    int64_t heightOfOneImage, VSTGUI::CBitmap* background, const VSTGUI::CPoint& offset,
                    int32_t style);
    ~CPSRockerSwitch() override;

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseEntered(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseExited(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;

    // -1 over the left half, +1 over the right half, 0 outside.
    int32_t getHoverSide() const { return hoverSide; }

private:
    double centre() const { return (size.left + size.right) / 2; }

    int32_t hoverSide = 0;
};
