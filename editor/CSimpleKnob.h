// A drawn rotary knob: a background bitmap and a handle moving on a circle,
// either a small handle bitmap or a line from the centre with a one-pixel
// shadow. It turns by arrow keys and by a whole drag (`mouse`) that reads the
// pointer from a source until the left button is released.
#pragma once

#include <CControl.h>

#include <cstdint>

class CSimpleKnob : public VSTGUI::CControl
{
public:
    // Where a whole drag reads the pointer: each call gives its current
    // position (frame coordinates) and button word. A word without the left
    // button is the release, which ends the drag.
    class PointerSource
    {
    public:
        virtual ~PointerSource() = default;
        virtual void nextPointer(VSTGUI::CPoint& where, VSTGUI::CButtonState& buttons) = 0;
    };

    CSimpleKnob(const VSTGUI::CRect& size, VSTGUI::CControlListener* listener, int64_t tag,
                VSTGUI::CBitmap* background, VSTGUI::CBitmap* handleBitmap, const VSTGUI::CPoint& offset);
    CSimpleKnob(const CSimpleKnob& other);
    CSimpleKnob& operator=(const CSimpleKnob&) = delete;
    ~CSimpleKnob() override;

    VSTGUI_TYPE_TEST(CSimpleKnob, VSTGUI::CControl)
    VSTGUI::CBaseObject* newCopy() const override { return new CSimpleKnob(*this); }
    void draw(VSTGUI::CDrawContext* context) override;
    // Arrow keys step by the wheel increment (a tenth of it with Shift).
    int32_t onKeyDown(VstKeyCode& keyCode) override;

    // The whole drag of a press at `where` (frame coordinates): returns after
    // the release, with the edit it began ended. Positions after the press
    // come from the pointer source; without one the drag ends at the press.
    virtual void mouse(VSTGUI::CDrawContext* context, VSTGUI::CPoint& where, VSTGUI::CButtonState buttons);
    // The wheel is taken and changes nothing.
    using VSTGUI::CControl::onWheel;
    virtual bool onWheel(VSTGUI::CDrawContext* context, const VSTGUI::CPoint& where, float distance);
    virtual void drawHandle(VSTGUI::CDrawContext* context);

    virtual void setStartAngle(float angle);
    virtual float getStartAngle() const { return startAngle; }
    virtual void setRangeAngle(float angle);
    virtual float getRangeAngle() const { return rangeAngle; }
    // Both relative to the view's top-left corner.
    virtual void valueToPoint(VSTGUI::CPoint& point) const;
    virtual float valueFromPoint(VSTGUI::CPoint& point) const;
    virtual void setInsetValue(int64_t value) { inset = value; }
    virtual void setColorShadowHandle(VSTGUI::CColor color);
    virtual void setColorHandle(VSTGUI::CColor color);
    virtual void setHandleBitmap(VSTGUI::CBitmap* bitmap);
    virtual void setZoomFactor(float factor) { zoomFactor = factor; }
    virtual float getZoomFactor() const { return zoomFactor; }

    // Not owned and not copied: a copy drags only with a source of its own.
    void setPointerSource(PointerSource* source) { pointerSource = source; }

private:
    // The coefficients and the dead zone follow the angles.
    void compute();

    VSTGUI::CPoint offset;
    VSTGUI::CColor colorHandle = VSTGUI::kWhiteCColor;
    VSTGUI::CColor colorShadowHandle = VSTGUI::kGreyCColor;
    VSTGUI::CBitmap* handleBitmap = nullptr;
    int64_t inset = 3;
    float startAngle = 0;
    float rangeAngle = 0;
    float halfAngle = 0;
    float aCoef = 0;
    float bCoef = 0;
    float radius = 0;
    float zoomFactor = 1.5f;
    PointerSource* pointerSource = nullptr; // not owned
};
