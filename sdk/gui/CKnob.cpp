#include "CKnob.h"

#include "CBitmap.h"
#include "CDrawContext.h"
#include "CFrame.h"

#include <numbers>

namespace VSTGUI {
namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;
// The platform knob's own drags span the range in 200 pixels.
constexpr double kKnobPixelRange = 200;

} // namespace

CKnob::CKnob(const CRect& rect, CControlListener* l, int32_t t, CBitmap* background, CBitmap* handle,
             const CPoint& off)
    : CControl(rect, l, t, background),
      offset(off),
      startAngle(static_cast<float>(5 * std::numbers::pi / 4)),
      rangeAngle(static_cast<float>(-3 * std::numbers::pi / 2))
{
    setHandleBitmap(handle);
}

CKnob::CKnob(const CKnob& other)
    : CControl(other),
      offset(other.offset),
      pHandle(other.pHandle),
      colorHandle(other.colorHandle),
      colorShadowHandle(other.colorShadowHandle),
      inset(other.inset),
      startAngle(other.startAngle),
      rangeAngle(other.rangeAngle),
      zoomFactor(other.zoomFactor)
{
    if (pHandle)
        pHandle->remember();
}

CKnob::~CKnob()
{
    if (pHandle)
        pHandle->forget();
}

void CKnob::setHandleBitmap(CBitmap* bitmap)
{
    if (bitmap)
        bitmap->remember();
    if (pHandle)
        pHandle->forget();
    pHandle = bitmap;
    if (pHandle)
        inset = static_cast<int>(pHandle->getWidth() * 0.5 + 2.5);
}

void CKnob::draw(CDrawContext* context)
{
    if (pBackground)
        pBackground->draw(context, size, offset);
    drawHandle(context);
    setDirty(false);
}

void CKnob::drawHandle(CDrawContext* context)
{
    CPoint handle;
    valueToPoint(handle);
    if (pHandle) {
        const CCoord w = static_cast<int>(pHandle->getWidth());
        const CCoord h = static_cast<int>(pHandle->getHeight());
        handle.offset(size.left - static_cast<int>(w) / 2, size.top - static_cast<int>(h) / 2);
        pHandle->draw(context, CRect(handle, CPoint(w, h)));
        return;
    }
    const CPoint centre(size.left + size.getWidth() * 0.5, size.top + size.getHeight() * 0.5);
    handle.offset(size.left, size.top);
    context->setLineWidth(1);
    context->setLineStyle(kLineSolid);
    context->setFrameColor(colorShadowHandle);
    const CPoint shifts[] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    for (const CPoint& s : shifts)
        context->drawLine(handle + s, centre + s);
    context->setFrameColor(colorHandle);
    context->drawLine(handle, centre);
}

float CKnob::valueFromPoint(CPoint& point) const
{
    const double cx = size.getWidth() / 2;
    const double cy = size.getHeight() / 2;
    const double angle = std::atan2(cy - point.y, point.x - cx);
    const double sweep = std::fabs(rangeAngle);
    const double direction = rangeAngle < 0 ? -1 : 1;
    // How far along the sweep the point lies, from the start angle.
    double along = std::fmod(direction * (angle - startAngle), kTwoPi);
    if (along < 0)
        along += kTwoPi;
    if (sweep <= 0)
        return vmin;
    if (along <= sweep)
        return static_cast<float>(vmin + along / sweep * (vmax - vmin));
    // In the dead zone: the end whose half it is.
    return along - sweep < (kTwoPi - sweep) / 2 ? vmax : vmin;
}

void CKnob::valueToPoint(CPoint& point) const
{
    const double range = vmax - vmin;
    const double share = range != 0 ? (value - vmin) / range : 0;
    const double alpha = startAngle + share * rangeAngle;
    const double radius = size.getWidth() / 2;
    point.x = static_cast<int>(radius + (radius - inset) * std::cos(alpha) + 0.5);
    point.y = static_cast<int>(radius - (radius - inset) * std::sin(alpha) + 0.5);
}

CMouseEventResult CKnob::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    beginEdit();
    if (checkDefaultValue(buttons)) {
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    const bool linearMode = getFrame() && getFrame()->getKnobMode() == kLinearMode;
    dragLinear = linearMode != ((buttons & kAlt) != 0);
    dragStart = where;
    dragEntryValue = value;
    double pixels = kKnobPixelRange;
    if (buttons & kShift)
        pixels *= zoomFactor;
    dragCoef = static_cast<float>((vmax - vmin) / pixels);
    CPoint local = where - size.getTopLeft();
    dragStartValue = valueFromPoint(local);
    if (!dragLinear)
        return onMouseMoved(where, buttons);
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton) || !isEditing())
        return kMouseEventHandled;
    const float before = value;
    if (dragLinear) {
        const double diff = (dragStart.y - where.y) + (where.x - dragStart.x);
        value = static_cast<float>(dragEntryValue + dragCoef * diff);
        bounceValue();
    } else {
        CPoint local = where - size.getTopLeft();
        value = circularDragValue(dragStartValue, valueFromPoint(local), vmin, vmax);
    }
    if (value != before)
        valueChanged();
    if (isDirty())
        invalid();
    return kMouseEventHandled;
}

CMouseEventResult CKnob::onMouseUp(CPoint&, const CButtonState&)
{
    if (isEditing())
        endEdit();
    return kMouseEventHandled;
}

void CKnob::stepValue(float steps, bool fine)
{
    const float before = value;
    value += steps * (fine ? wheelInc * 0.1f : wheelInc);
    bounceValue();
    if (value != before) {
        beginEdit();
        invalid();
        valueChanged();
        endEdit();
    }
}

bool CKnob::onWheel(const CPoint&, const CMouseWheelAxis&, const float& distance, const CButtonState& buttons)
{
    if (!getMouseEnabled() || !std::isfinite(distance))
        return false;
    stepValue(distance, buttons & kShift);
    return true;
}

int32_t CKnob::onKeyDown(VstKeyCode& keyCode)
{
    float direction = 0;
    if (keyCode.virt == kVKeyUp || keyCode.virt == kVKeyRight)
        direction = 1;
    else if (keyCode.virt == kVKeyDown || keyCode.virt == kVKeyLeft)
        direction = -1;
    else
        return -1;
    stepValue(direction, keyCode.modifier & kModifierShift);
    return 1;
}

CAnimKnob::CAnimKnob(const CRect& rect, CControlListener* l, int32_t t, int32_t count, CCoord imageHeight,
                     CBitmap* background, const CPoint& off)
    : CKnob(rect, l, t, background, nullptr, off)
{
    subPixmaps = count;
    heightOfOneImage = imageHeight;
    autoComputeHeightOfOneImage();
}

void CAnimKnob::autoComputeHeightOfOneImage() { countImages(pBackground); }

void CAnimKnob::draw(CDrawContext* context)
{
    if (pBackground && subPixmaps > 0) {
        const float share = vmax != vmin ? (value - vmin) / (vmax - vmin) : 0;
        int32_t index = static_cast<int32_t>(share * static_cast<float>(subPixmaps - 1));
        index = std::clamp(index, 0, subPixmaps - 1);
        if (bInverseBitmap)
            index = subPixmaps - 1 - index;
        pBackground->draw(context, size, CPoint(offset.x, offset.y + index * heightOfOneImage));
    }
    setDirty(false);
}

} // namespace VSTGUI
