// A push button of the preset bar that tells its listener which mouse button
// pressed it: 0.5 for the right button alone, 1.0 for anything else. The value
// is back at 0 as soon as the listener returns. Images: 0 normal, 1 hover,
// 2 pressed.
#pragma once

#include <CButtons.h>

#include <cstdint>

class CSaveLoadButton : public VSTGUI::CKickButton
{
public:
    CSaveLoadButton(VSTGUI::CRect size, VSTGUI::CControlListener* listener, int64_t tag, int64_t heightOfOneImage,
                    VSTGUI::CBitmap* background, const VSTGUI::CPoint& offset);
    ~CSaveLoadButton() override;

    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseEntered(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseExited(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& keyCode) override;
    int32_t onKeyUp(VstKeyCode& keyCode) override;

    bool isHover() const { return hover; }

private:
    bool hover = false;
};
