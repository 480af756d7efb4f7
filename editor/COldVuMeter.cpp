#include "COldVuMeter.h"

#include "EditorColours.h"
#include "bitmap_refs.h"
#include "meter_values.h"

#include <CBitmap.h>
#include <CDrawContext.h>

#include <cmath>

using namespace VSTGUI;

namespace {

constexpr float kNeedleCap = 10.0f;
// The scale runs from -38 dB (position 0, 3*pi/4) to 0 dB (position 1, pi/4);
// 0.5263157 is 20/38. The needle stops a little beyond either end.
constexpr double kScalePerDecade = 0.5263157;
constexpr double kLowStop = 2.4237387344221384;
constexpr double kHighStop = 0.7178538978080065;
constexpr double kAngleAtZero = 2.356194490192345;
constexpr double kHalfPi = 1.5707963267948966;

} // namespace

COldVuMeter::COldVuMeter() : CControl(CRect(), nullptr, 0, nullptr) { CControl::setValue(0); }

COldVuMeter::COldVuMeter(const CRect& size, CBitmap* face, const CRect& ledPosition, CBitmap* led, CPoint pivotAt,
                         float start, float end)
    : CControl(size, nullptr, 0, nullptr),
      value3(1e-8f),
      faceBitmap(face),
      needleStart(start),
      needleEnd(end - 1),
      pivot(pivotAt),
      ledBitmap(led),
      value2(1e-8f),
      value1(1e-8f)
{
    rememberBitmap(faceBitmap);
    rememberBitmap(ledBitmap);
    const CCoord faceWidth = faceBitmap ? faceBitmap->getWidth() : 0;
    const CCoord faceHeight = faceBitmap ? faceBitmap->getHeight() : 0;
    faceRect = CRect(CPoint(std::trunc(size.left), std::trunc(size.top)), CPoint(faceWidth, faceHeight));
    const CCoord ledWidth = ledBitmap ? ledBitmap->getWidth() : 0;
    const CCoord ledHalf = ledBitmap ? ledBitmap->getHeight() / 2 : 0;
    ledRect = CRect(CPoint(std::trunc(ledPosition.left), std::trunc(ledPosition.top)), CPoint(ledWidth, ledHalf));
    ledOffset[0] = CPoint(0, ledHalf);
    ledOffset[1] = CPoint(0, 0);
    CControl::setValue(0);
}

COldVuMeter::COldVuMeter(const COldVuMeter& other)
    : CControl(other),
      value3(other.value3),
      faceBitmap(other.faceBitmap),
      needleStart(other.needleStart),
      needleEnd(other.needleEnd),
      faceRect(other.faceRect),
      pivot(other.pivot),
      ledBitmap(other.ledBitmap),
      ledOffset{other.ledOffset[0], other.ledOffset[1]},
      ledRect(other.ledRect),
      value2(other.value2),
      value1(other.value1)
{
    rememberBitmap(faceBitmap);
    rememberBitmap(ledBitmap);
}

COldVuMeter::~COldVuMeter()
{
    forgetBitmap(ledBitmap);
    forgetBitmap(faceBitmap);
}

void COldVuMeter::setValue1(float v)
{
    value1 = needleValue(v, kNeedleCap);
    CControl::setValue(value1);
}

void COldVuMeter::setValue2(float v)
{
    value2 = needleValue(v, kNeedleCap);
    CControl::setValue(value1 + value2);
}

void COldVuMeter::setValue3(float v)
{
    value3 = needleValue(v, kNeedleCap);
    CControl::setValue(value1 + value2 + value3);
}

double COldVuMeter::firstNeedleAngle(float v)
{
    const float n = static_cast<float>(1 + kScalePerDecade * std::log10(static_cast<double>(v)));
    if (n < -0.043)
        return kLowStop;
    if (n > 1.043)
        return kHighStop;
    return kAngleAtZero - kHalfPi * n;
}

float COldVuMeter::secondNeedleAngle(float v)
{
    const float n = 1.0f + static_cast<float>(kScalePerDecade) * std::log10(v);
    if (n < -0.043f)
        return static_cast<float>(kLowStop);
    if (n > 1.043f)
        return static_cast<float>(kHighStop);
    return static_cast<float>(kAngleAtZero) - static_cast<float>(kHalfPi) * n;
}

void COldVuMeter::draw(CDrawContext* context)
{
    if (!context)
        return;
    context->setLineStyle(kLineSolid);
    context->setLineWidth(1);
    for (float* v : {&value1, &value2, &value3})
        if (*v < 1e-8)
            *v = 1e-8f;

    auto needle = [&](double angle) {
        const double c = std::cos(angle);
        const double s = std::sin(angle);
        const CPoint from(pivot.x + needleStart * c, pivot.y - needleStart * s);
        const CPoint to(pivot.x + needleEnd * c, pivot.y - needleEnd * s);
        // Two pixels wide: the line, then the same line one pixel right.
        context->drawLine(from, to);
        context->drawLine(from + CPoint(1, 0), to + CPoint(1, 0));
    };

    if (faceBitmap)
        faceBitmap->draw(context, faceRect, CPoint(0, 0), 1.f);
    if (ledBitmap)
        ledBitmap->draw(context, ledRect, ledOffset[value2 > 0.5f ? 0 : 1], 1.f);
    context->setFrameColor(kGreyRedCColor);
    needle(secondNeedleAngle(value3));
    context->setFrameColor(kGreyBlackCColor);
    needle(firstNeedleAngle(value1));
    setDirty(false);
}
