#include "CSimpleKnob.h"

#include <CBitmap.h>
#include <CDrawContext.h>
#include <CFrame.h>
#include <CKnob.h>

#include <cmath>
#include <numbers>

using namespace VSTGUI;

namespace {

// 2π as the angle arithmetic holds it, in single precision.
constexpr float kTwoPiF = 6.2831855f;
constexpr double kTwoPi = 2 * std::numbers::pi;
// A linear drag spans the range in this many pixels (times the zoom factor with Shift).
constexpr float kLinearPixels = 200.f;

// Half the handle's width plus 2.5, truncated: the handle clears the rim.
int64_t insetFor(const CBitmap* handle)
{
    return static_cast<int64_t>(static_cast<float>(handle->getWidth()) * 0.5f + 2.5f);
}

// An angle brought into 0..2π.
float wrapped(float angle)
{
    if (angle < 0)
        return angle + kTwoPiF;
    if (static_cast<double>(angle) > kTwoPi)
        return angle - kTwoPiF;
    return angle;
}

} // namespace

CSimpleKnob::CSimpleKnob(const CRect& size, CControlListener* listener, int64_t tag, CBitmap* background,
                         CBitmap* handle, const CPoint& sourceOffset)
    : CControl(size, listener, static_cast<int32_t>(tag), background), offset(sourceOffset)
{
    if (handle) {
        handle->remember();
        handleBitmap = handle;
        inset = insetFor(handle);
    }
    radius = static_cast<float>(size.right - size.left) * 0.5f;
    startAngle = static_cast<float>(5 * std::numbers::pi / 4);
    rangeAngle = static_cast<float>(-3 * std::numbers::pi / 2);
    compute();
}

CSimpleKnob::CSimpleKnob(const CSimpleKnob& other)
    : CControl(other),
      offset(other.offset),
      colorHandle(other.colorHandle),
      colorShadowHandle(other.colorShadowHandle),
      handleBitmap(other.handleBitmap),
      inset(other.inset),
      startAngle(other.startAngle),
      rangeAngle(other.rangeAngle),
      halfAngle(other.halfAngle),
      aCoef(other.aCoef),
      bCoef(other.bCoef),
      radius(other.radius),
      zoomFactor(other.zoomFactor)
{
    if (handleBitmap)
        handleBitmap->remember();
}

CSimpleKnob::~CSimpleKnob()
{
    if (handleBitmap)
        handleBitmap->forget();
}

// --- geometry ---

void CSimpleKnob::compute()
{
    aCoef = (vmax - vmin) / rangeAngle;
    bCoef = vmin - aCoef * startAngle;
    halfAngle = (kTwoPiF - std::fabs(rangeAngle)) * 0.5f;
    setDirty();
}

void CSimpleKnob::setStartAngle(float angle)
{
    startAngle = angle;
    compute();
}

void CSimpleKnob::setRangeAngle(float angle)
{
    rangeAngle = angle;
    compute();
}

void CSimpleKnob::valueToPoint(CPoint& point) const
{
    const float alpha = (value - bCoef) / aCoef;
    const float reach = radius - static_cast<float>(inset);
    // Truncated toward zero without an integer cast, so that a degenerate sweep
    // gives a non-finite point (which drawing refuses) rather than undefined behaviour.
    point.x = std::trunc(radius + reach * std::cos(alpha) + 0.5f);
    point.y = std::trunc(radius - reach * std::sin(alpha) + 0.5f);
}

float CSimpleKnob::valueFromPoint(CPoint& point) const
{
    float alpha = static_cast<float>(std::atan2(radius - point.y, point.x - radius));
    if (alpha < 0)
        alpha += kTwoPiF;
    float alpha2 = alpha - startAngle;
    // From here alpha2 runs along the sweep from one end (`zeroEnd`, the
    // maximum of a clockwise sweep) to the other. A point in the dead zone
    // goes to the end whose half of the zone it lies in.
    const bool clockwise = rangeAngle < 0;
    if (clockwise)
        alpha2 -= rangeAngle;
    const float sweep = clockwise ? -rangeAngle : rangeAngle;
    const float zeroEnd = clockwise ? vmax : vmin;
    const float otherEnd = clockwise ? vmin : vmax;
    const float alpha3 = wrapped(alpha2);
    if (alpha3 > halfAngle + sweep)
        return zeroEnd;
    if (alpha3 > sweep)
        return otherEnd;
    if (alpha2 > halfAngle + sweep)
        alpha2 -= kTwoPiF;
    else if (alpha2 < -halfAngle)
        alpha2 += kTwoPiF;
    return alpha2 * aCoef + zeroEnd;
}

// --- appearance ---

void CSimpleKnob::setColorHandle(CColor color)
{
    colorHandle = color;
    setDirty();
}

void CSimpleKnob::setColorShadowHandle(CColor color)
{
    colorShadowHandle = color;
    setDirty();
}

void CSimpleKnob::setHandleBitmap(CBitmap* bitmap)
{
    if (handleBitmap)
        handleBitmap->forget();
    handleBitmap = nullptr;
    if (bitmap) {
        bitmap->remember();
        handleBitmap = bitmap;
        inset = insetFor(bitmap);
    }
}

void CSimpleKnob::draw(CDrawContext* context)
{
    if (pBackground)
        pBackground->draw(context, size, offset, 1.f);
    drawHandle(context);
    setDirty(false);
}

void CSimpleKnob::drawHandle(CDrawContext* context)
{
    CPoint p;
    valueToPoint(p);
    if (handleBitmap) {
        const int w = static_cast<int>(handleBitmap->getWidth());
        const int h = static_cast<int>(handleBitmap->getHeight());
        p.offset(size.left - w / 2, size.top - h / 2);
        handleBitmap->draw(context, CRect(p, CPoint(w, h)), CPoint(0, 0), 1.f);
        return;
    }
    const CPoint corner = size.getTopLeft();
    const CPoint centre(size.getWidth() * 0.5, size.getHeight() * 0.5);
    struct Stroke
    {
        CPoint shift;
        CColor colour;
    };
    const Stroke strokes[] = {{{-1, 0}, colorShadowHandle},
                              {{1, 0}, colorShadowHandle},
                              {{0, -1}, colorShadowHandle},
                              {{0, 1}, colorShadowHandle},
                              {{0, 0}, colorHandle}};
    for (const Stroke& s : strokes) {
        context->setFrameColor(s.colour);
        context->moveTo(p + corner + s.shift);
        context->lineTo(centre + corner + s.shift);
    }
}

// --- keys, wheel and drag ---

int32_t CSimpleKnob::onKeyDown(VstKeyCode& keyCode)
{
    float distance = 0;
    switch (keyCode.virt) {
    case kVKeyUp:
    case kVKeyRight:
        distance = 1;
        break;
    case kVKeyDown:
    case kVKeyLeft:
        distance = -1;
        break;
    default:
        return -1;
    }
    if (listener)
        listener->valueChanged(this);
    float step = distance * wheelInc;
    if (keyCode.modifier & kModifierShift)
        step *= 0.1f;
    value += step;
    bounceValue();
    if (isDirty() && listener)
        listener->valueChanged(this);
    return 1;
}

bool CSimpleKnob::onWheel(CDrawContext*, const CPoint&, float) { return true; }

void CSimpleKnob::mouse(CDrawContext*, CPoint& where, CButtonState buttons)
{
    if (!getMouseEnabled() || !(buttons & kLButton))
        return;
    if (buttons == (kLButton | kControl)) {
        if (listener)
            listener->valueChanged(this);
        setValue(defaultValue);
        if (isDirty() && listener)
            listener->valueChanged(this);
        return;
    }
    float startValue = oldValue;
    const float entryValue = value;
    CFrame* frame = getFrame();
    const bool frameLinear = frame && frame->getKnobMode() == kLinearMode;
    const bool linear = frameLinear != ((buttons & kAlt) != 0);
    CPoint firstPoint;
    float coef = 0;
    if (linear) {
        float pixels = kLinearPixels;
        if (buttons & kShift)
            pixels *= zoomFactor;
        firstPoint = where;
        coef = (vmax - vmin) / pixels;
    } else {
        CPoint local = where - size.getTopLeft();
        startValue = valueFromPoint(local);
    }

    CPoint lastPoint(-1, -1);
    // The editor's idle work between positions may close the window: the knob
    // stays alive until the drag is over, and a removal has ended the edit.
    remember();
    beginEdit();
    if (frame)
        frame->setFocusView(this);
    // The press position first, then the source's until the release.
    CPoint point = where;
    while (buttons & kLButton) {
        if (point != lastPoint) {
            if (listener)
                listener->valueChanged(this);
            lastPoint = point;
            if (linear) {
                const auto delta = static_cast<int64_t>((firstPoint.y - point.y) + (point.x - firstPoint.x));
                value = static_cast<float>(delta) * coef + entryValue;
                bounceValue();
            } else {
                CPoint local = point - size.getTopLeft();
                value = circularDragValue(startValue, valueFromPoint(local), vmin, vmax);
            }
            if (isDirty() && listener)
                listener->valueChanged(this);
        }
        if (!pointerSource)
            break;
        doIdleStuff();
        pointerSource->nextPointer(point, buttons);
    }
    if (isEditing())
        endEdit();
    forget();
}
