#include "CHMeter.h"

#include <CBitmap.h>
#include <CDrawContext.h>

#include <cmath>

using namespace VSTGUI;

namespace {

CRect imageRect(CPoint origin, const CBitmap* bitmap)
{
    return CRect(origin, bitmap ? CPoint(bitmap->getWidth(), bitmap->getHeight()) : CPoint(0, 0));
}

} // namespace

CHMeter::CHMeter() : CControl(CRect(), nullptr, 0, nullptr) { CControl::setValue(0); }

CHMeter::CHMeter(const CRect& size, CBitmap* onImage, CBitmap* offImage, CRect bar)
    : CControl(size, nullptr, 0, nullptr), onBitmap(onImage), offBitmap(offImage)
{
    const CPoint origin(std::trunc(size.left), std::trunc(size.top));
    onRect = imageRect(origin, onBitmap);
    offRect = imageRect(origin, offBitmap);
    barRect = bar.offset(origin.x, origin.y);
    CControl::setValue(0);
}

CHMeter::~CHMeter() = default;

void CHMeter::setOn()
{
    on = 1;
    value = 0;
    oldValue = 0.1f;
}

void CHMeter::setOff()
{
    on = 0;
    value = 0.1f;
    oldValue = 0;
}

void CHMeter::draw(CDrawContext* context)
{
    if (!context)
        return;
    context->setLineStyle(kLineSolid);
    context->setLineWidth(1);
    context->setFrameColor(kBlackCColor);
    if (on) {
        if (value < 1e-9f)
            value = 1e-9f;
        const float height = static_cast<float>(barRect.getHeight());
        float offset = static_cast<float>((std::log10(static_cast<double>(value)) + 0.6) * 0.2 * height);
        offset = std::min(std::max(offset, -height), 0.f);
        value = offset;
        if (onBitmap)
            onBitmap->draw(context, onRect, CPoint(0, 0), 1.f);
        context->drawLine(CPoint(barRect.left, barRect.top - offset), CPoint(barRect.right, barRect.top - offset));
    } else {
        if (offBitmap)
            offBitmap->draw(context, offRect, CPoint(0, 0), 1.f);
        context->drawLine(CPoint(barRect.left, barRect.bottom), CPoint(barRect.right, barRect.bottom));
    }
    setDirty(false);
}
