// The editor's rotary control: a filmstrip knob turned by dragging. A linear
// drag spans the range in 500 pixels times the speed (Shift: times the zoom
// factor on top, for fine settings); a circular drag follows the pointer's
// angle and pins at an end instead of jumping across the gap. The frame
// shown is the one nearest to the value.
#pragma once

#include <CKnob.h>

class CAnimKnob3 : public VSTGUI::CAnimKnob
{
public:
    // `frameWidth` is accepted for the layout's sake; drawing and dragging use
    // only the frame height.
    CAnimKnob3(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int tag, int subPixmaps,
               int frameWidth, int frameHeight, VSTGUI::CBitmap* background, VSTGUI::CPoint offset);
    CAnimKnob3(const CAnimKnob3& other) = default;
    ~CAnimKnob3() override;

    VSTGUI_TYPE_TEST(CAnimKnob3, VSTGUI::CAnimKnob)
    VSTGUI::CBaseObject* newCopy() const override { return new CAnimKnob3(*this); }
    void draw(VSTGUI::CDrawContext* context) override;
    VSTGUI::CMouseEventResult onMouseDown(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseUp(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;
    VSTGUI::CMouseEventResult onMouseMoved(VSTGUI::CPoint& where, const VSTGUI::CButtonState& buttons) override;

    // Takes effect at the next press or change of modifiers.
    virtual void setSpeed(double factor) { speed = factor; }
    double getSpeed() const { return speed; }

private:
    // The pixel travel for the whole range with the modifiers of `buttons`.
    float linearPixelRange(const VSTGUI::CButtonState& buttons) const;

    double speed = 1.0;
    VSTGUI::CPoint firstPoint;
    VSTGUI::CPoint lastPoint{-1, -1};
    float startValue = 0;
    float entryValue = 0;
    float pixelRange = 0;
    float coef = 0;
    VSTGUI::CButtonState oldButtons = 0;
    bool linearMode = false;
};
