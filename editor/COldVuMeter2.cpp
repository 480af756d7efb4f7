#include "COldVuMeter2.h"

#include "EditorColours.h"
#include "bitmap_refs.h"
#include "drawText.h"
#include "meter_values.h"

#include <CBitmap.h>
#include <CFontDesc.h>

#include <cmath>
#include <cstdio>

using namespace VSTGUI;

namespace {

// Beyond this a needle value only pins the needle; drawing stops at 1.5.
constexpr float kNeedleCap = 4.0f;
constexpr float kClipCap = 4.0f;
// 5*pi/6 and 2*pi/3: the scale spans 120 degrees from 150 down to 30.
constexpr double kRestAngle = 2.6179938779914944;
constexpr double kScaleSpan = 2.0943951023931953;
constexpr double kFullScale = 1.44;
// Read-outs below -100 dB show "-oo".
constexpr double kReadoutFloor = 1e-5;

CCoord whole(CCoord v) { return std::trunc(v); }

CCoord widthOf(const CBitmap* bitmap) { return bitmap ? bitmap->getWidth() : 0; }
CCoord heightOf(const CBitmap* bitmap) { return bitmap ? bitmap->getHeight() : 0; }

// A read-out value that is not a finite number shows as silence.
double readoutValue(float v) { return std::isfinite(v) ? v : 0.0; }

} // namespace

double needleAngle(double v) { return kRestAngle - kScaleSpan * std::pow(v / kFullScale, 1.2); }

MeterReadout meterReadout(double value, const char* unit)
{
    MeterReadout readout{};
    if (value >= kReadoutFloor && std::isfinite(value))
        std::snprintf(readout.text, sizeof readout.text, "%2.2f%s", 20 * std::log10(value), unit);
    else
        std::snprintf(readout.text, sizeof readout.text, "-oo%s", unit);
    readout.red = value >= 1.0;
    return readout;
}

COldVuMeter2::COldVuMeter2(const CRect& size, CControlListener* listener, int tag, CBitmap* face, CBitmap* cover,
                           const CRect& ledPosition, CPoint coverAt, CBitmap* led, CPoint pivotAt, float vuInner,
                           float vuOuter, float ppmInner, float ppmOuter, const CRect& peakText,
                           const CRect& vuText)
    : CControl(size, listener, tag, nullptr),
      faceBitmap(face),
      coverBitmap(cover),
      coverPosition(coverAt),
      vuNeedleStart(vuInner - 1),
      vuNeedleEnd(vuOuter - 1),
      ppmNeedleStart(ppmInner - 1),
      ppmNeedleEnd(ppmOuter - 1),
      pivot(pivotAt),
      peakTextRect(peakText),
      vuTextRect(vuText),
      ledBitmap(led)
{
    rememberBitmap(faceBitmap);
    rememberBitmap(coverBitmap);
    faceRect.left = whole(size.left);
    faceRect.top = whole(size.top);
    faceRect.right = faceRect.left + widthOf(faceBitmap);
    faceRect.bottom = faceRect.top + heightOf(faceBitmap);
    CControl::setValue(0);

    rememberBitmap(ledBitmap);
    const CCoord ledHeight = heightOf(ledBitmap) / 3;
    ledRect.left = whole(ledPosition.left);
    ledRect.top = whole(ledPosition.top);
    ledRect.right = ledRect.left + widthOf(ledBitmap);
    ledRect.bottom = ledRect.top + ledHeight;
    ledOffset[0] = CPoint(0, 0);
    ledOffset[1] = CPoint(0, ledHeight);
    ledOffset[2] = CPoint(0, 2 * heightOf(ledBitmap) / 3);

    value1 = value2 = value3 = 1e-8f;
}

COldVuMeter2::COldVuMeter2(const COldVuMeter2& other)
    : CControl(other),
      value3(other.value3),
      faceBitmap(other.faceBitmap),
      coverBitmap(other.coverBitmap),
      coverPosition(other.coverPosition),
      vuNeedleStart(other.vuNeedleStart),
      vuNeedleEnd(other.vuNeedleEnd),
      ppmNeedleStart(other.ppmNeedleStart),
      ppmNeedleEnd(other.ppmNeedleEnd),
      faceRect(other.faceRect),
      pivot(other.pivot),
      peakTextRect(other.peakTextRect),
      vuTextRect(other.vuTextRect),
      peakTextValue(other.peakTextValue),
      vuTextValue(other.vuTextValue),
      ledBitmap(other.ledBitmap),
      ledOffset{other.ledOffset[0], other.ledOffset[1], other.ledOffset[2]},
      ledRect(other.ledRect),
      value2(other.value2),
      value1(other.value1)
{
    rememberBitmap(faceBitmap);
    rememberBitmap(coverBitmap);
    rememberBitmap(ledBitmap);
}

COldVuMeter2::~COldVuMeter2()
{
    forgetBitmap(ledBitmap);
    forgetBitmap(faceBitmap);
    forgetBitmap(coverBitmap);
    if (drawing)
        drawing->forget();
}

// --- values ---

bool COldVuMeter2::getHold() { return value2 < -0.5; }

void COldVuMeter2::resetHold()
{
    value2 = 1e-7f;
    CControl::setValue(1e-7f + value1);
}

void COldVuMeter2::resetAll()
{
    value1 = 1.1e-7f;
    value2 = 1e-7f;
    value3 = 9e-8f;
    peakTextValue = 8.7e-8;
    vuTextValue = 8.5e-8;
    CControl::setValue(2.1e-7f);
}

void COldVuMeter2::takeClip(float v)
{
    float w = 1e-9f;
    if (std::isfinite(v) && std::fabs(v) >= 1e-8)
        w = std::clamp(v, -kClipCap, kClipCap);
    if (value2 >= 0.5f && w < 0.5f)
        value2 = -1.0f; // the clip is over: hold it
    else if (value2 <= -0.5f && w < 0.5f)
        ; // held until the next clip or a reset
    else
        value2 = w;
}

void COldVuMeter2::setValue1(float v)
{
    value1 = needleValue(v, kNeedleCap);
    CControl::setValue(value1);
}

void COldVuMeter2::setValue2(float v)
{
    takeClip(v);
    CControl::setValue(value1 + value2);
}

void COldVuMeter2::setValue3(float v)
{
    value3 = needleValue(v, kNeedleCap);
    CControl::setValue(value1 + value2 + value3);
}

void COldVuMeter2::setPeakTextValue(float v)
{
    peakTextValue = readoutValue(v);
    CControl::setValue(static_cast<float>(peakTextValue + value1 + value2 + value3));
}

void COldVuMeter2::setVUTextValue(float v)
{
    vuTextValue = readoutValue(v);
    CControl::setValue(static_cast<float>(vuTextValue + value1 + value2 + value3));
}

void COldVuMeter2::setValues(float vu, float clip, float ppm, float peak, float vuText)
{
    value1 = needleValue(vu, kNeedleCap);
    value3 = needleValue(ppm, kNeedleCap);
    takeClip(clip);
    peakTextValue = readoutValue(peak);
    vuTextValue = readoutValue(vuText);
    CControl::setValue(static_cast<float>(vuTextValue + peakTextValue + value1 + value2 + value3));
}

// --- mouse ---

CMouseEventResult COldVuMeter2::onMouseDown(CPoint&, const CButtonState& buttons)
{
    if (!(buttons & kLButton))
        return kMouseEventNotHandled;
    beginEdit();
    if (listener)
        listener->valueChanged(this);
    endEdit();
    return kMouseDownEventHandledButDontNeedMovedOrUpEvents;
}

void COldVuMeter2::mouse(CDrawContext*, CPoint&, long buttons)
{
    if (getMouseEnabled() && (buttons & kLButton) && listener)
        listener->valueChanged(this);
}

// --- drawing ---

void COldVuMeter2::drawNeedle(CDrawContext* context, double angle, float start, float end) const
{
    // Five one-pixel lines side by side make a needle about two pixels thick.
    static constexpr CPoint kShifts[] = {{1, 0}, {0, 0}, {1, 1}, {0, 1}, {0.5, 0.5}};
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    for (const CPoint& shift : kShifts) {
        const CPoint from(pivot.x + shift.x + start * c, pivot.y + shift.y - start * s);
        const CPoint to(pivot.x + shift.x + end * c, pivot.y + shift.y - end * s);
        context->drawLine(from, to);
    }
}

void COldVuMeter2::draw(CDrawContext* context)
{
    if (!context)
        return;
    context->setLineStyle(kLineSolid);
    context->setLineWidth(1);

    // The stored values come into the drawable range.
    if (value1 < 1e-6)
        value1 = 1e-6f;
    else if (value1 > 1.5f)
        value1 = 1.5f;
    if (std::fabs(value2) < 1e-8)
        value2 = 1e-9f;
    else if (value2 < -1.5f)
        value2 = -1.5f;
    else if (value2 > 1.5f)
        value2 = 1.5f;
    if (value3 < 1e-6)
        value3 = 1e-6f;
    else if (value3 > 1.5f)
        value3 = 1.5f;

    if (!drawing)
        drawing = COffscreenContext::create(getFrame(), kDrawingWidth, kDrawingHeight);
    if (!drawing) {
        setDirty(false);
        return;
    }
    drawing->setLineStyle(kLineSolid);
    drawing->setLineWidth(1);
    drawing->setDrawMode(kAntiAliasing);
    drawing->beginDraw();
    // Only the face reaches the screen, so only the face is built; the
    // surface's last contents there go first.
    CRect shown = faceRect;
    shown.bound(CRect(0, 0, kDrawingWidth, kDrawingHeight));
    drawing->setClipRect(shown);
    drawing->clearRect(shown);

    if (faceBitmap)
        faceBitmap->draw(drawing, faceRect, CPoint(0, 0), 1.f);
    if (ledBitmap) {
        const int state = value2 >= 0.5f ? 0 : value2 <= -0.5f ? 1 : 2; // lit, held, off
        ledBitmap->draw(drawing, ledRect, ledOffset[state], 1.f);
    }
    const MeterReadout peak = meterReadout(peakTextValue, "dB");
    drawText(drawing, peakTextRect, kNormalFontVerySmall, kCenterText,
             peak.red ? kRedNeedleCColor : kBlackNeedleCColor, peak.text);
    const MeterReadout vu = meterReadout(vuTextValue, "VU");
    drawText(drawing, vuTextRect, kNormalFontVerySmall, kCenterText, vu.red ? kRedNeedleCColor : kBlackNeedleCColor,
             vu.text);

    drawing->setFrameColor(kRedNeedleCColor);
    drawNeedle(drawing, needleAngle(value3), ppmNeedleStart, ppmNeedleEnd);
    drawing->setFrameColor(kBlackNeedleCColor);
    drawNeedle(drawing, needleAngle(value1), vuNeedleStart, vuNeedleEnd);

    if (coverBitmap)
        coverBitmap->draw(drawing, CRect(coverPosition, CPoint(coverBitmap->getWidth(), coverBitmap->getHeight())),
                          CPoint(0, 0), 1.f);
    drawing->endDraw();
    drawing->copyFrom(context, faceRect, faceRect.getTopLeft());
    setDirty(false);
}
