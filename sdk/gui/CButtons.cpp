#include "CButtons.h"

#include "CBitmap.h"
#include "CFrame.h"

namespace VSTGUI {
namespace {

bool insideWithEdges(const CRect& r, const CPoint& p)
{
    return p.x >= r.left && p.x <= r.right && p.y >= r.top && p.y <= r.bottom;
}

bool isReturnKey(const VstKeyCode& key) { return key.virt == kVKeyReturn || key.virt == kVKeyEnter; }

} // namespace

// --- CKickButton ---

CKickButton::CKickButton(const CRect& rect, CControlListener* l, int32_t t, CCoord imageHeight,
                         CBitmap* background, const CPoint& off)
    : CControl(rect, l, t, background), offset(off)
{
    heightOfOneImage = imageHeight;
    autoComputeHeightOfOneImage();
}

void CKickButton::autoComputeHeightOfOneImage() { countImages(pBackground); }

void CKickButton::draw(CDrawContext* context)
{
    if (pBackground) {
        const CCoord y = value > 0.5f ? heightOfOneImage : 0;
        pBackground->draw(context, size, CPoint(offset.x, offset.y + y));
    }
    setDirty(false);
}

CMouseEventResult CKickButton::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    beginEdit();
    value = vmax;
    valueChanged();
    if (isDirty())
        invalid();
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventHandled;
    const float before = value;
    value = insideWithEdges(size, where) ? 1.f : 0.f;
    if (value != before)
        invalid();
    return kMouseEventHandled;
}

CMouseEventResult CKickButton::onMouseUp(CPoint&, const CButtonState&)
{
    value = vmin;
    valueChanged();
    if (isDirty())
        invalid();
    if (isEditing())
        endEdit();
    return kMouseEventHandled;
}

int32_t CKickButton::onKeyDown(VstKeyCode& keyCode)
{
    if (!isReturnKey(keyCode) || keyCode.modifier != 0)
        return -1;
    beginEdit();
    value = vmax;
    invalid();
    valueChanged();
    return 1;
}

int32_t CKickButton::onKeyUp(VstKeyCode& keyCode)
{
    if (!isReturnKey(keyCode))
        return -1;
    value = vmin;
    invalid();
    valueChanged();
    if (isEditing())
        endEdit();
    return 1;
}

// --- COnOffButton ---

COnOffButton::COnOffButton(const CRect& rect, CControlListener* l, int32_t t, CBitmap* background,
                           int32_t s)
    : CControl(rect, l, t, background), style(s)
{
}

void COnOffButton::draw(CDrawContext* context)
{
    if (pBackground) {
        const CCoord y = value >= vmax ? static_cast<int>(pBackground->getHeight() / 2) : 0;
        pBackground->draw(context, size, CPoint(0, y));
    }
    setDirty(false);
}

CMouseEventResult COnOffButton::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    value = value >= vmax ? vmin : vmax;
    invalid();
    beginEdit();
    valueChanged();
    endEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

// --- CRockerSwitch ---

CRockerSwitch::CRockerSwitch(const CRect& rect, CControlListener* l, int32_t t, CCoord imageHeight,
                             CBitmap* background, const CPoint& off, int32_t s)
    : CControl(rect, l, t, background), offset(off), style(s)
{
    vmin = -1;
    vmax = 1;
    value = 0;
    defaultValue = 0;
    heightOfOneImage = imageHeight;
    autoComputeHeightOfOneImage();
}

CRockerSwitch::CRockerSwitch(const CRockerSwitch& other)
    : CControl(other), IMultiBitmapControl(other), ITimerCallback(), offset(other.offset), style(other.style)
{
}

CRockerSwitch::~CRockerSwitch() { stopWheelTimer(); }

void CRockerSwitch::autoComputeHeightOfOneImage() { countImages(pBackground); }

void CRockerSwitch::draw(CDrawContext* context)
{
    if (pBackground) {
        const int32_t image = value < 0 ? 0 : value > 0 ? 2 : 1;
        pBackground->draw(context, size, CPoint(offset.x, offset.y + image * heightOfOneImage));
    }
    setDirty(false);
}

float CRockerSwitch::sideAt(const CPoint& where) const
{
    if (style & kVertical)
        return where.y < (size.top + size.bottom) / 2 ? 1.f : -1.f;
    return where.x < (size.left + size.right) / 2 ? -1.f : 1.f;
}

CMouseEventResult CRockerSwitch::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    beginEdit();
    value = sideAt(where);
    invalid();
    valueChanged();
    return kMouseEventHandled;
}

CMouseEventResult CRockerSwitch::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventHandled;
    const float before = value;
    value = size.pointInside(where) ? sideAt(where) : 0.f;
    if (value != before) {
        invalid();
        valueChanged();
    }
    return kMouseEventHandled;
}

CMouseEventResult CRockerSwitch::onMouseUp(CPoint&, const CButtonState&)
{
    value = 0;
    invalid();
    valueChanged();
    if (isEditing())
        endEdit();
    return kMouseEventHandled;
}

bool CRockerSwitch::onWheel(const CPoint&, const CMouseWheelAxis&, const float& distance, const CButtonState&)
{
    if (!getMouseEnabled())
        return false;
    const float side = distance > 0 ? -1.f : 1.f;
    if (value != side) {
        value = side;
        invalid();
        valueChanged();
    }
    stopWheelTimer();
    if (CFrame* frame = getFrame(); frame && frame->getTimerHost()) {
        timerHost = frame->getTimerHost();
        timerId = timerHost->startTimer(kWheelReturnMs, this);
    }
    if (!timerId) // no clock to wait on: rest at once rather than never
        returnToRest();
    return true;
}

void CRockerSwitch::onTimer(uint64_t id)
{
    if (id != timerId)
        return;
    stopWheelTimer();
    returnToRest();
}

void CRockerSwitch::returnToRest()
{
    value = 0;
    invalid();
    valueChanged();
}

void CRockerSwitch::stopWheelTimer()
{
    if (timerHost && timerId)
        timerHost->stopTimer(timerId);
    timerHost = nullptr;
    timerId = 0;
}

bool CRockerSwitch::removed(CView* parent)
{
    stopWheelTimer(); // the timer host belongs to the frame it leaves
    return CControl::removed(parent);
}

int32_t CRockerSwitch::onKeyDown(VstKeyCode& keyCode)
{
    const bool horizontal = !(style & kVertical);
    float side = 0;
    if (keyCode.virt == (horizontal ? kVKeyLeft : kVKeyDown))
        side = -1;
    else if (keyCode.virt == (horizontal ? kVKeyRight : kVKeyUp))
        side = 1;
    else
        return -1;
    value = side;
    invalid();
    valueChanged();
    return 1;
}

int32_t CRockerSwitch::onKeyUp(VstKeyCode& keyCode)
{
    if (keyCode.virt != kVKeyLeft && keyCode.virt != kVKeyRight && keyCode.virt != kVKeyUp &&
        keyCode.virt != kVKeyDown)
        return -1;
    returnToRest();
    return 1;
}

// --- CHorizontalSwitch ---

CHorizontalSwitch::CHorizontalSwitch(const CRect& rect, CControlListener* l, int32_t t, int32_t count,
                                     CCoord imageHeight, int32_t positions, CBitmap* background,
                                     const CPoint& off)
    : CControl(rect, l, t, background), offset(off), maxPositions(std::max(1, positions))
{
    subPixmaps = count;
    heightOfOneImage = imageHeight;
}

void CHorizontalSwitch::autoComputeHeightOfOneImage() { countImages(pBackground); }

void CHorizontalSwitch::draw(CDrawContext* context)
{
    if (pBackground && subPixmaps > 0) {
        const float share = vmax != vmin ? (value - vmin) / (vmax - vmin) : 0;
        const int32_t image = std::clamp(static_cast<int32_t>(share * (subPixmaps - 1) + 0.5f), 0, subPixmaps - 1);
        pBackground->draw(context, size, CPoint(offset.x, offset.y + image * heightOfOneImage));
    }
    setDirty(false);
}

float CHorizontalSwitch::valueAt(const CPoint& where) const
{
    if (maxPositions < 2)
        return vmin;
    const double width = size.getWidth() / maxPositions;
    const int32_t position =
        std::clamp(static_cast<int32_t>(std::floor((where.x - size.left) / width)), 0, maxPositions - 1);
    return vmin + (vmax - vmin) * static_cast<float>(position) / static_cast<float>(maxPositions - 1);
}

CMouseEventResult CHorizontalSwitch::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    beginEdit();
    return onMouseMoved(where, buttons);
}

CMouseEventResult CHorizontalSwitch::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton) || !isEditing())
        return kMouseEventHandled;
    const float before = value;
    value = valueAt(where);
    if (value != before) {
        invalid();
        valueChanged();
    }
    return kMouseEventHandled;
}

CMouseEventResult CHorizontalSwitch::onMouseUp(CPoint&, const CButtonState&)
{
    if (isEditing())
        endEdit();
    return kMouseEventHandled;
}

} // namespace VSTGUI
