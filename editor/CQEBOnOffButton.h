// A two-state bitmap switch: off in the bitmap's upper half, on in its lower
// half. Each left click toggles it as one complete edit.
#pragma once

#include <CControl.h>

#include <cstdint>

class CQEBOnOffButton : public VSTGUI::CControl
{
public:
    CQEBOnOffButton(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int64_t tag,
                    VSTGUI::CBitmap* background, int64_t style);
    CQEBOnOffButton(const CQEBOnOffButton& other) = default;
    ~CQEBOnOffButton() override;

    VSTGUI_TYPE_TEST(CQEBOnOffButton, VSTGUI::CControl)
    VSTGUI::CBaseObject* newCopy() const override { return new CQEBOnOffButton(*this); }
    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;

    // Kept for the callers; drawing and clicks do not depend on it.
    virtual int64_t getStyle() const { return style; }
    virtual void setStyle(int64_t newStyle) { style = newStyle; }

private:
    int64_t style;
};
