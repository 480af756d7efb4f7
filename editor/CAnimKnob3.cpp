#include "CAnimKnob3.h"

#include <CBitmap.h>
#include <CFrame.h>

#include <algorithm>

using namespace VSTGUI;

namespace {

// Pixels of linear travel for the whole range at speed 1.
constexpr double kLinearPixels = 500.0;

} // namespace

CAnimKnob3::CAnimKnob3(const CRect& size, CControlListener* listener, int tag, int subPixmaps, int frameWidth,
                       int frameHeight, CBitmap* background, CPoint offset)
    : CAnimKnob(size, listener, tag, subPixmaps, static_cast<CCoord>(frameHeight), background, offset)
{
    (void)frameWidth;
}

CAnimKnob3::~CAnimKnob3() = default;

void CAnimKnob3::draw(CDrawContext* context)
{
    CPoint source(0, 0);
    if (value > 0) {
        // Nearest frame, in single precision so that 0.01 of 51 frames rounds up to frame 1.
        const float exact = value * static_cast<float>(subPixmaps - 1) + 0.5f;
        const int32_t index = std::min(static_cast<int32_t>(exact), std::max(subPixmaps - 1, 0));
        source.y = index * heightOfOneImage;
    }
    if (pBackground)
        pBackground->draw(context, size, source, 1.f);
    setDirty(false);
}

float CAnimKnob3::linearPixelRange(const CButtonState& buttons) const
{
    float range = static_cast<float>(kLinearPixels * speed);
    if (buttons & kShift)
        range *= zoomFactor;
    return range;
}

CMouseEventResult CAnimKnob3::onMouseDown(CPoint& where, const CButtonState& buttons)
{
    // Alt swaps the mode the host chose for all knobs. Read before the host
    // hears of the edit: a host that closes the window there takes the frame
    // away, and the press must still mean what it meant.
    const bool frameLinear = getFrame() && getFrame()->getKnobMode() == kLinearMode;
    beginEdit();
    if (checkDefaultValue(buttons)) {
        endEdit();
        return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
    }
    firstPoint = where;
    lastPoint = CPoint(-1, -1);
    linearMode = false;
    entryValue = value;
    pixelRange = static_cast<float>(kLinearPixels * speed);
    coef = (vmax - vmin) / pixelRange;
    oldButtons = buttons;

    if ((buttons & kLButton) && frameLinear != ((buttons & kAlt) != 0)) {
        pixelRange = linearPixelRange(buttons);
        lastPoint = where;
        linearMode = true;
        coef = (vmax - vmin) / pixelRange;
    } else {
        CPoint local = where - size.getTopLeft();
        startValue = valueFromPoint(local);
    }
    // A circular drag jumps to the pointer's angle at once; a linear one stays.
    return onMouseMoved(where, buttons);
}

CMouseEventResult CAnimKnob3::onMouseMoved(CPoint& where, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventHandled;
    if (where == lastPoint)
        return kMouseEventHandled;
    lastPoint = where;

    if (linearMode) {
        const double diff = (firstPoint.y - where.y) + (where.x - firstPoint.x);
        if (buttons != oldButtons) {
            // A modifier changed mid-drag: change the rate from here on without
            // moving the value under the pointer.
            pixelRange = linearPixelRange(buttons);
            const float newCoef = (vmax - vmin) / pixelRange;
            entryValue = static_cast<float>(entryValue + static_cast<double>(coef - newCoef) * diff);
            coef = newCoef;
            oldButtons = buttons;
        }
        value = static_cast<float>(entryValue + coef * diff);
        bounceValue();
    } else {
        CPoint local = where - size.getTopLeft();
        value = circularDragValue(startValue, valueFromPoint(local), vmin, vmax);
    }
    if (value != oldValue && listener)
        listener->valueChanged(this);
    if (isDirty())
        invalid();
    return kMouseEventHandled;
}

CMouseEventResult CAnimKnob3::onMouseUp(CPoint&, const CButtonState&)
{
    // A knob taken out of its frame mid-drag has ended its edit already.
    if (isEditing())
        endEdit();
    return kMouseEventHandled;
}
