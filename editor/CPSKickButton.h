// A push button of the preset bar with a hover image. It can insist on a
// double-click, and then reports 0.5 instead of 1.0 when Control is held.
// Images: 0 normal, 1 hover, 2 pressed.
#pragma once

#include <CButtons.h>

#include <cstdint>

class CPSKickButton : public VSTGUI::CKickButton
{
public:
    CPSKickButton(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int64_t tag,
                  int64_t heightOfOneImage, VSTGUI::CBitmap* background, const VSTGUI::CPoint& offset,
                  bool needsDoubleClick);
    ~CPSKickButton() override;

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseEntered(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseExited(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;

    bool isHover() const { return hover; }
    bool isPressed() const { return pressed; }

private:
    bool hover = false;
    bool needsDoubleClick;
    bool pressed = false;
};
