// Bitmap buttons and switches. Each bitmap holds its images stacked from top
// to bottom, all of one height.
#pragma once

#include "CControl.h"
#include "ITimerHost.h"

namespace VSTGUI {

enum : int32_t
{
    kHorizontal = 1 << 0,
    kVertical = 1 << 1,
};

// Pressed (1) while the left button is held over it, 0 at rest. Images:
// 0 at rest, 1 pressed.
class CKickButton : public CControl, public IMultiBitmapControl
{
public:
    CKickButton(const CRect& size, CControlListener* listener, int32_t tag, CCoord heightOfOneImage,
                CBitmap* background, const CPoint& offset = CPoint(0, 0));
    CKickButton(const CKickButton& other) = default;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& keyCode) override;
    int32_t onKeyUp(VstKeyCode& keyCode) override;
    void autoComputeHeightOfOneImage() override;

    CBaseObject* newCopy() const override { return new CKickButton(*this); }
    VSTGUI_TYPE_TEST(CKickButton, CControl)

protected:
    CPoint offset;
};

// Two states, switched by each left click. Images: upper half off, lower half on.
class COnOffButton : public CControl
{
public:
    COnOffButton(const CRect& size, CControlListener* listener, int32_t tag, CBitmap* background,
                 int32_t style = 0);
    COnOffButton(const COnOffButton& other) = default;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    int32_t getStyle() const { return style; }
    void setStyle(int32_t newStyle) { style = newStyle; }

    CBaseObject* newCopy() const override { return new COnOffButton(*this); }
    VSTGUI_TYPE_TEST(COnOffButton, CControl)

protected:
    int32_t style;
};

// A two-sided switch: -1 while its left (or upper) half is pressed, +1 for the
// other half, 0 at rest. A wheel step holds the matching side for 200 ms on
// the frame's timer host. Images: 0 for -1, 1 at rest, 2 for +1.
class CRockerSwitch : public CControl, public IMultiBitmapControl, public ITimerCallback
{
public:
    CRockerSwitch(const CRect& size, CControlListener* listener, int32_t tag, CCoord heightOfOneImage,
                  CBitmap* background, const CPoint& offset = CPoint(0, 0), int32_t style = kHorizontal);
    CRockerSwitch(const CRockerSwitch& other);
    ~CRockerSwitch() override;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    bool onWheel(const CPoint& where, const CMouseWheelAxis& axis, const float& distance,
                 const CButtonState& buttons) override;
    int32_t onKeyDown(VstKeyCode& keyCode) override;
    int32_t onKeyUp(VstKeyCode& keyCode) override;
    bool removed(CView* parent) override;
    void onTimer(uint64_t timerId) override;
    void autoComputeHeightOfOneImage() override;
    int32_t getStyle() const { return style; }

    // How long a wheel step holds its side.
    static constexpr uint32_t kWheelReturnMs = 200;

    CBaseObject* newCopy() const override { return new CRockerSwitch(*this); }
    VSTGUI_TYPE_TEST(CRockerSwitch, CControl)

protected:
    float sideAt(const CPoint& where) const;
    void stopWheelTimer();
    void returnToRest();

    CPoint offset;
    int32_t style;
    ITimerHost* timerHost = nullptr;
    uint64_t timerId = 0;
};

// A switch of several positions side by side, chosen by where it is clicked.
class CHorizontalSwitch : public CControl, public IMultiBitmapControl
{
public:
    CHorizontalSwitch(const CRect& size, CControlListener* listener, int32_t tag, int32_t subPixmaps,
                      CCoord heightOfOneImage, int32_t maxPositions, CBitmap* background,
                      const CPoint& offset = CPoint(0, 0));
    CHorizontalSwitch(const CHorizontalSwitch& other) = default;

    void draw(CDrawContext* context) override;
    CMouseEventResult onMouseDown(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseUp(CPoint& where, const CButtonState& buttons) override;
    CMouseEventResult onMouseMoved(CPoint& where, const CButtonState& buttons) override;
    void autoComputeHeightOfOneImage() override;
    int32_t getMaxPositions() const { return maxPositions; }

    CBaseObject* newCopy() const override { return new CHorizontalSwitch(*this); }
    VSTGUI_TYPE_TEST(CHorizontalSwitch, CControl)

protected:
    float valueAt(const CPoint& where) const;

    CPoint offset;
    int32_t maxPositions;
};

} // namespace VSTGUI
