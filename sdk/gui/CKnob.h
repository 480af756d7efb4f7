// Rotary controls: a knob drawn as a handle over its background, and a knob
// shown as one image of a vertical strip per value step.
#pragma once

#include "CControl.h"

namespace VSTGUI {

// The step of a circular knob drag: the value for the pointer's angle value
// `v`. It follows the pointer, but a jump of more than half the range means
// the pointer crossed the gap between the ends, and the value stays pinned at
// the end it came from. `startValue` follows the value while it is not pinned.
inline float circularDragValue(float& startValue, float v, float vmin, float vmax)
{
    const float half = (vmax - vmin) * 0.5f;
    if (startValue - v > half)
        return vmax;
    if (v - startValue > half)
        return vmin;
    startValue = v;
    return v;
}

class CKnob : public CControl
{
public:
    CKnob(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background, CBitmap* handle,
          const CPoint& offset = CPoint(0, 0));
    CKnob(const CKnob& other);
    ~CKnob() override;

    void draw(CDrawContext* context) override;
    virtual void drawHandle(CDrawContext* context);

    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& keyCode) override;

    // `point` relative to the view's top-left corner.
    virtual float valueFromPoint(CPoint& point) const;
    virtual void valueToPoint(CPoint& point) const;

    virtual void setStartAngle(float angle) { startAngle = angle; }
    virtual float getStartAngle() const { return startAngle; }
    virtual void setRangeAngle(float angle) { rangeAngle = angle; }
    virtual float getRangeAngle() const { return rangeAngle; }
    virtual void setZoomFactor(float factor) { zoomFactor = factor; }
    virtual float getZoomFactor() const { return zoomFactor; }
    virtual void setInsetValue(CCoord value) { inset = value; }
    virtual void setColorHandle(const CColor& color) { colorHandle = color; }
    virtual void setColorShadowHandle(const CColor& color) { colorShadowHandle = color; }
    virtual void setHandleBitmap(CBitmap* bitmap);

    CBaseObject* newCopy() const override { return new CKnob(*this); }
    VSTGUI_TYPE_TEST(CKnob, CControl)

protected:
    // Moves the value by whole wheel increments (tenths of one when fine) and
    // reports a change as one edit.
    void stepValue(float steps, bool fine);

    CPoint offset;
    CBitmap* pHandle = nullptr;
    CColor colorHandle = kWhiteCColor;
    CColor colorShadowHandle = kGreyCColor;
    CCoord inset = 3;
    float startAngle;
    float rangeAngle;
    float zoomFactor = 1.5f;

private:
    // State of one drag of the platform's own mouse handling.
    CPoint dragStart;
    float dragEntryValue = 0;
    float dragCoef = 0;
    float dragStartValue = 0;
    bool dragLinear = false;
};

class CAnimKnob : public CKnob, public IMultiBitmapControl
{
public:
    CAnimKnob(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
              CCoord heightOfOneImage, CBitmap* background, const CPoint& offset = CPoint(0, 0));
    CAnimKnob(const CAnimKnob& other) = default;

    // Shows the image at or below the value.
    void draw(CDrawContext* context) override;
    void setInverseBitmap(bool inverse) { bInverseBitmap = inverse; }
    bool getInverseBitmap() const { return bInverseBitmap; }
    void autoComputeHeightOfOneImage() override;

    CBaseObject* newCopy() const override { return new CAnimKnob(*this); }
    VSTGUI_TYPE_TEST(CAnimKnob, CKnob)

protected:
    bool bInverseBitmap = false;
};

} // namespace VSTGUI
