#include "CLED.h"

#include <CBitmap.h>

#include <cmath>

using namespace VSTGUI;

CLED::CLED() : CControl(CRect(), nullptr, 0, nullptr) { CControl::setValue(0); }

CLED::CLED(const CRect& size, CBitmap* bitmap) : CControl(size, nullptr, 0, nullptr), ledBitmap(bitmap)
{
    const CCoord half = ledBitmap ? ledBitmap->getHeight() / 2 : 0;
    ledRect = CRect(CPoint(std::trunc(size.left), std::trunc(size.top)),
                    CPoint(ledBitmap ? ledBitmap->getWidth() : 0, half));
    ledOffset[0] = CPoint(0, half);
    ledOffset[1] = CPoint(0, 0);
    CControl::setValue(0);
}

CLED::~CLED() = default;

void CLED::draw(CDrawContext* context)
{
    if (ledBitmap && context)
        ledBitmap->draw(context, ledRect, ledOffset[value > 0.5f ? 0 : 1], 1.f);
    setDirty(false);
}
